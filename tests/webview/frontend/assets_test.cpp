/*
 * Asks find_asset for paths of the built page and checks the answer: a content type with the
 * embedded bytes, or an empty optional for a path it does not know. The page itself serves as the
 * list of scripts and styles to look up, and the built files on disk serve as the reference for
 * the bytes.
 */
#include "webview/frontend/assets.h"

#include "platform/fs/fs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using webview::frontend::find_asset;

TEST(FrontendAssets, ServesThePageAtRootAndIndex) {
    for (const char* path : {"", "/", "/index.html"}) {
        const auto page = find_asset(path);
        ASSERT_TRUE(page.has_value()) << path;
        EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
        EXPECT_NE(page->bytes.find("<div id=\"root\"></div>"), std::string_view::npos);
        EXPECT_NE(page->bytes.find("<title>Morvenkast</title>"), std::string_view::npos);
    }
}

TEST(FrontendAssets, EveryScriptAndStyleThePageNamesIsEmbedded) {
    const std::string_view page = find_asset("/index.html")->bytes;
    // Counted because a page in which the search finds nothing would otherwise pass with no asset
    // looked up.
    int referenced = 0;
    for (std::size_t at = page.find("./assets/"); at != std::string_view::npos;
         at = page.find("./assets/", at + 1)) {
        // The reference ends at the closing quote. From "./assets/a.js" the cut at + 1 drops the
        // dot, giving "/assets/a.js", the rooted form find_asset takes.
        const auto end = page.find('"', at);
        const std::string path(page.substr(at + 1, end - at - 1));
        const auto asset = find_asset(path);
        ASSERT_TRUE(asset.has_value()) << path;
        EXPECT_FALSE(asset->bytes.empty()) << path;
        ++referenced;
    }
    EXPECT_GE(referenced, 2);  // the entry module and the style sheet
}

TEST(FrontendAssets, ShipsTheLabelFontsAsTrueType) {
    for (const char* font :
         {"Inter-Regular", "Inter-Bold", "Roboto-Regular", "Roboto-Bold", "Montserrat-Regular",
          "Montserrat-Bold", "Ubuntu-Regular", "Ubuntu-Bold"}) {
        const auto asset = find_asset(std::string("/fonts/label-fonts/") + font + ".ttf");
        ASSERT_TRUE(asset.has_value()) << font;
        EXPECT_EQ(asset->content_type, "font/ttf");
        // The length of 4 given below is needed, since the tag begins with a zero byte, where a
        // plain C string would already end.
        ASSERT_GE(asset->bytes.size(), 4u);
        // TrueType files start with the version 1.0 tag.
        EXPECT_EQ(asset->bytes.substr(0, 4), std::string_view("\x00\x01\x00\x00", 4)) << font;
    }
}

TEST(FrontendAssets, KeepsEveryByteOfTheBuiltFiles) {
    for (const char* path :
         {"/fonts/label-fonts/Inter-Regular.ttf", "/fonts/label-fonts/Ubuntu-Bold.ttf",
          "/app-icon.svg", "/index.html"}) {
        const auto on_disk =
            platform::fs::read_file(std::string(MORVENKAST_FRONTEND_DIST_DIR) + path);
        ASSERT_TRUE(on_disk.has_value()) << path;
        const auto asset = find_asset(path);
        ASSERT_TRUE(asset.has_value()) << path;
        // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two whole files.
        EXPECT_TRUE(asset->bytes == std::string_view(*on_disk)) << path;
    }
    EXPECT_EQ(find_asset("/app-icon.svg")->content_type, "image/svg+xml");
}

// Lookup is exact: the leading slash and the letter case count, a folder is no asset, and ".." is
// not resolved to the page.
TEST(FrontendAssets, RefusesUnknownPaths) {
    for (const char* path :
         {"/missing.js", "index.html", "/assets", "/../index.html", "/INDEX.HTML"}) {
        EXPECT_FALSE(find_asset(path).has_value()) << path;
    }
}

}  // namespace
