#pragma once
// A fresh temporary folder for one benchmark's database, removed with its contents after it.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

struct BenchDir {
    BenchDir() {
        namespace stdfs = std::filesystem;
        std::string pattern = (stdfs::temp_directory_path() / "morvenkast-bench-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? stdfs::path(pattern) : stdfs::path();
    }
    ~BenchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    std::filesystem::path path;
};

}  // namespace bench
