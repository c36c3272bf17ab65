#include "platform/spooler/spooler.h"

#include "platform/fs/fs.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::spooler {

namespace stdfs = std::filesystem;

namespace {

std::unexpected<SpoolError> spool_fail(std::string step, std::string text) {
    return std::unexpected(SpoolError{std::move(step), std::move(text)});
}

SpoolResult<stdfs::path> spool_root(const char* step) {
    const char* dir = std::getenv(kSpoolDirEnv);
    if (!dir || !*dir)
        return spool_fail(step, std::string("no spool folder configured (") + kSpoolDirEnv + ")");
    return stdfs::path(dir);
}

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Installed {
    stdfs::path folder;
    PrinterAttributes attrs;
    bool fail_open = false, fail_write = false;
    long write_limit = -1;
};

SpoolResult<Installed> read_printer(const stdfs::path& folder, const char* step) {
    Installed p;
    p.folder = folder;
    p.attrs.name = folder.filename().string();
    auto text = platform::fs::read_file(folder / "printer.json");
    if (!text) return p;  // a bare folder is a printer with default attributes
    // The spool folder's own attribute file; a damaged one is reported, never guessed at.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return spool_fail(step, "printer attributes of " + p.attrs.name + " are unreadable");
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
    p.fail_open = get_bool("failOpen");
    p.fail_write = get_bool("failWrite");
    p.write_limit = get_int("writeLimit", -1L);
    return p;
}

SpoolResult<Installed> find_printer(const std::string& name, const char* step) {
    auto root = spool_root(step);
    if (!root) return std::unexpected(root.error());
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(*root, ec)) {
        if (!entry.is_directory(ec)) continue;
        if (lower(entry.path().filename().string()) != lower(name)) continue;
        auto p = read_printer(entry.path(), step);
        if (!p) return p;
        if (p->fail_open) return spool_fail(step, "The printer is not accessible.");
        return p;
    }
    return spool_fail(step, "The printer name is invalid.");
}

std::string safe_file_part(const std::string& name) {
    std::string out;
    for (unsigned char c : name) out.push_back(c < 0x20 || c == '/' || c == 0x7F ? '_' : c);
    if (out.size() > 200) out.resize(200);
    return out;
}

// Writes the bytes aside, then links them into place under the next free sequence number, so
// concurrent writers never share a name and readers never see half a document.
SpoolResult<void> publish(const stdfs::path& folder, const std::string& name,
                          const std::string& suffix, std::span<const std::uint8_t> bytes,
                          const char* step) {
    const stdfs::path tmp = platform::fs::temp_path_for(folder / ("document" + suffix));
    {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return spool_fail(step, platform::fs::errno_text(errno));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int err = errno;
                ::close(fd);
                ::unlink(tmp.c_str());
                return spool_fail(step, platform::fs::errno_text(err));
            }
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    std::error_code ec;
    unsigned long seq = 1;
    for (const auto& entry : stdfs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 6 && std::isdigit(static_cast<unsigned char>(file[0])))
            seq = std::max(seq, std::strtoul(file.substr(0, 6).c_str(), nullptr, 10) + 1);
    }
    for (;; ++seq) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%06lu ", seq);
        const stdfs::path target = folder / (prefix + safe_file_part(name) + suffix);
        if (::link(tmp.c_str(), target.c_str()) == 0) break;
        if (errno != EEXIST) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return spool_fail(step, platform::fs::errno_text(err));
        }
    }
    ::unlink(tmp.c_str());
    (void)platform::fs::sync_directory(folder);
    return {};
}

}  // namespace

SpoolResult<std::vector<PrinterInfo>> list_printers() {
    std::vector<PrinterInfo> out;
    // A machine without a spool folder is a machine with no printers installed: listing them
    // is not an error, so screens that show the list still work for network printers.
    const char* dir = std::getenv(kSpoolDirEnv);
    if (!dir || !*dir) return out;
    auto root = spool_root("EnumPrintersW");
    if (!root) return std::unexpected(root.error());
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(*root, ec)) {
        if (!entry.is_directory(ec)) continue;
        auto p = read_printer(entry.path(), "EnumPrintersW");
        if (p) out.push_back({p->attrs.name, p->attrs.is_default});
    }
    std::sort(out.begin(), out.end(),
              [](const PrinterInfo& a, const PrinterInfo& b) { return a.name < b.name; });
    return out;
}

SpoolResult<std::string> default_printer() {
    auto printers = list_printers();
    if (!printers) return spool_fail("GetDefaultPrinterW", printers.error().text);
    for (const auto& p : *printers)
        if (p.is_default) return p.name;
    return spool_fail("GetDefaultPrinterW", "The printer name is invalid.");
}

SpoolResult<PrinterAttributes> printer_attributes(const std::string& name) {
    auto p = find_printer(name, "OpenPrinterW");
    if (!p) return std::unexpected(p.error());
    return p->attrs;
}

SpoolResult<RawDocument> RawDocument::start(const std::string& printer, const std::string& name) {
    auto p = find_printer(printer, "OpenPrinterW");
    if (!p) return std::unexpected(p.error());
    return RawDocument(p->folder, name, p->attrs, p->fail_write, p->write_limit);
}

SpoolResult<std::size_t> RawDocument::write(std::span<const std::uint8_t> bytes) {
    if (fail_write_) return spool_fail("WritePrinter", "The device is not ready.");
    std::size_t take = bytes.size();
    if (write_limit_ >= 0) {
        const auto room = static_cast<std::size_t>(write_limit_) > data_.size()
                              ? static_cast<std::size_t>(write_limit_) - data_.size()
                              : 0;
        take = std::min(take, room);
    }
    data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    return take;
}

SpoolResult<void> RawDocument::end_document() {
    return publish(folder_, name_, ".raw", data_, "EndDocPrinter");
}

SpoolResult<void> print_driver_document(const std::string& printer, const std::string& name,
                                        const std::vector<PageImage>& pages) {
    auto p = find_printer(printer, "CreateDCW");
    if (!p) return std::unexpected(p.error());
    if (p->fail_write) return spool_fail("StretchDIBits", "The device is not ready.");
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["documentName"] = name;
    doc["pages"] = nlohmann::ordered_json::array();
    for (const auto& page : pages) {
        std::string b64(4 * ((page.rows.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                      page.rows.data(), static_cast<int>(page.rows.size()));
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
    const std::string text = doc.dump();
    return publish(p->folder, name, ".page.json",
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                   "EndDoc");
}

}  // namespace platform::spooler
