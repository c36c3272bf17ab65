/*
 * Checks where the data folder is located and how JSON settings are written, read and merged with
 * defaults. Writing goes through a temporary file beside the target that then replaces it, so the
 * tests look at the final bytes and also count directory entries to find leftovers. Reading
 * separates three outcomes: an error, an absent file and a parsed value. The overlay takes such an
 * optional value, so an absent file simply yields the defaults.
 */
#include "core/persisted/json_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using json::Json;

// Counts direct entries only, hidden ones included, so a leftover temporary file with a leading
// dot raises the number.
int entries_in(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// The override comes first, then XDG_DATA_HOME, then HOME with .local/share added. Empty variables
// are passed over like missing ones: in the fourth row the empty XDG value leads on to HOME. An
// override is used as given, even when relative and without the application folder name.
TEST(ResolveDataDir, OverrideThenApplicationDataFolder) {
    struct Case {
        const char* data_dir;
        const char* xdg;
        const char* home;
        std::string expected;  // empty: an error
    } cases[] = {
        {"/srv/station", "/xdg", "/home/op", "/srv/station"},
        {"relative/dir", nullptr, nullptr, "relative/dir"},
        {"", "/xdg", "/home/op", "/xdg/morvenkast-desktop"},
        {nullptr, "", "/home/op", "/home/op/.local/share/morvenkast-desktop"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // These must be named locals so that all three settings are still in force when
        // resolve_data_dir runs.
        support::ScopedEnv data("MORVENKAST_DATA_DIR", c.data_dir);
        support::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        support::ScopedEnv home("HOME", c.home);
        auto state = persisted::resolve_data_dir();
        if (c.expected.empty()) {
            ASSERT_FALSE(state);
            EXPECT_TRUE(state.error().text.starts_with(
                "application data folder is not available; legacy Morvenkast data path is "
                "unknown: "))
                << state.error().text;
        } else {
            ASSERT_TRUE(state) << state.error().text;
            EXPECT_EQ(state->data_dir(), fs::path(c.expected));
            EXPECT_EQ(state->file("identity.json"), fs::path(c.expected) / "identity.json");
        }
    }
}

TEST(WriteJsonAtomic, WritesTheSettingsFormatByteForByte) {
    support::TempDir dir;
    // Neither parent folder exists yet, so the write has to create both.
    fs::path target = dir / "nested/folder/settings.json";
    Json value = Json::object();
    value["zeta"] = 1;  // inserted first, written last
    value["alpha"] = {{"width", 58.0}, {"ratio", 0.1}, {"neg", -3}, {"name", "Сыр \"A\""}};
    value["list"] = Json::array({1, true, nullptr, Json::object(), Json::array()});
    ASSERT_TRUE(persisted::write_json_atomic(target, value));
    // Keys come out sorted at both levels, non-ASCII text stays unescaped, 58.0 keeps its
    // fraction, empty containers stay on one line, and there is no newline at the end.
    EXPECT_EQ(support::read_text(target),
              "{\n"
              "  \"alpha\": {\n"
              "    \"name\": \"Сыр \\\"A\\\"\",\n"
              "    \"neg\": -3,\n"
              "    \"ratio\": 0.1,\n"
              "    \"width\": 58.0\n"
              "  },\n"
              "  \"list\": [\n"
              "    1,\n"
              "    true,\n"
              "    null,\n"
              "    {},\n"
              "    []\n"
              "  ],\n"
              "  \"zeta\": 1\n"
              "}");
    EXPECT_EQ(entries_in(target.parent_path()), 1);

    auto back = persisted::read_json_file(target);
    // Two checks are needed: the first for a read without error, the second for a file that was
    // present.
    ASSERT_TRUE(back && *back);
    EXPECT_EQ(**back, value);
    // The type is checked apart from the value, since a width of 58.0 must not come back as an
    // integer.
    EXPECT_TRUE((**back)["alpha"]["width"].is_number_float());
}

TEST(WriteJsonAtomic, FailuresLeaveTheTargetAndNoTemporaryFile) {
    support::TempDir dir;
    fs::path target = dir / "printer-config.json";
    support::write_text(target, "old");
    // The byte 0xFF never occurs in valid UTF-8, so this value fails while being turned into text,
    // before the target can be replaced.
    Json bad_text = {{"k", std::string("\xFF")}};
    auto s = persisted::write_json_atomic(target, bad_text);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().text.starts_with("failed to serialize " + target.string() + ": "))
        << s.error().text;

    fs::path folder_target = dir / "taken";
    fs::create_directories(folder_target / "inside");  // rename over a non-empty folder fails
    s = persisted::write_json_atomic(folder_target, Json::object());
    ASSERT_FALSE(s);
    EXPECT_TRUE(
        s.error().text.starts_with("failed to replace " + folder_target.string() + " atomically: "))
        << s.error().text;
    EXPECT_EQ(support::read_text(target), "old");
    // The two entries are printer-config.json and the folder "taken"; a third would be a temporary
    // file left behind by one of the failed writes.
    EXPECT_EQ(entries_in(dir.path()), 2);
}

// The temporary file shares the target's folder because a rename is atomic only within one file
// system. The process id keeps processes apart, and the changing part after it keeps two calls in
// one process apart.
TEST(TempFilePath, NamesProcessAndCounterBesideTheTarget) {
    fs::path a = persisted::temp_file_path("/data/printer-config.json");
    fs::path b = persisted::temp_file_path("/data/printer-config.json");
    std::string prefix = ".printer-config.json." + std::to_string(::getpid()) + ".";
    EXPECT_EQ(a.parent_path(), fs::path("/data"));
    EXPECT_TRUE(a.filename().string().starts_with(prefix)) << a;
    EXPECT_TRUE(a.filename().string().ends_with(".tmp")) << a;
    EXPECT_NE(a, b);
}

// A missing file, or one in a missing folder, is a success with an empty optional, which lets
// callers tell "not there yet" from "damaged".
TEST(ReadJsonFile, MissingIsAbsentAndBrokenContentIsAnError) {
    support::TempDir dir;
    auto missing = persisted::read_json_file(dir / "none.json");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
    auto in_missing_folder = persisted::read_json_file(dir / "no/such/folder.json");
    ASSERT_TRUE(in_missing_folder);
    EXPECT_FALSE(in_missing_folder->has_value());

    // Empty content, a leading byte order mark, a repeated key and an unclosed object all count as
    // parse errors. With the repeated key, neither value is silently chosen.
    for (std::string content : {std::string(), std::string("\xEF\xBB\xBF{}"),
                                std::string("{\"a\":1,\"a\":2}"), std::string("{")}) {
        support::write_text(dir / "bad.json", content);
        auto r = persisted::read_json_file(dir / "bad.json");
        ASSERT_FALSE(r) << content;
        EXPECT_TRUE(
            r.error().text.starts_with("failed to parse " + (dir / "bad.json").string() + ": "))
            << r.error().text;
    }
    // A folder exists but cannot be read as a file, so it reports a read error, neither absence
    // nor a parse error.
    auto folder = persisted::read_json_file(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_TRUE(folder.error().text.starts_with("failed to read ")) << folder.error().text;

    // An array is accepted at the top level, so callers that need an object must check for that
    // themselves.
    support::write_text(dir / "any.json", "[1, 2]");
    auto any = persisted::read_json_file(dir / "any.json");
    ASSERT_TRUE(any && *any);
    EXPECT_EQ(**any, Json::array({1, 2}));
}

// Stored top-level keys replace the default whole. A stored "a" of {"x": 1} therefore drops the
// default "y": 2, while the untouched "b" stays 1. A stored value that is not an object is
// ignored, and an unknown key is kept even when its value is null.
TEST(OverlayJsonObject, IsShallowAndKeepsUnknownKeys) {
    Json defaults = {{"a", {{"x", 0}, {"y", 2}}}, {"b", 1}};
    struct Case {
        std::optional<Json> stored;
        Json expected;
    } cases[] = {
        {std::nullopt, defaults},
        {Json::array({1}), defaults},
        {Json("text"), defaults},
        {Json{{"a", {{"x", 1}}}}, Json{{"a", {{"x", 1}}}, {"b", 1}}},
        {Json{{"c", nullptr}, {"b", "two"}},
         Json{{"a", {{"x", 0}, {"y", 2}}}, {"b", "two"}, {"c", nullptr}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(persisted::overlay_json_object(defaults, c.stored), c.expected)
            << (c.stored ? c.stored->dump() : "absent");
    }
}

}  // namespace
