#include "webview/lib/entry.h"

#include "core/selector_log/selector_log.h"
#include "platform/process/process.h"
#include "webview/lib/selection.h"
#include "webview/lib/sidecar.h"

#include <fmt/format.h>

namespace lib {

int select_ui_runtime(const std::vector<std::string>& args, const RunShell& run_shell) {
    // Every printer, scale, database, page and sync connection of the station, and its window's
    // own pipes, count against the soft limit of open descriptors; the native station it starts
    // inherits the raised one.
    if (auto raised = platform::process::raise_descriptor_limit(); !raised) {
        selector_log::append_selector_log(raised.error().text);
    }
    RuntimeSelection selection;
    if (auto parsed = parse_runtime_selection(args)) {
        selection = *parsed;
    } else {
        selector_log::append_selector_log("invalid runtime selector: " + parsed.error().text +
                                          "; falling back to webview");
        selection = {UiRuntime::webview, true, SelectionSource::default_value};
    }

    const bool sidecar_found = find_native_sidecar().has_value();
    if (auto probe = runtime_probe_path(args)) {
        if (auto written = write_runtime_probe(*probe, selection, sidecar_found); !written) {
            selector_log::append_selector_log("runtime probe failed: " + written.error().text);
            return kExitProbeFailed;
        }
        return 0;
    }

    selector_log::append_selector_log(fmt::format(
        "selected={} source={} fallback={} native_sidecar={}", runtime_name(selection.runtime),
        source_name(selection.source), selection.fallback, sidecar_found));
    if (selection.runtime == UiRuntime::webview) return run_shell();

    auto started = start_native_sidecar(args);
    if (started) return 0;
    if (!selection.fallback) {
        selector_log::append_selector_log(started.error().text + "; fallback is disabled");
        return kExitNativeFailed;
    }
    selector_log::append_selector_log(started.error().text + "; falling back to webview");
    return run_shell();
}

}  // namespace lib
