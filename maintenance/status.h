#pragma once
// The helper's status file: how far a run got, for whoever inspects the transaction folder
// while the station is stopped, and for the station's next start, which tells a failed run
// with its cause. Each write replaces the whole file atomically with {"cause" (only when
// given), "message", "state", "timestamp", "version"} (alphabetical keys, pretty JSON, UTF-8).

#include "core/common/result.h"
#include "native/native_update/records.h"

#include <string_view>

namespace maintenance {

using native_update::write_json_atomically;

common::Status write_status(const native_update::ApplyPlan& plan, std::string_view state,
                            std::string_view message, std::string_view cause = {});

}  // namespace maintenance
