#include "native/native_update/file_helpers.h"
#include "core/common/text.h"

#include "platform/fs/fs.h"

#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace native_update {
namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string os_error_text(int err) {
    return platform::fs::errno_text(err) + " (os error " + std::to_string(err) + ")";
}

stdfs::path temporary_path_for(const stdfs::path& path) {
    stdfs::path tmp = path;
    tmp.replace_extension("tmp");
    return tmp;
}

common::Status atomic_publish(const stdfs::path& source, const stdfs::path& target) {
    stdfs::path name = target.filename();
    if (name.empty() || name == "." || name == ".." || !common::is_valid_utf8(name.native())) {
        return common::fail("invalid target name");
    }
    stdfs::path staging = target.parent_path() / (name.native() + std::string(kStagingSuffix));
    if (auto copied = platform::fs::copy_file_durable(source, staging); !copied) {
        return common::fail(copied.error().text);
    }
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        return common::fail("atomically publish update file", os_error_text(errno));
    }
    // The rename is only durable once the folder entry itself is on the disk.
    if (auto synced = platform::fs::sync_directory(target.parent_path()); !synced) {
        return common::fail("atomically publish update file", synced.error());
    }
    return common::ok();
}

common::Status copy_dir(const stdfs::path& source, const stdfs::path& target) {
    std::error_code ec;
    stdfs::create_directories(target, ec);
    if (ec) return common::fail(ec.message());
    stdfs::directory_iterator it(source, ec);
    if (ec) return common::fail(ec.message());
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        const auto& entry = *it;
        stdfs::path to = target / entry.path().filename();
        bool folder = entry.is_directory(ec) && !entry.is_symlink(ec);
        if (folder) {
            if (auto copied = copy_dir(entry.path(), to); !copied) return copied;
        } else if (auto copied = platform::fs::copy_file_durable(entry.path(), to); !copied) {
            return common::fail(copied.error().text);
        }
    }
    if (ec) return common::fail(ec.message());
    return common::ok();
}

std::vector<PathComponent> split_path(std::string_view text) {
    using Kind = PathComponent::Kind;
    std::vector<PathComponent> out;
    std::size_t i = 0;
    if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
        out.push_back({Kind::prefix, std::string(text.substr(0, 2))});
        i = 2;
    } else if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
        // Network or verbatim prefix: the two leading separators and the next two names.
        std::size_t end = 2;
        for (int part = 0; part < 2 && end < text.size(); ++part) {
            while (end < text.size() && !is_separator(text[end])) ++end;
            if (part == 0 && end < text.size()) ++end;
        }
        out.push_back({Kind::prefix, std::string(text.substr(0, end))});
        i = end;
    }
    if (i < text.size() && is_separator(text[i])) {
        out.push_back({Kind::root, std::string(1, text[i])});
        ++i;
    }
    while (i < text.size()) {
        std::size_t start = i;
        while (i < text.size() && !is_separator(text[i])) ++i;
        std::string_view piece = text.substr(start, i - start);
        if (i < text.size()) ++i;
        if (piece.empty()) continue;
        if (piece == ".") {
            if (out.empty()) out.push_back({Kind::current, "."});
        } else if (piece == "..") {
            out.push_back({Kind::parent, ".."});
        } else {
            out.push_back({Kind::normal, std::string(piece)});
        }
    }
    return out;
}

stdfs::path join_relative(const stdfs::path& base, std::string_view relative) {
    stdfs::path out = base;
    for (const auto& part : split_path(relative)) {
        if (part.kind == PathComponent::Kind::normal || part.kind == PathComponent::Kind::parent) {
            out /= part.text;
        }
    }
    return out;
}

common::Result<std::string> single_file_name(std::string_view text) {
    auto parts = split_path(text);
    if (parts.size() != 1 || parts[0].kind != PathComponent::Kind::normal) {
        return common::fail("expected a single file name");
    }
    return std::string(text);
}

common::Status validate_rollback_path(std::string_view text) {
    auto parts = split_path(text);
    for (const auto& part : parts) {
        if (part.kind != PathComponent::Kind::normal) {
            return common::fail("unsafe rollback path: " + std::string(text));
        }
    }
    if (parts.empty() || parts.size() > kMaxRelativePathComponents) {
        return common::fail("invalid rollback path: " + std::string(text));
    }
    return common::ok();
}

common::Result<stdfs::path> maintenance_executable(const stdfs::path& install_root) {
    std::error_code ec;
    if (const char* env = std::getenv(std::string(kMaintenanceExecutableEnv).c_str())) {
        stdfs::path candidate(env);
        if (stdfs::is_regular_file(candidate, ec)) return candidate;
    }
    stdfs::path beside = install_root / kMaintenanceFileName;
    if (stdfs::is_regular_file(beside, ec)) return beside;
    return common::fail("morvenkast-maintenance helper is missing");
}

std::string now_unix_text() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return seconds < 0 ? "0" : std::to_string(seconds);
}

bool is_absolute_path(const stdfs::path& path) {
    return !path.empty() && path.native().front() == '/';
}

common::Result<stdfs::path> canonical_path(const stdfs::path& path, std::string_view context) {
    std::error_code ec;
    auto resolved = stdfs::canonical(path, ec);
    if (ec) return common::fail(context, ec.message());
    return resolved;
}

bool path_is_within(const stdfs::path& inner, const stdfs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace native_update
