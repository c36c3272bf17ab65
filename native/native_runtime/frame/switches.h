#pragma once
// The start-up switches of the native station: environment variables (read once) and two
// command-line arguments. A presence switch is on when its variable exists, whatever its
// value; a value switch takes its value unchanged, and a value that is not valid UTF-8 counts
// as not set.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_runtime {

// The raw value of an environment variable, or nothing when it does not exist.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

struct WindowSize {
    double width = 1366;
    double height = 768;
};

struct Switches {
    WindowSize window;
    bool windowed = false;  // MORVENKAST_NATIVE_WINDOWED or the self-test
    bool self_test = false;
    bool ui_only = false;  // "--native-ui-only", MORVENKAST_NATIVE_UI_ONLY or the self-test
    bool skip_operator_prompt = false;
    bool show_product_picker = false;
    bool product_search_test = false;
    bool sidebar_info_test = false;
    bool sidebar_info_offline = false;  // only read while the sidebar test page is on
    bool status_header_test = false;
    bool session_card_test = false;
    bool calendar_test = false;
    bool live_weight = false;  // "--live-weight" or MORVENKAST_NATIVE_LIVE_WEIGHT
    bool printer_host_override = false;
    std::optional<std::string> start_page;
    std::optional<std::string> snapshot_path;
    nlohmann::json scale_override;  // null unless MORVENKAST_SCALE_HOST exists
};

Switches read_switches(const EnvLookup& env, const std::vector<std::string>& args);

// One window length: a decimal floating-point number with an optional sign, no blanks; a value
// that does not parse, is not finite or is not positive gives `fallback`.
double parse_window_length(const std::optional<std::string>& text, double fallback);

// One or more decimal digits, optionally after one "+", within 0..65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

// The page a start-page value opens and the root callback that loads it.
struct StartPage {
    int page = 0;
    const char16_t* callback = nullptr;
};
std::optional<StartPage> start_page_for(std::string_view value);

}  // namespace native_runtime
