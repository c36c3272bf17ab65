#pragma once
// Entry of the program morvenkast-maintenance: "apply --plan <file>" or
// "rollback --plan <file>". The plan is read before the command word is looked at; success
// ends with exit code 0 and no output, any failure with one line
// "Morvenkast maintenance error: <text>" on standard error and exit code 1. The status file
// in the transaction folder, not this line, is the durable record of a run.

#include "core/common/result.h"
#include "native/native_update/records.h"

#include <string>
#include <vector>

namespace maintenance {

// The plan file and rollback record readers and writers are the update library's; the helper
// and the station accept exactly the same files.
using native_update::read_apply_plan;
using native_update::read_rollback_record;
using native_update::write_rollback_record;

inline constexpr std::string_view kUsage =
    "usage: morvenkast-maintenance <apply|rollback> --plan <path>";

// The arguments without the program path.
common::Status run_maintenance(const std::vector<std::string>& args);

int main(int argc, char** argv);

}  // namespace maintenance
