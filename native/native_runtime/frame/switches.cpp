/*
 * Reads the environment and the command line into one Switches value. The environment comes in
 * through a lookup function, so the parsing does not depend on where the values are kept. Text
 * that does not parse ends in a fallback or an empty result, not in an error. The start page is
 * only stored as text here; start_page_for translates it when the page is opened.
 */
#include "native/native_runtime/frame/switches.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace native_runtime {

namespace {

// The decoded text is thrown away; only the decoder's error flag counts. An empty text is valid.
bool is_valid_utf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works when its result is taken, not when decode() is called.
    const QString decoded =
        decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

// Gives a TCP scale only when host and port are both readable and the port parses; otherwise the
// simulator's settings. The caller asks only when the host variable exists, so the result is never
// null and always takes the place of the scale file.
nlohmann::json scale_override_for(const EnvLookup& env) {
    nlohmann::json simulator = {{"type", "simulator"},
                                {"protocolId", "simulator"},
                                {"pollingInterval", 120},
                                {"stabilityCount", 4}};
    auto host = env("MORVENKAST_SCALE_HOST");
    auto port_text = env("MORVENKAST_SCALE_PORT");
    if (!host || !is_valid_utf8(*host) || !port_text || !is_valid_utf8(*port_text)) {
        return simulator;
    }
    auto port = parse_port(*port_text);
    if (!port) return simulator;
    auto protocol = env("MORVENKAST_SCALE_PROTOCOL");
    // The protocol is optional: when it is unset or not valid UTF-8, "generic" stands in, and the
    // host and port are still used.
    return {{"type", "tcp"},
            {"host", *host},
            {"port", *port},
            {"protocolId", protocol && is_valid_utf8(*protocol) ? *protocol : "generic"},
            {"pollingInterval", 120},
            {"stabilityCount", 4}};
}

}  // namespace

EnvLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        // Copied at once, because the pointer from getenv belongs to the environment and may not
        // outlive a later change to it.
        return std::string(value);
    };
}

double parse_window_length(const std::optional<std::string>& text, double fallback) {
    if (!text || text->empty()) return fallback;
    std::string_view digits = *text;
    // from_chars does not accept a leading "+", so one is taken off here: "+800" is read as 800.
    if (digits.front() == '+') digits.remove_prefix(1);
    // from_chars refuses a second sign after "+", and reads "inf", "infinity" and "nan" in any
    // case, as the switch allows.
    if (digits.empty() || digits.front() == '+') return fallback;
    double value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed: "800px" stops at "p" and gives the fallback, and so does a
    // number too large for a double.
    if (ec != std::errc() || end != digits.data() + digits.size()) return fallback;
    // "inf" and "nan" parse without error, so they have to be turned away here, along with zero
    // and negative lengths.
    if (!std::isfinite(value) || value <= 0) return fallback;
    return value;
}

// Leading zeros are accepted, and so is port 0: "+0080" gives 80.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after every digit, so the value cannot overflow however long the text is: it is
        // at most 65535 before the next step, which makes at most 655359. "65536" passes 6553 and
        // fails on its last digit.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<StartPage> start_page_for(std::string_view value) {
    struct Entry {
        std::string_view value;
        StartPage page;
    };
    // Several values may open the same page. The callback names are looked up at run time by
    // apply_start_page, so renaming such a method on the root means changing it here too; the
    // compiler will not notice.
    static constexpr Entry kPages[] = {
        {"queue", {1, u"read_local_queue"}},
        {"diagnostics", {2, u"poll_devices"}},
        {"settings", {3, u"reset_printer_settings"}},
        {"scales", {4, u"reset_scale_settings"}},
        {"scale-settings", {4, u"reset_scale_settings"}},
        {"fixed", {5, u"load_fixed_weight"}},
        {"fixed-weight", {5, u"load_fixed_weight"}},
        {"jobs", {6, u"read_server_jobs"}},
        {"print-jobs", {6, u"read_server_jobs"}},
        {"catalog", {7, u"read_catalog"}},
        {"products", {7, u"read_catalog"}},
        {"server", {8, u"check_server"}},
        {"update", {9, u"check_update"}},
        {"updates", {9, u"check_update"}},
        {"maintenance", {9, u"check_update"}},
    };
    for (const auto& entry : kPages) {
        // Exact and case-sensitive: "Queue" finds nothing.
        if (entry.value == value) return entry.page;
    }
    return std::nullopt;
}

Switches read_switches(const EnvLookup& env, const std::vector<std::string>& args) {
    // Two ways of asking: `present` is satisfied by an empty or unreadable value, so setting a
    // variable to "0" still turns its switch on, while `value` drops text that is not valid UTF-8.
    auto present = [&](const char* name) { return env(name).has_value(); };
    auto value = [&](const char* name) -> std::optional<std::string> {
        auto raw = env(name);
        if (!raw || !is_valid_utf8(*raw)) return std::nullopt;
        return raw;
    };
    // The whole argument must match; "--live-weight=1" does not count.
    auto has_arg = [&](std::string_view wanted) {
        for (const auto& arg : args) {
            if (arg == wanted) return true;
        }
        return false;
    };

    Switches s;
    s.window.width = parse_window_length(value("MORVENKAST_NATIVE_WINDOW_WIDTH"), 1366);
    s.window.height = parse_window_length(value("MORVENKAST_NATIVE_WINDOW_HEIGHT"), 768);
    // Read before windowed and ui_only, which it also turns on.
    s.self_test = present("MORVENKAST_NATIVE_SELF_TEST");
    s.windowed = s.self_test || present("MORVENKAST_NATIVE_WINDOWED");
    s.ui_only = s.self_test || has_arg("--native-ui-only") || present("MORVENKAST_NATIVE_UI_ONLY");
    s.skip_operator_prompt = present("MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT");
    s.show_product_picker = present("MORVENKAST_NATIVE_SHOW_PRODUCT_PICKER");
    s.product_search_test = present("MORVENKAST_NATIVE_PRODUCT_SEARCH_TEST");
    s.sidebar_info_test = present("MORVENKAST_NATIVE_SIDEBAR_INFO_TEST");
    s.sidebar_info_offline =
        s.sidebar_info_test && present("MORVENKAST_NATIVE_SIDEBAR_INFO_OFFLINE");
    s.status_header_test = present("MORVENKAST_NATIVE_STATUS_HEADER_TEST");
    s.session_card_test = present("MORVENKAST_NATIVE_SESSION_CARD_TEST");
    s.calendar_test = present("MORVENKAST_NATIVE_CALENDAR_TEST");
    s.live_weight = has_arg("--live-weight") || present("MORVENKAST_NATIVE_LIVE_WEIGHT");
    s.printer_host_override = present("MORVENKAST_PRINTER_HOST");
    s.start_page = value("MORVENKAST_NATIVE_START_PAGE");
    // The snapshot path is where whoever starts the station wants its picture; it names only
    // a file this program writes, so it is taken as given.
    s.snapshot_path = value("MORVENKAST_NATIVE_SNAPSHOT_PATH");
    // Existence alone decides. With the host set but no usable port, the override is the simulator
    // rather than null, and the scale file is still left unread.
    if (present("MORVENKAST_SCALE_HOST")) s.scale_override = scale_override_for(env);
    return s;
}

}  // namespace native_runtime
