/*
 * Calls the start-up helpers directly, without running the station: reading the choice of user
 * interface from environment and arguments, finding and writing the runtime probe, and picking the
 * native executable with its arguments. Several of these read the environment themselves, so each
 * such test sets its variables through ScopedEnv before the call. Failures come back as error
 * values, whose text is compared because it reaches the user.
 */
#include "webview/lib/selection.h"
#include "tests/support/temp_dir.h"
#include "webview/lib/sidecar.h"

#include "core/common/text.h"

#include <gtest/gtest.h>

namespace {

using lib::RuntimeSelection;
using lib::SelectionSource;
using lib::UiRuntime;

// An argument beats the environment, and the environment beats the default; among arguments the
// last one wins. The source tells who chose the runtime, not the fallback, so --no-ui-fallback
// alone leaves it at default_value. Values are trimmed and compared without regard to case, as "
// WebView2 " shows, but flag names are exact, so --UI-RUNTIME=webview is ignored.
TEST(RuntimeSelection, EnvironmentAndArgumentsLaterWin) {
    struct Case {
        const char* runtime_env;
        const char* fallback_env;
        std::vector<std::string> args;
        RuntimeSelection expected;
        const char* error;  // expected error text, or nullptr
    };
    // A wrong environment value is an error even when an argument would override it: "electron"
    // with --webview-ui is refused. The same holds for "maybe" as the fallback setting.
    const Case cases[] = {
        {nullptr, nullptr, {}, {UiRuntime::native, true, SelectionSource::default_value}, nullptr},
        {"  WebView2 ",
         nullptr,
         {},
         {UiRuntime::webview, true, SelectionSource::environment},
         nullptr},
        {"native-ui", "off", {}, {UiRuntime::native, false, SelectionSource::environment}, nullptr},
        {"native",
         nullptr,
         {"--webview-ui"},
         {UiRuntime::webview, true, SelectionSource::command_line},
         nullptr},
        {nullptr,
         nullptr,
         {"--webview-ui", "--native-ui"},
         {UiRuntime::native, true, SelectionSource::command_line},
         nullptr},
        {nullptr,
         nullptr,
         {"--no-ui-fallback"},
         {UiRuntime::native, false, SelectionSource::default_value},
         nullptr},
        {nullptr,
         "no",
         {"--ui-fallback"},
         {UiRuntime::native, true, SelectionSource::default_value},
         nullptr},
        {nullptr,
         nullptr,
         {"--ui-runtime", " WEBVIEW ", "--x"},
         {UiRuntime::webview, true, SelectionSource::command_line},
         nullptr},
        {nullptr,
         nullptr,
         {"--ui-runtime=webview", "--ui-runtime=native"},
         {UiRuntime::native, true, SelectionSource::command_line},
         nullptr},
        {nullptr, nullptr, {"--runtime-probe=/tmp/x", "--UI-RUNTIME=webview"}, {}, nullptr},
        {nullptr, nullptr, {"--ui-runtime"}, {}, "--ui-runtime requires 'webview' or 'native'"},
        {nullptr,
         nullptr,
         {"--ui-runtime="},
         {},
         "unsupported UI runtime ''; expected 'webview' or 'native'"},
        {nullptr,
         nullptr,
         {"--ui-runtime=Chrome "},
         {},
         "unsupported UI runtime 'chrome'; expected 'webview' or 'native'"},
        {"electron",
         nullptr,
         {"--webview-ui"},
         {},
         "unsupported UI runtime 'electron'; expected 'webview' or 'native'"},
        {nullptr,
         "maybe",
         {"--webview-ui"},
         {},
         "MORVENKAST_UI_FALLBACK must be one of: 1, 0, true, false, yes, no, on, off"},
        // A value that is not valid text counts as not set.
        {"\xff\xfe",
         nullptr,
         {},
         {UiRuntime::native, true, SelectionSource::default_value},
         nullptr},
    };
    for (const auto& c : cases) {
        // parse_runtime_selection takes only the arguments, so the two settings must be in the
        // environment before it is called.
        support::ScopedEnv runtime("MORVENKAST_UI_RUNTIME", c.runtime_env);
        support::ScopedEnv fallback("MORVENKAST_UI_FALLBACK", c.fallback_env);
        auto got = lib::parse_runtime_selection(c.args);
        const std::string label = testing::PrintToString(c.args);
        // For a case with an error text the expected selection is not looked at, which is why
        // those rows leave it empty.
        if (c.error) {
            ASSERT_FALSE(got) << label;
            EXPECT_EQ(got.error().text, c.error) << label;
        } else {
            ASSERT_TRUE(got) << label << ": " << got.error().text;
            EXPECT_EQ(*got, c.expected) << label;
        }
    }
}

// Spaces and tabs around the word and its letter case do not matter.
TEST(RuntimeSelection, BooleanSettingWords) {
    for (const char* yes : {"1", "TRUE", " yes ", "On"})
        EXPECT_EQ(lib::parse_bool_setting("X", yes), true);
    for (const char* no : {"0", "false", "NO", "off\t"})
        EXPECT_EQ(lib::parse_bool_setting("X", no), false);
    // An empty value is an error, not "false". The first argument serves to name the setting in
    // the message.
    auto bad = lib::parse_bool_setting("FLAG", "");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text, "FLAG must be one of: 1, 0, true, false, yes, no, on, off");
}

