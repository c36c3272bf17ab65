#pragma once
// The pages and files the shell serves to its window. The station's front end is embedded
// into the program at build time and looked up by exact URL path ("/index.html",
// "/assets/<module>-<hash>.js"); the shell only asks an AssetLookup, so where the bytes come
// from is decided in one place by the program.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct Asset {
    std::string body;
    std::string content_type;
};

// Answers the asset for a URL path ("/" is asked as "/index.html"), or nothing.
using AssetLookup = std::function<std::optional<Asset>(std::string_view path)>;

// The content type by file extension, "application/octet-stream" when unknown.
std::string content_type_for(std::string_view path);

// A single page telling the operator that this program carries no front end: used until the
// front end is embedded, and by tests that need a page but not the station's screens.
AssetLookup placeholder_assets();

}  // namespace shell
