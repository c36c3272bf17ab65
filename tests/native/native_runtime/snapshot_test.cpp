/*
 * Exports the picture of a station window to a file and checks what lands on disk. A successful
 * export leaves an image of the window's size and no error file; a failed one leaves its reason as
 * plain text at the path that snapshot_error_path derives from the picture's path. Each export
 * test works in its own temporary folder, so a file found there comes from that test's calls.
 */
#include "native/native_runtime/frame/snapshot.h"

#include "tests/native/support/station_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <sstream>

namespace native_runtime {
namespace {

// Reads bytes unchanged, so the comparison with the expected reason is exact. A file that cannot
// be opened gives an empty string instead of throwing.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Snapshot, ErrorFileReplacesTheExtension) {
    struct Case {
        const char* path;
        const char* error_path;
    };
    // Only the last suffix counts as the extension: shot.tar.png keeps its .tar. A leading dot
    // starts a name, not an extension, so .shot gets the ending appended. A path that ends in a
    // slash or in .. names no file and comes back unchanged.
    for (const Case& c : {
             Case{"/out/ui.png", "/out/ui.error.txt"},
             Case{"/out/ui", "/out/ui.error.txt"},
             Case{"shot.tar.png", "shot.tar.error.txt"},
             Case{"/out/.shot", "/out/.shot.error.txt"},
             Case{"/out/shots/", "/out/shots/"},
             Case{"/out/..", "/out/.."},
         }) {
        EXPECT_EQ(snapshot_error_path(c.path), std::filesystem::path(c.error_path)) << c.path;
    }
}

TEST(Snapshot, WritesThePictureIntoMissingFolders) {
    support::TempDir dir;
    native_test::StationWindow station(1280, 720);
    const auto path = dir / "shots/deep/main.png";
    export_snapshot(path, &station.window());
    QImage image(QString::fromStdString(path.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1280);
    EXPECT_EQ(image.height(), 720);
    EXPECT_FALSE(std::filesystem::exists(dir / "shots/deep/main.error.txt"));
}

TEST(Snapshot, FailuresGoToTheErrorFileAndNothingElse) {
    support::TempDir dir;
    native_test::StationWindow station;
    export_snapshot(dir / "main.xyz", &station.window());
    EXPECT_FALSE(std::filesystem::exists(dir / "main.xyz"));
    EXPECT_EQ(read_file(dir / "main.error.txt"),
              "save Native snapshot " + (dir / "main.xyz").string() + ": unsupported image format");

    // GIF is a picture format, but one the image writer cannot produce: the reason names it.
    export_snapshot(dir / "anim.gif", &station.window());
    EXPECT_EQ(read_file(dir / "anim.error.txt"), "save Native snapshot " +
                                                     (dir / "anim.gif").string() +
                                                     ": the image writer cannot write GIF images");
    // An empty read means the picture is either absent or has no bytes; both pass here.
    EXPECT_EQ(read_file(dir / "anim.gif"), "");

    // A null QPointer stands for a window destroyed before the export ran.
    export_snapshot(dir / "closed.png", QPointer<QQuickWindow>());
    EXPECT_EQ(read_file(dir / "closed.error.txt"), "Native window closed before snapshot");
}

}  // namespace
}  // namespace native_runtime
