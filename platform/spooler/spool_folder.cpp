/*
 * Keeps printers and their finished documents in a directory tree in place of a print scheduler.
 * The listing and lookup functions scan the root and build each printer record through
 * read_printer; publish then stores a document in the folder a lookup returned, and
 * page_document_json supplies the text for driver documents. Nothing is cached, so each call sees
 * the disk as it is at that moment. Writers coordinate through the file system alone: an exclusive
 * create guards the temporary file and a hard link claims the final name.
 */
#include "platform/spooler/spool_folder.h"

#include "platform/fs/fs.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::spooler::folder {

namespace stdfs = std::filesystem;

namespace {

// Leaves `uncertain` false and `owed_cancel` empty, so a folder failure reads as definite, with no
// job left to cancel.
std::unexpected<SpoolError> folder_fail(std::string step, std::string text) {
    return std::unexpected(SpoolError{std::move(step), std::move(text)});
}

// Folds A to Z only, whatever the locale. Other bytes pass through, so names that differ in the
// case of a non-ASCII letter do not match.
std::string folder_lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

SpoolResult<Installed> read_printer(const stdfs::path& folder, const char* step) {
    Installed p;
    p.folder = folder;
    p.attrs.name = folder.filename().string();
    auto text = platform::fs::read_file(folder / "printer.json");
    if (!text) return p;  // a bare folder is a printer with default attributes
    // The spool folder's own attribute file; a damaged one is reported, never guessed at.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return folder_fail(step, "printer attributes of " + p.attrs.name + " are unreadable");
    // The fallback's type also sets the result type, hence the explicit std::uint32_t and long
    // below. A missing key, a fraction or a quoted number such as "203" gives the fallback.
    auto get_int = [&](const char* key, auto fallback) {
        auto it = j.find(key);
        return it != j.end() && it->is_number_integer() ? it->template get<decltype(fallback)>()
                                                        : fallback;
    };
    auto get_bool = [&](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_boolean() && it->template get<bool>();
    };
    p.attrs.is_default = get_bool("default");
    p.attrs.status = get_int("status", std::uint32_t{0});
    p.attrs.dpi_x = get_int("dpiX", 203);
    p.attrs.dpi_y = get_int("dpiY", 203);
    p.attrs.horz_res = get_int("horzRes", 832);
    p.attrs.vert_res = get_int("vertRes", 1218);
    // The sheet equals the printable area and the offsets stay 0, so with the defaults both are
    // 832 by 1218 dots.
    p.attrs.page_width = p.attrs.horz_res;
    p.attrs.page_height = p.attrs.vert_res;
    p.fail_open = get_bool("failOpen");
    p.fail_write = get_bool("failWrite");
    // -1 means no limit, whereas 0 makes the printer take no bytes at all; RawDocument::write
    // applies it.
    p.write_limit = get_int("writeLimit", -1L);
    return p;
}

// Turns a document name into one path component: "a/b" becomes "a_b". The 200-byte cut leaves room
// for the sequence prefix and suffix within the usual 255-byte limit on file names.
std::string safe_file_part(const std::string& name) {
    std::string out;
    for (unsigned char c : name) out.push_back(c < 0x20 || c == '/' || c == 0x7F ? '_' : c);
    if (out.size() > 200) out.resize(200);
    return out;
}

}  // namespace

std::optional<stdfs::path> configured_root() {
    const char* dir = std::getenv(kSpoolDirEnv);
    if (!dir || !*dir) return std::nullopt;
    return stdfs::path(dir);
}

// A root that cannot be opened gives an empty list, and a printer whose attribute file does not
// parse is left out, so one bad folder does not hide the others.
std::vector<PrinterInfo> list(const stdfs::path& root) {
    std::vector<PrinterInfo> out;
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(root, ec)) {
        if (!entry.is_directory(ec)) continue;
        auto p = read_printer(entry.path(), "EnumPrintersW");
        if (p) out.push_back({p->attrs.name, p->attrs.is_default});
    }
    // Directory order is unspecified. Sorting also settles which printer default_printer picks
    // when several are flagged as default.
    std::sort(out.begin(), out.end(),
              [](const PrinterInfo& a, const PrinterInfo& b) { return a.name < b.name; });
    return out;
}

