/*
 * Turns JSON into a checked ScaleConfig and writes one back as JSON. read_scale_config takes an
 * object or an array and sends both forms through read_field, which picks the target by its
 * position in kKeys and checks nothing but the type. check_scale_config then applies the rules on
 * values and clamps the timing, and prepare_scale_config chains the two. Errors travel as return
 * values, and the first one ends the pass.
 */
#include "core/scale/config.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace scale {
namespace {

// The position is shared: it is the element index in the array form and the case number in
// read_field. Reordering or adding a key means changing that switch and the "at most 8" text as
// well.
constexpr std::array<std::string_view, 8> kKeys = {
    "type", "protocolId", "path", "baudRate", "host", "port", "pollingInterval", "stabilityCount"};

common::Error type_error(std::string_view key, std::string_view expected) {
    return common::Error{"invalid type for `" + std::string(key) + "`: expected " +
                         std::string(expected)};
}

common::Status read_text(const json::Json& v, std::string_view key, std::string& out) {
    if (!v.is_string()) return std::unexpected(type_error(key, "a string"));
    out = v.get<std::string>();
    return common::ok();
}

common::Status read_optional_text(const json::Json& v, std::string_view key,
                                  std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return common::ok();
    }
    // Reads into a local first, so a value of the wrong type leaves `out` as it was.
    std::string text;
    if (auto r = read_text(v, key, text); !r) return r;
    out = std::move(text);
    return common::ok();
}

// A JSON integer in 0..max; floats (even 5.0), negatives and larger values are type errors.
common::Result<std::uint64_t> read_unsigned(const json::Json& v, std::string_view key,
                                            std::uint64_t max, std::string_view expected) {
    // A number above max leaves this branch and reaches the error at the end: 65536 for the port
    // becomes a type error, not a wrapped 0.
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        // The second branch is for a non-negative integer that the JSON value holds as signed.
        if (n <= max) return n;
    } else if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
        auto n = static_cast<std::uint64_t>(v.get<std::int64_t>());
        if (n <= max) return n;
    }
    return std::unexpected(type_error(key, expected));
}

// `index` must be a position in kKeys; one without a case would change nothing and still answer
// ok.
common::Status read_field(std::size_t index, const json::Json& v, ScaleConfig& c) {
    std::string_view key = kKeys[index];
    switch (index) {
        case 0:
            return read_text(v, key, c.type);
        case 1:
            return read_text(v, key, c.protocol_id);
        case 2:
            return read_optional_text(v, key, c.path);
        case 3: {
            // The comma expression clears the field and then yields the ok status. Null passes for
            // the four optional fields only.
            if (v.is_null()) return c.baud_rate.reset(), common::ok();
            auto n = read_unsigned(v, key, std::numeric_limits<std::uint32_t>::max(),
                                   "an unsigned 32-bit integer");
            if (!n) return std::unexpected(n.error());
            // The limit given to read_unsigned makes this narrowing lossless.
            c.baud_rate = static_cast<std::uint32_t>(*n);
            return common::ok();
        }
        case 4:
            return read_optional_text(v, key, c.host);
        case 5: {
            if (v.is_null()) return c.port.reset(), common::ok();
            auto n = read_unsigned(v, key, 65535, "an integer in 0..65535");
            if (!n) return std::unexpected(n.error());
            c.port = static_cast<std::uint16_t>(*n);
            return common::ok();
        }
        // Both counters are plain numbers with no absent state, so null is a type error here.
        case 6:
        case 7: {
            auto n = read_unsigned(v, key, std::numeric_limits<std::uint64_t>::max(),
                                   "an unsigned 64-bit integer");
            if (!n) return std::unexpected(n.error());
            (index == 6 ? c.polling_interval : c.stability_count) = *n;
            return common::ok();
        }
    }
    return common::ok();
}

// Returns a view into the argument, to be used only while that string lives. The white space set
// is fixed and does not depend on the locale.
std::string_view trim(std::string_view s) {
    auto is_space = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
    };
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

common::Result<ScaleConfig> read_scale_config(const json::Json& value) {
    ScaleConfig config;
    if (value.is_object()) {
        // Walks the known keys, not the members of the object, so with several bad values the one
        // reported is the first in kKeys order.
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            auto it = value.find(std::string(kKeys[i]));
            if (it == value.end()) continue;
            if (auto r = read_field(i, *it, config); !r) return std::unexpected(r.error());
        }
        return config;
    }
    if (value.is_array()) {
        if (value.size() > kKeys.size()) {
            return common::fail("invalid length " + std::to_string(value.size()) +
                                ", expected at most 8 elements");
        }
        // A shorter array fills the leading fields: two elements set type and protocolId, and an
        // empty array gives all defaults.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto r = read_field(i, value[i], config); !r) return std::unexpected(r.error());
        }
        return config;
    }
    return common::fail(std::string("invalid type: ") + value.type_name() +
                        ", expected a scale config object");
}

// Takes a copy because the clamping at the end changes it.
common::Result<ScaleConfig> check_scale_config(ScaleConfig c) {
    if (c.type != "tcp" && c.type != "simulator" && c.type != "serial") {
        return common::fail("unsupported scale connection type: " + c.type);
    }
    // Tests only for blank text; whether the id names a known protocol is not decided here.
    if (trim(c.protocol_id).empty()) return common::fail("scale protocolId must not be empty");
    if (c.type == "serial" && (!c.path || trim(*c.path).empty())) {
        return common::fail("serial scale path must not be empty");
    }
    if (c.type == "tcp") {
        if (!c.host || trim(*c.host).empty())
            return common::fail("TCP scale host must not be empty");
        // The field type already limits the port to 65535, so 0 is the one present value left to
        // refuse.
        if (!c.port || *c.port == 0) return common::fail("TCP scale port must be in 1..65535");
    }
    // Applies to every connection type: a tcp configuration with baudRate 100 fails too, while an
    // absent speed passes.
    if (c.baud_rate && (*c.baud_rate < 300 || *c.baud_rate > 3000000)) {
        return common::fail("scale baudRate must be in 300..3000000");
    }
    // Timing out of range is corrected silently instead of refused: an interval of 10 becomes 50,
    // a stability count of 0 becomes 2.
    c.polling_interval = std::clamp<std::uint64_t>(c.polling_interval, 50, 60000);
    c.stability_count = std::clamp<std::uint64_t>(c.stability_count, 2, 32);
    return c;
}

common::Result<ScaleConfig> prepare_scale_config(const json::Json& value) {
    auto config = read_scale_config(value);
    if (!config) return common::fail("invalid scale config", config.error());
    // A failed check keeps its own text; the prefix above is for reader errors.
    return check_scale_config(std::move(*config));
}

json::Json scale_config_json(const ScaleConfig& config) {
    json::Json value = json::Json::object();
    value["type"] = config.type;
    value["protocolId"] = config.protocol_id;
    // A key left out is read back as an empty optional, so the written form restores the same
    // configuration.
    if (config.path) value["path"] = *config.path;
    if (config.baud_rate) value["baudRate"] = *config.baud_rate;
    if (config.host) value["host"] = *config.host;
    if (config.port) value["port"] = *config.port;
    value["pollingInterval"] = config.polling_interval;
    value["stabilityCount"] = config.stability_count;
    return value;
}

}  // namespace scale
