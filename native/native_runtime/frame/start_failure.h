#pragma once
// What the operator reads when the station's working data did not open at start-up. A station
// run full screen has no console, so the window itself says which file failed, why, and what
// to do: restore the previous version and database where a restore point exists, otherwise
// keep the file as it is and call for help. The file is never touched on the way.

#include "native/weighing/root_state.h"

#include <QString>

#include <filesystem>
#include <string>

namespace native_runtime {

// `database` is the file the station opens; `cause` the back end's (English) error text;
// `restore_point` whether the update screen offers the manual restore. In the window's
// language, which the start-up reads before the data.
QString start_failure_text(const weighing::RootState& root, const std::filesystem::path& database,
                           const std::string& cause, bool restore_point);

}  // namespace native_runtime
