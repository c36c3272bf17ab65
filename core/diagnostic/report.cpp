#include "core/diagnostic/report.h"

#include "core/transfer/exchange_file.h"
#include "core/transfer/texts.h"

#include <openssl/sha.h>
#include <zip.h>

#include <ctime>
#include <memory>

namespace diagnostic {
namespace {

constexpr std::string_view kReportEntry = "diagnostic-report.json";
constexpr std::string_view kManifestEntry = "manifest.json";
// DOS date and time of 1980-01-01 00:00:00: day 1, month 1, year 0; time 0.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint32_t kRegularFileMode = 0100644;

std::string zip_error_text(zip_t* archive) {
    return zip_strerror(archive);
}

// libzip owns the archive's buffer source; the archive is written into it on close.
class MemoryArchive {
  public:
    common::Status open() {
        zip_error_t error;
        zip_error_init(&error);
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (source_ == nullptr) {
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            return common::fail(text);
        }
        zip_source_keep(source_);
        archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) {
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            return common::fail(text);
        }
        zip_error_fini(&error);
        return common::ok();
    }

    ~MemoryArchive() {
        if (archive_ != nullptr) zip_discard(archive_);
        if (source_ != nullptr) zip_source_free(source_);
    }

    common::Result<zip_int64_t> start_entry(std::string_view name, std::string_view bytes) {
        zip_source_t* data = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
        if (data == nullptr) return common::fail(zip_error_text(archive_));
        zip_int64_t index = zip_file_add(archive_, std::string(name).c_str(), data,
                                         ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            return common::fail(zip_error_text(archive_));
        }
        return index;
    }

    common::Status describe_entry(zip_int64_t index) {
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive_, i, ZIP_CM_STORE, 0) != 0 ||
            zip_file_set_dostime(archive_, i, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX,
                                             kRegularFileMode << 16) != 0) {
            return common::fail(zip_error_text(archive_));
        }
        return common::ok();
    }

    common::Result<std::string> finish() {
        if (zip_close(archive_) != 0) return common::fail(zip_error_text(archive_));
        archive_ = nullptr;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(source_, &st) != 0 || zip_source_open(source_) != 0) {
            return common::fail(zip_error_strerror(zip_source_error(source_)));
        }
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_int64_t n = zip_source_read(source_, bytes.data(), bytes.size());
        zip_source_close(source_);
        if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
            return common::fail(zip_error_strerror(zip_source_error(source_)));
        }
        return bytes;
    }

  private:
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
};

common::Result<std::string> build_zip(const std::string& report, const std::string& sha) {
    MemoryArchive archive;
    if (auto s = archive.open(); !s) {
        return common::fail("failed to start diagnostic ZIP report entry", s.error());
    }
    auto report_index = archive.start_entry(kReportEntry, report);
    if (!report_index)
        return common::fail("failed to start diagnostic ZIP report entry", report_index.error());
    if (auto s = archive.describe_entry(*report_index); !s) {
        return common::fail("failed to write diagnostic ZIP report entry", s.error());
    }
    std::string manifest;
    try {
        json::Json m = {{"reportBytes", report.size()},
                        {"reportFile", kReportEntry},
                        {"reportSha256", sha},
                        {"schemaVersion", 1}};
        manifest = m.dump(2);
    } catch (const json::Json::exception& e) {
        return common::fail("failed to serialize diagnostic ZIP manifest", e.what());
    }
    auto manifest_index = archive.start_entry(kManifestEntry, manifest);
    if (!manifest_index) {
        return common::fail("failed to start diagnostic ZIP manifest entry",
                            manifest_index.error());
    }
    if (auto s = archive.describe_entry(*manifest_index); !s) {
        return common::fail("failed to write diagnostic ZIP manifest entry", s.error());
    }
    // zip_close reads the entries' buffers, so `manifest` must still be alive here.
    auto bytes = archive.finish();
    if (!bytes) return common::fail("failed to finalize diagnostic ZIP", bytes.error());
    return bytes;
}

}  // namespace

std::string sha256_hex_upper(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : digest) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

common::Result<SavedReport> build_diagnostic_report(const std::filesystem::path& path,
                                                    const json::Json& report,
                                                    const std::function<bool()>& stopping) {
    if (!report.is_object()) return common::fail("diagnostic report must be an object");
    auto version = report.find("schemaVersion");
    if (version == report.end() || !version->is_number_integer() || *version != 1) {
        return common::fail("diagnostic report schemaVersion must be 1");
    }
    auto kind = report.find("kind");
    if (kind == report.end() || *kind != "morvenkast-printer-diagnostic") {
        return common::fail("diagnostic report kind is invalid");
    }
    std::string report_bytes;
    try {
        report_bytes = report.dump(2);
    } catch (const json::Json::exception& e) {
        return common::fail("failed to serialize diagnostic report", e.what());
    }
    if (report_bytes.size() > kMaxReportBytes) {
        return common::fail("diagnostic report exceeds " + std::to_string(kMaxReportBytes) +
                            " bytes");
    }
    const std::string report_sha = sha256_hex_upper(report_bytes);

    const std::string format = transfer::lower_extension(path);
    std::string content;
    if (format == "zip") {
        auto zipped = build_zip(report_bytes, report_sha);
        if (!zipped) return std::unexpected(zipped.error());
        content = std::move(*zipped);
    } else if (format == "json") {
        content = report_bytes;
    } else {
        return common::fail("diagnostic export path must end with .json or .zip");
    }
    if (content.size() > kMaxBundleBytes) {
        return common::fail("diagnostic bundle exceeds " + std::to_string(kMaxBundleBytes) +
                            " bytes");
    }
    if (auto written = transfer::write_exchange_file(path, content, stopping); !written) {
        return std::unexpected(written.error());
    }
    return SavedReport{path, format, content.size(), sha256_hex_upper(content), report_sha};
}

}  // namespace diagnostic
