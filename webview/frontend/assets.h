#pragma once
// The web front end built into morvenkast_webview: every file of the Vite build (the page, its
// script modules and style sheets, the label fonts and the pictures) compiled into the program,
// looked up by URL path. Nothing is read from disk or fetched at run time.
//
// Target `webview_frontend_assets`. The tables are constant data: any thread may call
// find_asset at any time.

#include <optional>
#include <string_view>

namespace webview::frontend {

struct Asset {
    std::string_view bytes;         // the file's content, valid for the program's lifetime
    std::string_view content_type;  // for example "text/html; charset=utf-8", "font/ttf"
};

// The asset at a URL path such as "/index.html" or "/assets/index-abc.js" (no query, no
// fragment); "/" and "" name "/index.html". nullopt for any other path.
std::optional<Asset> find_asset(std::string_view path);

// Number of embedded files (for the shell's start-up log).
std::size_t asset_count();

}  // namespace webview::frontend
