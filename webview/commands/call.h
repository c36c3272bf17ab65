#pragma once
// One call of a desktop command as its body sees it: the command's name, the application
// handle, the shell-managed states and the call's JSON argument object. Bodies take their
// arguments in their declared order; the first one that cannot be taken ends the call with
// its argument error and the body does not go on:
//   - a state not registered: "state not managed for field `<key>` on command `<name>`. You
//     must call `.manage()` before using this command";
//   - a JSON argument (always under the key "payload"): "invalid args `payload` for command
//     `<name>`: <cause>", where the cause is "command <name> missing required key payload",
//     "command <name> expected a value for key payload but the IPC call used a bytes payload"
//     (the call's body was no JSON object) or the reader's own text.
// Optional kinds take a missing key and JSON null as none.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "webview/shell/app.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace commands {

using Reply = common::Result<json::OrderedJson>;

// The reader's text for a value of the wrong JSON type: "invalid type: floating point `12.0`,
// expected i64".
std::string type_mismatch(const json::Json& value, std::string_view expected);

class Call {
  public:
    Call(shell::App& app, std::string name, const json::Json& args);
    // A call keeps only a reference to its arguments: a temporary would be gone before the
    // command reads it.
    Call(shell::App& app, std::string name, json::Json&& args) = delete;

    shell::App& app() const { return app_; }
    const std::string& name() const { return name_; }

    template <class T>
    common::Result<std::shared_ptr<T>> state(std::string_view key) const {
        if (auto s = app_.state<T>()) return s;
        return std::unexpected(state_missing(key));
    }

    // The payload as the call holds it, not copied: null when there is none (the readers
    // below say why). For a look at a large argument before any reader copies it.
    const json::Json* peek() const;

    common::Result<json::Json> value() const;  // any JSON value, null included
    common::Result<std::optional<json::Json>> optional_value() const;
    common::Result<std::string> string() const;
    common::Result<std::optional<std::string>> optional_string() const;
    common::Result<std::int64_t> integer() const;
    common::Result<std::optional<std::int64_t>> optional_integer() const;

    // A payload record read by `read` (object or array form); JSON null is refused with
    // "invalid type: null, expected struct <record>".
    template <class T>
    common::Result<T> record(
        std::string_view record_name,
        const std::function<common::Result<T>(const json::Json&)>& read) const {
        auto v = present("struct " + std::string(record_name));
        if (!v) return std::unexpected(v.error());
        auto r = read(**v);
        if (!r) return std::unexpected(arg_error(r.error().text));
        return r;
    }

    // The same for a record the command may go without (missing or null: none).
    template <class T>
    common::Result<std::optional<T>> optional_record(
        const std::function<common::Result<T>(const json::Json&)>& read) const {
        auto v = optional_value();
        if (!v) return std::unexpected(v.error());
        if (!*v) return std::optional<T>{};
        auto r = read(**v);
        if (!r) return std::unexpected(arg_error(r.error().text));
        return std::optional<T>{std::move(*r)};
    }

  private:
    // The payload's value, present and not null ("expected <what>" when null).
    common::Result<const json::Json*> present(std::string_view what) const;
    // The payload's value; nullptr when the key is missing.
    common::Result<const json::Json*> lookup() const;
    common::Error arg_error(std::string cause) const;
    common::Error state_missing(std::string_view key) const;

    shell::App& app_;
    std::string name_;
    const json::Json& args_;
};

}  // namespace commands
