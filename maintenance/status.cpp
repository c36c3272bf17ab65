/*
 * Builds the status object, entering its keys in alphabetical order with the optional cause first,
 * and returns the result of the write, so a caller can stop when progress cannot be recorded.
 */
#include "maintenance/status.h"

#include "native/native_update/file_helpers.h"

namespace maintenance {

common::Status write_status(const native_update::ApplyPlan& plan, std::string_view state,
                            std::string_view message, std::string_view cause) {
    json::OrderedJson status = json::OrderedJson::object();
    if (!cause.empty()) status["cause"] = cause;
    status["message"] = message;
    status["state"] = state;
    status["timestamp"] = native_update::now_unix_text();
    status["version"] = plan.package_version;
    return write_json_atomically(plan.status_path, status);
}

}  // namespace maintenance
