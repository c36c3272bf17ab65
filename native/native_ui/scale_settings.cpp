/*
 * Turns the stored scale configuration into the model of the settings screen, and the filled-in
 * form back into a configuration. Loading is lenient: missing fields get defaults, and a damaged
 * file or a failed port listing is reported inside the model. Building is strict: the first bad
 * field ends it with a message for the operator. The form is merged over a fresh read of the
 * stored configuration, and the result is returned to the caller, not saved.
 */
#include "native/native_ui/scale_settings.h"

#include "core/common/text.h"
#include "core/persisted/scale_config.h"
#include "core/scale/config.h"
#include "core/scale/ports.h"
#include "core/scale/state.h"
#include "native/native_ui/json_values.h"
#include "native/native_ui/services.h"

namespace native_ui {

namespace {

constexpr std::size_t kMaxDeviceNameChars = 256;

// Both bounds are inclusive.
struct Range {
    std::int64_t low;
    std::int64_t high;
    const char* message;
};

// Names of hosts and ports go to the resolver and the device layer: a control character
// there can only be a typing accident or an attack.
bool acceptable_device_name(std::string_view text) {
    // Counts code points, not bytes, so a Cyrillic name gets the same 256 as a Latin one. Empty
    // text passes; whether a name is required is decided by the caller.
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < text.size(); ++chars) {
        const auto c = common::decode_utf8(text, pos);
        // A length of 0 marks bytes that do not decode; going on would also leave the position
        // where it is and loop forever.
        if (c.length == 0) return false;
        if (c.code_point <= 0x1F || (c.code_point >= 0x7F && c.code_point <= 0x9F)) return false;
        pos += c.length;
    }
    return chars <= kMaxDeviceNameChars;
}

// The simulator is refused before the table is searched, so a TCP or serial connection cannot be
// combined with it.
bool known_protocol(std::string_view id) {
    if (id == "simulator") return false;
    for (const auto& row : scale::protocol_table()) {
        if (row.id == id) return true;
    }
    return false;
}

// The type is passed in apart from the stored values because the loader clears it for a damaged
// file. A TCP connection with neither host nor port stored reads "?:4001".
std::string summary(const std::string& type, const nlohmann::json& stored) {
    if (type.empty()) return "Подключение не выбрано";
    if (type == "tcp") {
        return json_text(member(stored, "host")).value_or("?") + ":" +
               std::to_string(json_i64(member(stored, "port")).value_or(4001));
    }
    if (type == "serial") {
        return json_text(member(stored, "path")).value_or("COM?") + " · " +
               std::to_string(json_i64(member(stored, "baudRate")).value_or(9600)) + " baud";
    }
    // The simulator has nothing to name: the screen says what it is in its own language.
    return {};
}

}  // namespace

common::Result<ScaleSettingsModel> load_scale_settings(const ProductionServices& services) {
    if (!services.station || !services.station->persisted()) return common::fail(kNoPersisted);
    auto read = persisted::read_scale_config(*services.station->persisted());
    const json::Json& stored = read.config;
    ScaleSettingsModel model;
    model.protocols = scale::protocol_infos();
    model.protocol_id = json_text(member(stored, "protocolId")).value_or("simulator");
    // For an unknown id the name and description come from the generic row, while protocol_id
    // keeps what was stored.
    const scale::ScaleProtocol& row = scale::protocol_by_id(model.protocol_id);
    model.protocol_name = row.name;
    model.protocol_description = row.description;

    if (auto ports = scale::list_serial_ports())
        model.serial_ports = serial_port_options(*ports);
    else
        model.serial_ports_error = ports.error().text;

    // A damaged file is shown as damaged: the simulator of the defaults beneath it is no choice
    // of the operator's, and a save of the page as it opens must not put the station on it.
    if (read.problem) {
        // The model starts out as "simulator", so the type has to be cleared explicitly.
        // scale_config_from_form refuses an empty type, which makes the operator choose before
        // anything can be saved.
        model.type.clear();
        model.file_damage = read.problem->cause;
    } else {
        model.type = json_text(member(stored, "type")).value_or("simulator");
    }
    // Has to follow the branch above, which settles the type.
    model.transport_summary = summary(model.type, stored);
    model.path = json_text(member(stored, "path"));
    model.host = json_text(member(stored, "host"));
    // The generic row stands in for an unknown id, and its speed is the default then.
    model.baud_rate = json_i64(member(stored, "baudRate")).value_or(row.default_baud_rate);
    model.port = json_i64(member(stored, "port")).value_or(4001);
    model.polling_interval = json_i64(member(stored, "pollingInterval")).value_or(250);
    model.stability_count = json_i64(member(stored, "stabilityCount")).value_or(4);
    // Without a scale state the model keeps its initial "disconnected".
    if (auto state = services.station->scale()) {
        model.scale_status = std::string(scale::status_text(state->current_status()));
    }
    return model;
}