TEST(RuntimeSelection, InvalidArgumentBytesBecomeReplacementCharacters) {
    // The stray byte 0xFF becomes U+FFFD, which is EF BF BD in UTF-8, and the letters around it
    // stay.
    EXPECT_EQ(common::utf8_lossy("a\xffz"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(common::utf8_lossy("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 does not allow. Each of its three
    // bytes is replaced separately, giving three replacement characters.
    EXPECT_EQ(common::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A blank argument is skipped, but the value that is taken keeps its spaces: " /a b.json" still
// starts with one. The environment counts only when no argument gives a path.
TEST(RuntimeProbe, PathFromFirstNonBlankArgumentThenEnvironment) {
    support::ScopedEnv env("MORVENKAST_RUNTIME_PROBE_PATH", "/env/probe.json");
    EXPECT_EQ(lib::runtime_probe_path({"--runtime-probe=  ", "--runtime-probe= /a b.json"}),
              std::filesystem::path(" /a b.json"));
    EXPECT_EQ(lib::runtime_probe_path({"--runtime-probe="}),
              std::filesystem::path("/env/probe.json"));
    // Set over the value above while that one is still in scope. An empty variable counts as no
    // path, and so does the flag without "=".
    support::ScopedEnv empty("MORVENKAST_RUNTIME_PROBE_PATH", "");
    EXPECT_EQ(lib::runtime_probe_path({"--runtime-probe"}), std::nullopt);
}

// Fixes the exact text, keys in alphabetical order, for whoever reads the file. The missing
// folders "nested/deeper" are created on the way. The last argument becomes
// nativeSidecarAvailable.
TEST(RuntimeProbe, FileIsPrettySortedWithoutFinalNewline) {
    support::TempDir dir;
    const auto path = dir / "nested/deeper/probe.json";
    ASSERT_TRUE(lib::write_runtime_probe(
        path, {UiRuntime::native, false, SelectionSource::default_value}, true));
    EXPECT_EQ(support::read_text(path),
              "{\n"
              "  \"fallbackEnabled\": false,\n"
              "  \"nativeCompiled\": false,\n"
              "  \"nativeSidecarAvailable\": true,\n"
              "  \"selectedRuntime\": \"native\",\n"
              "  \"selectionSource\": \"default\",\n"
              "  \"webviewCompiled\": true\n"
              "}");
    // Written to the same path again, so an existing probe file must not stop the call. The source
    // is spelled with a hyphen in the file.
    ASSERT_TRUE(lib::write_runtime_probe(
        path, {UiRuntime::webview, true, SelectionSource::command_line}, false));
    EXPECT_NE(support::read_text(path).find("\"selectionSource\": \"command-line\""),
              std::string::npos);
}

TEST(RuntimeProbe, UnwritableFolderIsReported) {
    support::TempDir dir;
    // A plain file in the place of the folder makes creating it fail, and the error must say which
    // step went wrong.
    support::write_text(dir / "file", "x");
    auto r = lib::write_runtime_probe(dir / "file/probe.json", {}, false);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().has_prefix("create runtime probe directory: ")) << r.error().text;
}

// The separate form --ui-runtime takes the word after it along; otherwise "native" would reach the
// child as a plain argument. The fallback flags and unknown arguments pass through in their order.
TEST(NativeSidecar, ArgumentsDropSelectorsAndProbeButKeepFallbackFlags) {
    EXPECT_EQ(
        lib::sidecar_arguments({"--ui-runtime", "native", "--scale=1", "--ui-runtime=x",
                                "--native-ui", "--webview-ui", "--runtime-probe=/p",
                                "--no-ui-fallback", "--ui-fallback", "plain"}),
        (std::vector<std::string>{"--scale=1", "--no-ui-fallback", "--ui-fallback", "plain"}));
}

TEST(NativeSidecar, ExplicitExecutableMustBeAFileAndNeverThisProgram) {
    support::TempDir dir;
    support::write_text(dir / "native", "#!/bin/sh\n");
    {
        support::ScopedEnv env("MORVENKAST_NATIVE_EXECUTABLE", (dir / "native").c_str());
        EXPECT_EQ(lib::find_native_sidecar(), dir / "native");
    }
    {
        // A folder exists at this path but cannot be run, so it counts as no native station.
        support::ScopedEnv env("MORVENKAST_NATIVE_EXECUTABLE", dir.path().c_str());
        EXPECT_EQ(lib::find_native_sidecar(), std::nullopt);
    }
    {
        // On Linux this link leads to the running program, here the test itself. Accepting it
        // would make the program start itself as its own native station.
        support::ScopedEnv env("MORVENKAST_NATIVE_EXECUTABLE", "/proc/self/exe");
        EXPECT_EQ(lib::find_native_sidecar(), std::nullopt);
    }
}

}  // namespace
