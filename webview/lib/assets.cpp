#include "webview/lib/run_shell.h"

namespace lib {

// The front end is not embedded into this build yet: the shell serves its placeholder page.
shell::AssetLookup station_assets() {
    return shell::placeholder_assets();
}

}  // namespace lib
