#pragma once
// The "apply" command: check the plan, wait for the station to exit, copy and check its data,
// verify the package again, replace the program files behind a rollback record, record the
// restore point, start the new station and wait for its health token; without that proof the
// previous program files and data are put back and the previous version is started again.
// Every stage is announced in the status file.

#include "core/common/result.h"
#include "native/native_update/records.h"

#include <string>

namespace maintenance {

// Value checks of an apply plan, before anything is written: "invalid maintenance plan",
// "expected a single file name", "invalid health token", "canonicalize transaction: ",
// "canonicalize data root: ", "transaction escapes data root".
common::Status check_plan(const native_update::ApplyPlan& plan);

// Size, SHA-256, signature and signed metadata of the plan's archive, from one reading of the
// file; returns the verified bytes, which are the ones unpacked afterwards.
common::Result<std::string> verify_package(const native_update::ApplyPlan& plan);

common::Status apply_update(const native_update::ApplyPlan& plan);

// After a refused plan: once the station that wrote it has exited, starts the installed
// station again when the plan still names a program that can be started, so a bad plan
// never leaves the line without a station.
void restart_after_refused_plan(const native_update::ApplyPlan& plan);

}  // namespace maintenance
