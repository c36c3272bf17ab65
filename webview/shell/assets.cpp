/*
 * Picks a content type from a path's ending, and builds a lookup that knows a single page and
 * types it through the same table.
 */
#include "webview/shell/assets.h"

#include <array>
#include <utility>

namespace shell {

std::string content_type_for(std::string_view path) {
    // The size must equal the number of rows: a spare element would hold an empty extension, which
    // every path ends with, so unknown files would get an empty type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".webp", "image/webp"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [ext, type] : kTypes) {
        // Case matters, so "/a.PNG" falls through; row order doesn't, as "/a.woff2" does not end
        // with ".woff".
        if (path.ends_with(ext)) return std::string(type);
    }
    return "application/octet-stream";
}

AssetLookup placeholder_assets() {
    return [](std::string_view path) -> std::optional<Asset> {
        if (path != "/index.html") return std::nullopt;
        return Asset{
            "<!doctype html>\n<html lang=\"ru\">\n<head><meta charset=\"utf-8\">"
            "<title>Morvenkast</title></head>\n<body><h1>Morvenkast</h1>"
            "<p>This build carries no web front end.</p>"
            "</body>\n</html>\n",
            content_type_for(path)};
    };
}

}  // namespace shell
