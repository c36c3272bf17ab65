/*
 * Turns the JSON of a printer configuration into a PrinterDeviceConfig and back, and derives the
 * key of the device behind it. Decoding has two stages: parse_device_config_value picks a lookup
 * for the object or the array form and hands it to read_fields, which checks types only;
 * parse_device_config then trims, folds case and applies the limits. physical_key compares the
 * connection in exact lower case, so it relies on a configuration that has been through the second
 * stage. No state is kept between calls.
 */
#include "core/printer/model/device_config.h"
#include "core/common/text.h"

#include "core/printer/model/json_fields.h"
#include "core/printer/model/text.h"

#include <fmt/format.h>
#include <array>

namespace printer::inline model {

namespace {

// Position carries meaning: element i of the array form fills the field named by kKeys[i], so
// reordering this list would move the values of such input into other fields. Its size is also the
// longest array accepted.
constexpr std::array<const char*, 12> kKeys = {
    "id",   "active",         "name",       "connection", "protocol",   "ip",
    "port", "tcpJobBoundary", "serialPort", "baudRate",   "driverName", "jobIdempotencyKey"};

// An integer also counts as a number, so the integer test has to come first; otherwise 5 would be
// reported as "floating point".
std::string type_name(const json::Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "boolean";
    if (v.is_number_integer()) return "integer";
    if (v.is_number()) return "floating point";
    if (v.is_string()) return "string";
    if (v.is_array()) return "sequence";
    return "map";
}

common::Error type_error(const char* key, const json::Json& v, const char* expected) {
    return {
        fmt::format("invalid type: {} for field `{}`, expected {}", type_name(v), key, expected)};
}

// Reads every field from a lookup that answers the value of a key or nullptr when missing.
template <class Lookup>
common::Result<PrinterDeviceConfig> read_fields(Lookup&& lookup) {
    // Keys absent from the input leave the struct's defaults in place, such as active = true and
    // protocol "zpl".
    PrinterDeviceConfig c;
    auto text = [&](const char* key, std::string& out, bool required) -> common::Status {
        const json::Json* v = lookup(key);
        if (!v) {
            if (required) return common::fail(fmt::format("missing field `{}`", key));
            return common::ok();
        }
        // Null does not count as missing for these plain strings: a null `name` fails with
        // "invalid type: null for field `name`, expected a string", whereas opt_text below takes
        // null as absent.
        if (!v->is_string()) return std::unexpected(type_error(key, *v, "a string"));
        out = v->template get<std::string>();
        return common::ok();
    };
    auto opt_text = [&](const char* key, std::optional<std::string>& out) -> common::Status {
        const json::Json* v = lookup(key);
        if (!v || v->is_null()) return common::ok();
        if (!v->is_string()) return std::unexpected(type_error(key, *v, "a string"));
        out = v->template get<std::string>();
        return common::ok();
    };
    auto opt_uint = [&](const char* key, std::optional<std::uint64_t>& out) -> common::Status {
        const json::Json* v = lookup(key);
        if (!v || v->is_null()) return common::ok();
        if (auto n = as_u64(*v)) {
            out = *n;
            return common::ok();
        }
        // as_u64 has already accepted every integer from zero up, so one that gets here is
        // negative and fits int64: -5 is quoted in the message. A value such as 9100.5 falls
        // through to the type error as "floating point".
        if (v->is_number_integer())
            return common::fail(
                fmt::format("invalid value: integer `{}` for field `{}`, expected u64",
                            v->template get<std::int64_t>(), key));
        return std::unexpected(type_error(key, *v, "u64"));
    };
    if (auto s = text("id", c.id, true); !s) return std::unexpected(s.error());
    if (const json::Json* v = lookup("active")) {
        if (!v->is_boolean()) return std::unexpected(type_error("active", *v, "a boolean"));
        c.active = v->template get<bool>();
    }
    // The braced list runs its calls from left to right, and all of them before the loop starts,
    // so a failure does not stop the later reads. The loop then returns the first error in key
    // order, and the partly filled c is dropped.
    for (auto s :
         {text("name", c.name, false), text("connection", c.connection, true),
          text("protocol", c.protocol, false), opt_text("ip", c.ip), opt_uint("port", c.port),
          opt_text("tcpJobBoundary", c.tcp_job_boundary), opt_text("serialPort", c.serial_port),
          opt_uint("baudRate", c.baud_rate), opt_text("driverName", c.driver_name),
          opt_text("jobIdempotencyKey", c.job_idempotency_key)}) {
        if (!s) return std::unexpected(s.error());
    }
    return c;
}

// The flag decides what a blank value turns into. For the job boundary and the idempotency key it
// becomes absent; for the host and the serial port it stays present but empty, which the checks of
// those connections then refuse.
void trim_optional(std::optional<std::string>& v, bool empty_becomes_absent, bool lower) {
    if (!v) return;
    std::string t = std::string(common::trim_unicode_space(*v));
    if (lower) t = common::ascii_lower(t);
    if (t.empty() && empty_becomes_absent)
        v.reset();
    else
        v = std::move(t);
}

}  // namespace

common::Result<PrinterDeviceConfig> parse_device_config_value(const json::Json& value) {
    if (value.is_object()) {
        return read_fields([&](const char* key) -> const json::Json* {
            auto it = value.find(key);
            return it == value.end() ? nullptr : &*it;
        });
    }
    if (value.is_array()) {
        if (value.size() > kKeys.size())
            return common::fail(fmt::format("invalid length {}, expected at most {} elements",
                                            value.size(), kKeys.size()));
        return read_fields([&](const char* key) -> const json::Json* {
            // An array may stop early, and the keys past its end are answered as missing. With two
            // elements, an id and true, `name` keeps its default and the read fails with "missing
            // field `connection`".
            for (std::size_t i = 0; i < kKeys.size(); ++i)
                if (std::string_view(kKeys[i]) == key)
                    return i < value.size() ? &value[i] : nullptr;
            return nullptr;
        });
    }
    return common::fail(
        fmt::format("invalid type: {}, expected struct PrinterDeviceConfig", type_name(value)));
}

common::Result<PrinterDeviceConfig> parse_device_config(const json::Json& value) {
    auto decoded = parse_device_config_value(value);
    if (!decoded) return common::fail("invalid printer config", decoded.error());
    PrinterDeviceConfig c = std::move(*decoded);

    // Trimming comes before the limits, so they count what is left: an id of 128 bytes followed by
    // a space passes, and one made only of spaces fails as empty.
    c.id = std::string(common::trim_unicode_space(c.id));
    c.name = std::string(common::trim_unicode_space(c.name));
    c.connection = common::ascii_lower(common::trim_unicode_space(c.connection));
    c.protocol = common::ascii_lower(common::trim_unicode_space(c.protocol));
    trim_optional(c.ip, false, false);
    trim_optional(c.tcp_job_boundary, true, true);
    trim_optional(c.serial_port, false, false);
    trim_optional(c.driver_name, false, false);
    trim_optional(c.job_idempotency_key, true, false);

    // A blank key is already absent here, so only the upper limit and the control characters need
    // testing.
    if (c.job_idempotency_key &&
        (c.job_idempotency_key->size() > 128 || has_control_char(*c.job_idempotency_key)))
        return common::fail("job idempotency key must contain 1..128 printable bytes");
    if (c.id.empty() || c.id.size() > 128)
        return common::fail("printer id must contain 1..128 bytes");
    if (c.name.size() > 256) return common::fail("printer name exceeds 256 bytes");

    // Only the fields of the chosen connection are checked; a tcp configuration with baudRate 5
    // passes and keeps that value. An absent port or baud rate passes too, because the effective_
    // accessors supply the default.
    if (c.connection == "tcp") {
        if (!c.ip || c.ip->empty() || c.ip->size() > 253)
            return common::fail("TCP printer IP/host must contain 1..253 bytes");
        if (c.port && (*c.port < 1 || *c.port > 65535))
            return common::fail("TCP printer port must be in 1..65535");
        if (c.tcp_job_boundary && *c.tcp_job_boundary != "stream" && *c.tcp_job_boundary != "eof")
            return common::fail("TCP job boundary must be stream or eof");
    } else if (c.connection == "serial") {
        if (!c.serial_port || c.serial_port->empty() || c.serial_port->size() > 260)
            return common::fail("serial printer port must contain 1..260 bytes");
        if (c.baud_rate && (*c.baud_rate < 300 || *c.baud_rate > 4000000))
            return common::fail("serial printer baud rate must be in 300..4000000");
    } else if (c.connection == "windows_driver") {
        if (c.driver_name && c.driver_name->size() > 512)
            return common::fail("Windows printer name exceeds 512 bytes");
    } else {
        return common::fail("unsupported printer connection: " + c.connection);
    }
    return c;
}

// Defaults are filled in and case is folded so that different spellings of one target share a key:
// host "Dock-A" without a port and "dock-a" with port 9100 both give "tcp:dock-a:9100". The baud
// rate is part of the serial key, so "com3" at 9600 and at 19200 are two keys.
std::string physical_key(const PrinterDeviceConfig& c) {
    if (c.connection == "tcp")
        return fmt::format("tcp:{}:{}", common::ascii_lower(c.ip.value_or("")), c.effective_port());
    if (c.connection == "serial")
        return fmt::format("serial:{}:{}", common::ascii_upper(c.serial_port.value_or("")),
                           c.effective_baud_rate());
    if (c.connection == "windows_driver") {
        if (c.driver_name && !c.driver_name->empty())
            return "spooler:" + common::ascii_lower(*c.driver_name);
        return "spooler:<default>";
    }
    return "unsupported:" + c.connection;
}

std::string printer_label(const PrinterDeviceConfig& c) {
    return c.name.empty() ? c.id : c.name;
}

// Absent optionals are written as null, which the reader takes as absent again. A driver name that
// is present but empty is written as an empty string, not null, so that difference survives a
// round trip.
json::OrderedJson device_config_to_json(const PrinterDeviceConfig& c) {
    json::OrderedJson j = json::OrderedJson::object();
    j["id"] = c.id;
    j["active"] = c.active;
    j["name"] = c.name;
    j["connection"] = c.connection;
    j["protocol"] = c.protocol;
    j["ip"] = or_null(c.ip);
    j["port"] = or_null(c.port);
    j["tcpJobBoundary"] = or_null(c.tcp_job_boundary);
    j["serialPort"] = or_null(c.serial_port);
    j["baudRate"] = or_null(c.baud_rate);
    j["driverName"] = or_null(c.driver_name);
    j["jobIdempotencyKey"] = or_null(c.job_idempotency_key);
    return j;
}

}  // namespace printer::inline model
