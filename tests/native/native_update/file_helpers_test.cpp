/*
 * Checks the file helpers the updater builds on: name and path validation, publishing a file
 * through a staging copy, copying a tree, finding the maintenance helper, and making ids and
 * timestamps. The two validators are driven by tables that treat backslashes and drive letters as
 * special on this platform too. The publishing tests look at the target, the source and the
 * staging file after success and after failure.
 */
#include "native/native_update/file_helpers.h"
#include "core/common/uuid.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace native_update {
namespace {

namespace stdfs = std::filesystem;

// Separators of both kinds are refused inside a name, but one trailing backslash is tolerated.
TEST(SingleFileName, AcceptsOnlyOnePlainName) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"run.exe", true},
                 {"package.mkupdate", true},
                 {"run.exe\\", true},
                 {"tools\\run.exe", false},
                 {"tools/run.exe", false},
                 {"..", false},
                 {".", false},
                 {"C:run.exe", false},
                 {"\\run.exe", false},
                 {"/run", false},
                 {"", false},
                 {"\\\\server\\share", false}};
    for (const auto& c : cases) {
        auto r = single_file_name(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text;
        if (r) {
            // The text comes back unchanged, so "run.exe\" keeps its backslash and the caller must
            // expect it.
            EXPECT_EQ(*r, c.text);
        } else {
            EXPECT_EQ(r.error().text, "expected a single file name");
        }
    }
}

// Two errors are told apart. "invalid" means a wrong number of parts: none, or more than eight, so
// a path ending at "h" passes and one ending at "i" is the ninth part and fails. "unsafe" means a
// part that is not a plain name, such as "..", "." or a drive, or a path that starts at the root.
TEST(RollbackPathCheck, AcceptsOneToEightPlainNames) {
    struct Case {
        const char* text;
        const char* error;  // nullptr: accepted
    } cases[] = {{"bin\\app.dll", nullptr},
                 {"a/b/c/d/e/f/g/h", nullptr},
                 {"a/b/c/d/e/f/g/h/i", "invalid rollback path: a/b/c/d/e/f/g/h/i"},
                 {"..\\app.dll", "unsafe rollback path: ..\\app.dll"},
                 {".\\app.dll", "unsafe rollback path: .\\app.dll"},
                 {"C:\\app.dll", "unsafe rollback path: C:\\app.dll"},
                 {"/etc/passwd", "unsafe rollback path: /etc/passwd"},
                 {"bin/../../x", "unsafe rollback path: bin/../../x"},
                 {"", "invalid rollback path: "}};
    for (const auto& c : cases) {
        auto r = validate_rollback_path(c.text);
        if (!c.error) {
            EXPECT_TRUE(r) << c.text;
        } else {
            ASSERT_FALSE(r) << c.text;
            // The error repeats the path as it was given, with its backslashes not converted.
            EXPECT_EQ(r.error().text, c.error);
        }
    }
}

TEST(AtomicPublish, ReplacesTargetThroughStagingFileAndKeepsSourceAndMode) {
    support::TempDir dir;
    support::write_text(dir / "src", "new content");
    ::chmod((dir / "src").c_str(), 0755);
    support::write_text(dir / "out" / "target", "old");
    ASSERT_TRUE(atomic_publish(dir / "src", dir / "out" / "target"));
    EXPECT_EQ(support::read_text(dir / "out" / "target"), "new content");
    EXPECT_EQ(support::read_text(dir / "src"), "new content");
    // The staging file sits beside the target, and the final move uses it up.
    EXPECT_FALSE(stdfs::exists(dir / "out" / "target.update-new"));
    struct stat st {};
    ::stat((dir / "out" / "target").c_str(), &st);
    // The mask drops the file type bits. The source was set to 0755, and a published program that
    // lost its execute bits could not be started.
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // A folder that does not exist yet is created by the copy.
    ASSERT_TRUE(atomic_publish(dir / "src", dir / "new" / "deep" / "file"));
    EXPECT_EQ(support::read_text(dir / "new" / "deep" / "file"), "new content");
}

TEST(AtomicPublish, RefusesUnusableTargetsAndMissingSources) {
    support::TempDir dir;
    support::write_text(dir / "src", "x");
    // The path ends in "..", which names a folder and leaves no file name to publish under.
    auto dots = atomic_publish(dir / "src", dir / "a" / "..");
    ASSERT_FALSE(dots);
    EXPECT_EQ(dots.error().text, "invalid target name");
    support::write_text(dir / "target", "kept");
    // The copy fails before the target is touched, so the old content survives.
    auto missing = atomic_publish(dir / "absent", dir / "target");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "No such file or directory");
    EXPECT_EQ(support::read_text(dir / "target"), "kept");
    // A folder in the way of the final move: the staging file stays, the error says why.
    stdfs::create_directories(dir / "busy" / "inner");
    // The copy to busy.update-new succeeds, then the move fails because a file cannot replace a
    // folder.
    auto blocked = atomic_publish(dir / "src", dir / "busy");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().text.starts_with("atomically publish update file: "))
        << blocked.error().text;
    EXPECT_TRUE(stdfs::exists(dir / "busy.update-new"));
}

TEST(CopyDir, CopiesNestedTree) {
    support::TempDir dir;
    support::write_text(dir / "src" / "a" / "b" / "c.txt", "c");
    support::write_text(dir / "src" / "top.txt", "t");
    // "dst" does not exist beforehand; the copy has to create it and the folders below it.
    ASSERT_TRUE(copy_dir(dir / "src", dir / "dst"));
    EXPECT_EQ(support::read_text(dir / "dst" / "a" / "b" / "c.txt"), "c");
    EXPECT_EQ(support::read_text(dir / "dst" / "top.txt"), "t");
}

TEST(MaintenanceExecutable, PrefersVariableThenFileBesideStation) {
    support::TempDir dir;
    // A variable that names an absent file is not an error in itself: the search goes on to the
    // file beside the station, which is missing here as well.
    support::ScopedEnv env("MORVENKAST_MAINTENANCE_EXECUTABLE", (dir / "missing").c_str());
    auto none = maintenance_executable(dir.path());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text, "morvenkast-maintenance helper is missing");
    support::write_text(dir / "morvenkast-maintenance", "");
    EXPECT_EQ(*maintenance_executable(dir.path()), dir / "morvenkast-maintenance");
    support::write_text(dir / "elsewhere", "");
    support::ScopedEnv set("MORVENKAST_MAINTENANCE_EXECUTABLE", (dir / "elsewhere").c_str());
    // Both candidates exist now, so this shows that the variable wins.
    EXPECT_EQ(*maintenance_executable(dir.path()), dir / "elsewhere");
}

TEST(UpdateIds, AreVersionFourUuidsAndTimeIsDigits) {
    auto a = common::new_uuid_v4();
    auto b = common::new_uuid_v4();
    // Both ids are checked before either is dereferenced below.
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    ASSERT_EQ(a->size(), 36u);
    // In the 8-4-4-4-12 layout the third group starts at index 8+1+4+1 = 14, and its first digit
    // is the version.
    EXPECT_EQ((*a)[14], '4');
    // The fourth group starts at index 19. Its first digit carries the variant bits 10xx, which
    // leaves 8, 9, a or b, in lower case here.
    EXPECT_NE(std::string("89ab").find((*a)[19]), std::string::npos);
    std::string now = now_unix_text();
    EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(now.front(), '0');
}

}  // namespace
}  // namespace native_update
