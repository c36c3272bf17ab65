#include "webview/lifecycle/updater.h"

namespace lifecycle {

UpdaterConfig default_updater_config() {
    UpdaterConfig config;
    config.endpoint = MORVENKAST_WEBVIEW_UPDATE_ENDPOINT;
    config.public_key = MORVENKAST_WEBVIEW_UPDATE_PUBKEY;
    return config;
}

}  // namespace lifecycle