// Unlike list, this reports a damaged attribute file to the caller. The simulated open fault is
// raised here, so raw documents, driver documents and attribute queries all meet it.
SpoolResult<Installed> find(const stdfs::path& root, const std::string& name, const char* step) {
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(root, ec)) {
        if (!entry.is_directory(ec)) continue;
        if (folder_lower(entry.path().filename().string()) != folder_lower(name)) continue;
        auto p = read_printer(entry.path(), step);
        if (!p) return p;
        if (p->fail_open) return folder_fail(step, "The printer is not accessible.");
        return p;
    }
    return folder_fail(step, "The printer name is invalid.");
}

// Concurrent writers never share a name and readers never see half a document.
SpoolResult<void> publish(const stdfs::path& folder, const std::string& name,
                          const std::string& suffix, std::span<const std::uint8_t> bytes,
                          const char* step) {
    // The temporary file must be on the same file system as the folder, because link cannot cross
    // from one to another.
    const stdfs::path tmp = platform::fs::temp_path_for(folder / ("document" + suffix));
    {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return folder_fail(step, platform::fs::errno_text(errno));
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A write may take only part of the bytes, so the loop resumes at `done`. Zero counts
            // as failure, since bytes are still left and retrying might never end.
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Saved first, because close and unlink may overwrite errno.
                const int err = errno;
                ::close(fd);
                ::unlink(tmp.c_str());
                return folder_fail(step, platform::fs::errno_text(err));
            }
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    std::error_code ec;
    // Only a starting guess: one past the highest number seen. "000007 label.raw" gives 7 + 1 = 8;
    // an empty folder starts at 1.
    unsigned long seq = 1;
    for (const auto& entry : stdfs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 6 && std::isdigit(static_cast<unsigned char>(file[0])))
            seq = std::max(seq, std::strtoul(file.substr(0, 6).c_str(), nullptr, 10) + 1);
    }
    // The link is the real claim on the name: it fails with EEXIST and never replaces a file. If
    // another writer took the same name at 8 after the scan, this one moves on to 9.
    for (;; ++seq) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%06lu ", seq);
        const stdfs::path target = folder / (prefix + safe_file_part(name) + suffix);
        if (::link(tmp.c_str(), target.c_str()) == 0) break;
        if (errno != EEXIST) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return folder_fail(step, platform::fs::errno_text(err));
        }
    }
    ::unlink(tmp.c_str());
    // The document is complete and in place; a failed folder sync only weakens it against a
    // power cut, which must not turn a printed label into a reported failure.
    (void)platform::fs::sync_directory(folder);
    return {};
}

std::string page_document_json(const std::string& name, const std::vector<PageImage>& pages) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["documentName"] = name;
    doc["pages"] = nlohmann::ordered_json::array();
    for (const auto& page : pages) {
        // Base64 needs four characters for every three bytes begun, plus the NUL that
        // EVP_EncodeBlock appends. Four bytes of rows reserve 4 * 2 + 1 = 9.
        std::string b64(4 * ((page.rows.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                      page.rows.data(), static_cast<int>(page.rows.size()));
        // Drops that NUL, as the returned length does not count it; empty rows end up as an empty
        // string.
        b64.resize(static_cast<std::size_t>(n));
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["width"] = page.width;
        j["height"] = page.height;
        j["x"] = page.x;
        j["y"] = page.y;
        j["drawWidth"] = page.draw_width;
        j["drawHeight"] = page.draw_height;
        j["rows"] = std::move(b64);
        doc["pages"].push_back(std::move(j));
    }
    return doc.dump();
}

}  // namespace platform::spooler::folder