// The order of the checks decides which message the operator sees: type, protocol, numbers,
// missing names, then characters. The stored configuration is read only after the form has passed.
common::Result<json::Json> scale_config_from_form(const persisted::PersistedState* persisted,
                                                  const ScaleSettingsForm& form) {
    const std::string& type = form.type;
    if (type != "tcp" && type != "serial" && type != "simulator") {
        return common::fail("выберите Serial, TCP или симулятор");
    }
    if (type != "simulator" && !known_protocol(form.protocol_id)) {
        return common::fail("выберите поддерживаемый протокол весов");
    }
    const Range ranges[] = {
        {300, 3'000'000, "скорость Serial должна быть в диапазоне 300–3000000"},
        {1, 65'535, "TCP-порт должен быть в диапазоне 1–65535"},
        {50, 60'000, "интервал опроса должен быть в диапазоне 50–60000 мс"},
        {2, 32, "число отсчётов стабильности должно быть в диапазоне 2–32"},
    };
    // Must stay in the same order as the ranges, as the two arrays are paired by index. All four
    // numbers are checked whatever the type, because all four are stored. A speed of 9600 with
    // port 70000 passes the first range and stops at the second.
    const std::int64_t values[] = {form.baud_rate, form.port, form.polling_interval,
                                   form.stability_count};
    for (std::size_t i = 0; i < std::size(ranges); ++i) {
        if (values[i] < ranges[i].low || values[i] > ranges[i].high) {
            return common::fail(ranges[i].message);
        }
    }
    const std::string host(common::trim_unicode_space(form.host));
    const std::string path(common::trim_unicode_space(form.path));
    if (type == "tcp" && host.empty()) return common::fail("укажите IP-адрес или имя весов");
    if (type == "serial" && path.empty()) {
        return common::fail("выберите последовательный порт весов");
    }
    // Checks the field as entered, not the trimmed copy, so a control character at either end is
    // refused too. Host and path are both checked for every type, since both are stored.
    if (!acceptable_device_name(form.host)) {
        return common::fail("TCP-адрес содержит недопустимые символы");
    }
    if (!acceptable_device_name(form.path)) {
        return common::fail("Serial-порт содержит недопустимые символы");
    }
    if (!persisted) return common::fail(kNoPersisted);

    json::Json config = persisted::read_scale_config(*persisted).config;
    // Assigning by key to a JSON array or scalar would throw, so anything but an object is refused
    // first.
    if (!config.is_object()) return common::fail("конфигурация весов повреждена");
    config["type"] = type;
    config["protocolId"] = type == "simulator" ? std::string("simulator") : form.protocol_id;
    // An empty field removes its key, so the next load finds no value instead of an empty string.
    auto set_or_drop = [&config](const char* key, const std::string& value) {
        if (value.empty()) {
            config.erase(key);
        } else {
            config[key] = value;
        }
    };
    // Path and host are both kept whichever type is chosen, so switching between serial and TCP
    // does not lose the other entry.
    set_or_drop("path", path);
    set_or_drop("host", host);
    config["baudRate"] = form.baud_rate;
    config["port"] = form.port;
    config["pollingInterval"] = form.polling_interval;
    config["stabilityCount"] = form.stability_count;
    // Only the verdict of this check is used; what is returned is the merged configuration itself.
    if (auto checked = scale::prepare_scale_config(config); !checked) {
        return std::unexpected(checked.error());
    }
    return config;
}

}  // namespace native_ui
