#include "core/transfer/local_files.h"

#include "core/transfer/texts.h"

#include <system_error>

namespace transfer {

common::Status remove_local_data_files(const std::filesystem::path& data_dir) {
    for (std::string_view name : kStationFiles) {
        std::filesystem::path path = data_dir / name;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
        std::filesystem::remove(path, ec);
        if (ec) return common::fail("failed to remove " + display_text(path), ec.message());
    }
    // Then the records a demo kept aside: with demo mode gone, no exit would put them back,
    // and a later demo would bring back the records of a station that was reset.
    for (std::string_view name : kKeptDemoFiles) {
        std::error_code ec;
        std::filesystem::remove(data_dir / name, ec);
        if (ec) {
            return common::fail("failed to remove " + display_text(data_dir / name), ec.message());
        }
    }
    return common::ok();
}

}  // namespace transfer
