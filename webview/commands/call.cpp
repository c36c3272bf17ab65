#include "webview/commands/call.h"

#include "core/operational/payload_reader.h"

#include <limits>

namespace commands {

namespace {

constexpr std::string_view kPayload = "payload";

common::Result<std::int64_t> read_i64(const json::Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return common::fail("invalid value: integer `" + v.dump() + "`, expected i64");
        }
        return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) return common::fail(type_mismatch(v, "i64"));
    return v.get<std::int64_t>();
}

}  // namespace

std::string type_mismatch(const json::Json& value, std::string_view expected) {
    return "invalid type: " + operational::describe_json_value(value) + ", expected " +
           std::string(expected);
}

Call::Call(shell::App& app, std::string name, const json::Json& args)
    : app_(app), name_(std::move(name)), args_(args) {}

common::Error Call::arg_error(std::string cause) const {
    return common::Error{"invalid args `" + std::string(kPayload) + "` for command `" + name_ +
                         "`: " + cause};
}

common::Error Call::state_missing(std::string_view key) const {
    return common::Error{"state not managed for field `" + std::string(key) + "` on command `" +
                         name_ + "`. You must call `.manage()` before using this command"};
}

common::Result<const json::Json*> Call::lookup() const {
    // The shell hands over the strict reader's refusal of the body as its text.
    if (args_.is_string()) return std::unexpected(arg_error(args_.get<std::string>()));
    if (!args_.is_object()) {
        return std::unexpected(arg_error("command " + name_ + " expected a value for key " +
                                         std::string(kPayload) +
                                         " but the IPC call used a bytes payload"));
    }
    auto it = args_.find(kPayload);
    return it == args_.end() ? nullptr : &*it;
}

common::Result<const json::Json*> Call::present(std::string_view what) const {
    auto v = lookup();
    if (!v) return v;
    if (*v == nullptr) {
        return std::unexpected(
            arg_error("command " + name_ + " missing required key " + std::string(kPayload)));
    }
    if ((*v)->is_null()) return std::unexpected(arg_error(type_mismatch(**v, what)));
    return v;
}

const json::Json* Call::peek() const {
    auto v = lookup();
    return v ? *v : nullptr;
}

common::Result<json::Json> Call::value() const {
    auto v = lookup();
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) {
        return std::unexpected(
            arg_error("command " + name_ + " missing required key " + std::string(kPayload)));
    }
    return **v;
}

common::Result<std::optional<json::Json>> Call::optional_value() const {
    auto v = lookup();
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr || (*v)->is_null()) return std::optional<json::Json>{};
    return std::optional<json::Json>{**v};
}

common::Result<std::string> Call::string() const {
    auto v = present("a string");
    if (!v) return std::unexpected(v.error());
    if (!(*v)->is_string()) return std::unexpected(arg_error(type_mismatch(**v, "a string")));
    return (*v)->get<std::string>();
}

common::Result<std::optional<std::string>> Call::optional_string() const {
    auto v = optional_value();
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::optional<std::string>{};
    if (!(*v)->is_string()) return std::unexpected(arg_error(type_mismatch(**v, "a string")));
    return std::optional<std::string>{(*v)->get<std::string>()};
}

common::Result<std::int64_t> Call::integer() const {
    auto v = present("i64");
    if (!v) return std::unexpected(v.error());
    auto n = read_i64(**v);
    if (!n) return std::unexpected(arg_error(n.error().text));
    return n;
}

common::Result<std::optional<std::int64_t>> Call::optional_integer() const {
    auto v = optional_value();
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::optional<std::int64_t>{};
    auto n = read_i64(**v);
    if (!n) return std::unexpected(arg_error(n.error().text));
    return std::optional<std::int64_t>{*n};
}

}  // namespace commands
