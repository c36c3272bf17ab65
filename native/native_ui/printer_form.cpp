/*
 * Validates one role's printer form and merges it into the stored settings. merge_printer_form
 * runs check_printer_form before it changes anything, writes the fields, and compares the role's
 * language and endpoint before and after to decide whether detection results still hold. It then
 * settles one job boundary for each TCP endpoint, through printer_endpoint_key and
 * apply_tcp_job_boundary. No state is kept between calls; the work is done on the settings passed
 * in.
 */
#include "native/native_ui/printer_form.h"

#include "native/native_ui/json_values.h"
#include "native/native_ui/printer_model.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace native_ui {
namespace {

constexpr std::array<std::string_view, 3> kRoleKeys = {"packPrinter", "boxPrinter",
                                                       "palletPrinter"};

bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
    for (std::string_view a : allowed) {
        if (value == a) return true;
    }
    return false;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Letters outside ASCII are left alone, so the endpoint keys do not depend on the locale.
std::string ascii_case(std::string s, bool upper) {
    for (char& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The code points of a UTF-8 text; a broken sequence counts as one U+FFFD per byte.
std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the sequence length; a stray continuation byte (0x80
        // to 0xBF) matches no pattern and gives 0.
        const int length = lead < 0x80         ? 1
                           : lead >> 5 == 0x6  ? 2
                           : lead >> 4 == 0xE  ? 3
                           : lead >> 3 == 0x1E ? 4
                                               : 0;
        // A sequence cut off by the end of the text is caught here too, before the loop below
        // could read past it.
        if (length == 0 || i + static_cast<std::size_t>(length) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For the bytes D0 B6, length 2 gives
        // the mask 0x1F, so 0xD0 becomes 0x10; shifted by 6 and joined with 0x36 it is U+0436.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Works on code points, because bytes 0x80 to 0x9F also occur inside ordinary letters: Cyrillic
// "р" is D1 80. Tested as bytes, such a name would be refused as holding a control character.
bool has_control(std::string_view s) {
    for (char32_t cp : code_points(s)) {
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    }
    return false;
}

// A pointer to member lets one loop check every optional number against its own limits.
struct Bound {
    std::optional<double> PrinterSettingsForm::*field;
    const char* label;
    double min, max;
};
constexpr Bound kBounds[] = {
    {&PrinterSettingsForm::darkness, "темнота", 0, 30},
    {&PrinterSettingsForm::printSpeed, "скорость печати", 1, 14},
    {&PrinterSettingsForm::gapMm, "зазор", 0, 50},
    {&PrinterSettingsForm::widthMm, "ширина", 1, 1000},
    {&PrinterSettingsForm::heightMm, "высота", 1, 1500},
};

// Tells whether detection results still apply: a change of language or endpoint alters it, a new
// name or DPI does not.
std::string connection_identity(const json::Json& role_object) {
    return printer_language(role_object) + "|" + printer_endpoint_key(role_object);
}

// A blank field removes the key, so an old address does not survive after the operator clears it.
void set_or_erase(json::Json& object, const char* key, const std::string& value) {
    const std::string t = trimmed(value);
    if (t.empty()) {
        object.erase(key);
    } else {
        object[key] = t;
    }
}

bool tcp_role(const json::Json& role_object) {
    return role_object.is_object() && member(role_object, "connection") == "tcp";
}

}  // namespace

bool is_printer_role(std::string_view role) {
    return one_of(role, {"packPrinter", "boxPrinter", "palletPrinter"});
}

// Two roles count as the same printer when these keys are equal, so letter case is folded and
// missing numbers take defaults: "tcp" with ip "PRN-1" and no port gives "tcp:prn-1:9100". A
// connection that is neither "tcp" nor "serial", even a missing one, is keyed as a spooler
// printer.
std::string printer_endpoint_key(const json::Json& role_object) {
    const json::Json& connection = member(role_object, "connection");
    const auto text = [&](const char* key) {
        const json::Json& v = member(role_object, key);
        return v.is_string() ? v.get<std::string>() : std::string();
    };
    const auto number = [&](const char* key, std::int64_t fallback) {
        return json_i64(member(role_object, key)).value_or(fallback);
    };
    if (connection == "tcp") {
        return "tcp:" + ascii_case(text("ip"), false) + ":" + std::to_string(number("port", 9100));
    }
    if (connection == "serial") {
        return "serial:" + ascii_case(text("serialPort"), true) + ":" +
               std::to_string(number("baudRate", 9600));
    }
    return "spooler:" + ascii_case(text("driverName"), false);
}

std::uint32_t printer_dpi_class(const json::Json& dpi_member) {
    // Numeric text counts as well, so "300" lands in the 300 class.
    const double dpi = json_f64(dpi_member, 203);
    if (dpi < 250) return 203;
    if (dpi < 450) return 300;
    return 600;
}

common::Status check_printer_form(const PrinterSettingsForm& form, bool strict) {
    if (!is_printer_role(form.role)) return common::fail("неизвестная роль принтера: " + form.role);
    // Counted in code points after trimming, so a Cyrillic name of 128 letters passes although it
    // takes 256 bytes.
    const auto name_length = code_points(trimmed(form.name)).size();
    if (name_length == 0 || name_length > 128)
        return common::fail("название принтера должно содержать 1–128 символов");
    // Looks at the name as typed: a tab at its end fails here even though the merge would trim it.
    if (has_control(form.name))
        return common::fail("название принтера содержит управляющие символы");
    if (!one_of(form.connection, {"tcp", "serial", "windows_driver"}))
        return common::fail("выберите TCP, Serial или Windows Driver");
    if (!one_of(form.protocol, {"zpl", "epl", "dpl", "tspl", "cpcl", "sbpl", "image", "browser"}))
        return common::fail("неподдерживаемый язык печати");
    if (!one_of(form.compatibilityMode, {"auto", "advanced", "compatible"}))
        return common::fail("неподдерживаемый профиль совместимости");
    if (!one_of(form.ramCache, {"on", "off", "auto"}))
        return common::fail("неподдерживаемый режим RAM-кэша");
    if (form.port < 1 || form.port > 65535)
        return common::fail("TCP-порт должен быть в диапазоне 1–65535");
    if (form.baudRate < 300 || form.baudRate > 921600)
        return common::fail("скорость Serial должна быть в диапазоне 300–921600");
    if (form.dpi != 203 && form.dpi != 300 && form.dpi != 600)
        return common::fail("поддерживаются 203, 300 или 600 DPI");
    for (const Bound& bound : kBounds) {
        const std::optional<double>& value = form.*bound.field;
        // The finiteness test is needed because not-a-number compares false with both limits and
        // would slip through. An absent value is valid and later removes the stored key.
        if (value && (!std::isfinite(*value) || *value < bound.min || *value > bound.max)) {
            return common::fail(fmt::format("{}: допустимо {}–{}", bound.label,
                                            static_cast<long>(bound.min),
                                            static_cast<long>(bound.max)));
        }
    }
    // An inactive printer may be saved half filled in unless the caller is strict. A Windows
    // driver connection has no such test for its driver name.
    if (strict || form.active) {
        if (form.connection == "serial" && trimmed(form.serialPort).empty())
            return common::fail("выберите последовательный порт");
        if (form.connection == "tcp" && trimmed(form.ip).empty())
            return common::fail("укажите IP-адрес или имя TCP-принтера");
    }
    const std::pair<const std::string*, const char*> addresses[] = {
        {&form.ip, "TCP-адрес"},
        {&form.serialPort, "Serial-порт"},
        {&form.driverName, "имя драйвера"}};
    for (const auto& [value, label] : addresses) {
        // All three addresses are checked whatever the connection is, because the merge stores all
        // three.
        if (code_points(*value).size() > 256 || has_control(*value))
            return common::fail(std::string(label) + " содержит недопустимые символы");
    }
    return {};
}

// Settings arrive by value, so a failure at any point leaves the caller's object untouched.
common::Result<json::Json> merge_printer_form(json::Json settings, const PrinterSettingsForm& form,
                                              bool auto_print_on_stable, bool strict) {
    if (auto checked = check_printer_form(form, strict); !checked)
        return std::unexpected(checked.error());
    if (!settings.is_object()) settings = json::Json::object();
    // Indexing creates a missing role as null, which the next line turns into an empty object. A
    // role stored as text or an array is reported, not overwritten.
    json::Json& role = settings[form.role];
    if (role.is_null()) role = json::Json::object();
    if (!role.is_object()) return common::fail("конфигурация " + form.role + " повреждена");

    // Must be taken before the first write to the role; later it would already describe the new
    // printer.
    const std::string identity_before = connection_identity(role);
    // json_text also accepts numbers, hence the second test: a numeric or blank id is replaced, a
    // usable one is kept.
    if (!json_text(member(role, "id")) || !member(role, "id").is_string()) {
        // "packPrinter" becomes "native-pack". The subtraction cannot underflow, since the form
        // check admits only role names ending in "Printer".
        role["id"] =
            "native-" + form.role.substr(0, form.role.size() - std::string_view("Printer").size());
    }
    role["name"] = trimmed(form.name);
    role["connection"] = form.connection;
    role["protocol"] = form.protocol;
    role["compatibilityMode"] = form.compatibilityMode;
    role["active"] = form.active;
    set_or_erase(role, "ip", form.ip);
    set_or_erase(role, "serialPort", form.serialPort);
    set_or_erase(role, "driverName", form.driverName);
    role["port"] = form.port;
    role["baudRate"] = form.baudRate;
    role["dpi"] = form.dpi;
    role["ramCache"] = form.ramCache;
    role["z64"] = form.z64;
    role.erase("persistentConnection");
    const std::pair<const char*, std::optional<double>> numbers[] = {
        {"darkness", form.darkness},
        {"printSpeed", form.printSpeed},
        {"gapMm", form.gapMm},
        {"widthMm", form.widthMm},
        {"heightMm", form.heightMm}};
    for (const auto& [key, value] : numbers) {
        if (value) {
            role[key] = *value;
        } else {
            role.erase(key);
        }
    }
    // These keys describe the printer reached before, so a new endpoint or language drops them.
    // This precedes the boundary pass below, or the old boundary would spread to roles sharing the
    // new endpoint.
    if (connection_identity(role) != identity_before) {
        for (const char* key :
             {"detectedProfileId", "detectedEndpointKey", "detectedProfileAt", "tcpJobBoundary"})
            role.erase(key);
    }
    // Stored beside the roles, so saving any one role sets it for all of them.
    settings["autoPrintOnStable"] = auto_print_on_stable;

    // One printer reached by two roles must end its jobs one way, or one role's jobs would
    // wait for an end the printer never sends.
    std::map<std::string, std::string> boundary_of_endpoint;
    // Collects one boundary per endpoint, and "eof" wins whatever the order of the roles: "stream"
    // on one and "eof" on another give "eof" for both. A role without a boundary adds nothing here
    // but receives the shared one below.
    for (std::string_view key : kRoleKeys) {
        const json::Json& other = member(settings, std::string(key).c_str());
        const json::Json& boundary = member(other, "tcpJobBoundary");
        if (!tcp_role(other) || (boundary != "stream" && boundary != "eof")) continue;
        std::string& shared = boundary_of_endpoint[printer_endpoint_key(other)];
        if (shared != "eof") shared = boundary.get<std::string>();
    }
    for (const auto& [endpoint, boundary] : boundary_of_endpoint)
        apply_tcp_job_boundary(settings, endpoint, boundary);
    return settings;
}

// Changes existing roles only; a role that is missing, not TCP or at another endpoint is skipped.
// The key must come from printer_endpoint_key, as the texts are compared exactly.
void apply_tcp_job_boundary(json::Json& settings, std::string_view endpoint_key,
                            std::string_view boundary) {
    for (std::string_view key : kRoleKeys) {
        auto it = settings.find(std::string(key));
        if (it == settings.end() || !tcp_role(*it) || printer_endpoint_key(*it) != endpoint_key)
            continue;
        (*it)["tcpJobBoundary"] = boundary;
        it->erase("persistentConnection");
    }
}

std::string tcp_job_boundary_for(std::string_view host, bool supports_bidirectional_status) {
    // Blanks and square brackets are stripped so that "[::1]" is recognised like "::1".
    std::string rest = trimmed(host);
    std::string_view view = rest;
    while (!view.empty() && view.front() == '[') view.remove_prefix(1);
    while (!view.empty() && view.back() == ']') view.remove_suffix(1);
    if (ascii_case(std::string(view), false) == "localhost")
        return supports_bidirectional_status ? "stream" : "eof";
    if (!supports_bidirectional_status &&
        (view == "::1" || (view.size() >= 4 && view.starts_with("127."))))
        return "eof";
    return "stream";
}

}  // namespace native_ui
