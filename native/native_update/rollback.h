#pragma once
// The check that both programs run before a manual rollback touches anything: the plan and
// the restore point must describe the same transaction inside the data directory, its data
// copy must hold a usable database, and every saved program file must be present with its
// recorded digest. Nothing on disk changes, apart from the database check's own scratch
// folder.

#include "core/common/result.h"
#include "native/native_update/records.h"

namespace native_update {

// Errors, first failing check wins: "unsupported rollback schema", "expected a single file
// name", "invalid rollback health token", "canonicalize rollback data root: ",
// "canonicalize rollback transaction: ", "canonicalize saved rollback transaction: ",
// "canonicalize rollback data backup: ", "canonicalize rollback install root: ",
// "rollback transaction boundaries are invalid", the database check's texts, the relative
// path check's texts, "rollback contains duplicate file entries", "rollback binary backup is
// incomplete: <path>", "rollback binary checksum mismatch: <path>".
common::Status validate_rollback(const ApplyPlan& plan, const Rollback& record);

}  // namespace native_update
