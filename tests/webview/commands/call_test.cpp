// Taking a command's arguments: the kinds, their refusals and the state lookup.

#include "webview/commands/call.h"
#include "webview/commands/table.h"
#include "webview/shell/app.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::json;

// No test gives the app a value of this type, so looking it up has to fail.
struct Unregistered {};

TEST(Call, StateNotManagedNamesKeyAndCommand) {
    shell::QueueLoop loop;
    shell::App app(loop);
    const Json no_args = Json::object();
    commands::Call call(app, "desktop_record_pack", no_args);
    auto state = call.state<Unregistered>("operational");
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().text,
              "state not managed for field `operational` on command `desktop_record_pack`. You "
              "must call `.manage()` before using this command");
}

TEST(Call, OptionalKindsTakeMissingAndNullAsNone) {
    shell::QueueLoop loop;
    shell::App app(loop);
    // Three ways to send nothing: no key, a null payload, and a key of another name, whose 5 must
    // not be taken for the payload. Each must succeed with no value, not be refused.
    for (const Json& args : {Json::object(), Json{{"payload", nullptr}}, Json{{"other", 5}}}) {
        commands::Call call(app, "desktop_x", args);
        EXPECT_EQ(call.optional_integer().value(), std::nullopt) << args;
        EXPECT_EQ(call.optional_string().value(), std::nullopt) << args;
        EXPECT_EQ(call.optional_value().value(), std::nullopt) << args;
    }
    // A required JSON value takes null as the value null, but refuses a missing key.
    const Json null_payload{{"payload", nullptr}};
    commands::Call with_null(app, "desktop_usb_export", null_payload);
    EXPECT_TRUE(with_null.value().value().is_null());
    const Json no_payload = Json::object();
    commands::Call without(app, "desktop_usb_export", no_payload);
    // The exchange tests expect this same text from a running station when desktop_usb_export is
    // called without a payload.
    EXPECT_EQ(without.value().error().text,
              "invalid args `payload` for command `desktop_usb_export`: command "
              "desktop_usb_export missing required key payload");
}

// Compared as dumped text, since comparing the objects would not show the order: `cancelled` comes
// before `message`, and `message` before `success`.
TEST(Call, ReplyObjectsKeepTheirKeysInByteOrder) {
    EXPECT_EQ(commands::error_reply("boom").dump(), R"({"message":"boom","success":false})");
    // The reply a page gets after closing a file dialog; the exchange tests see it inside `value`.
    EXPECT_EQ(commands::cancelled_reply().dump(),
              "{\"cancelled\":true,\"message\":\"Отменено\",\"success\":false}");
}

}  // namespace
