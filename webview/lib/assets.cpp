#include "webview/frontend/assets.h"
#include "webview/lib/run_shell.h"

namespace lib {

// The station's web front end, compiled into the program at build time.
shell::AssetLookup station_assets() {
    return [](std::string_view path) -> std::optional<shell::Asset> {
        const auto asset = webview::frontend::find_asset(path);
        if (!asset) return std::nullopt;
        return shell::Asset{std::string(asset->bytes), std::string(asset->content_type)};
    };
}

}  // namespace lib
