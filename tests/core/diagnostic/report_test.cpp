/*
 * Exports a small diagnostic report to a temporary directory and reads the result back from disk.
 * The ending of the target path selects the form: a zip holding the report and a manifest, or the
 * bare JSON. Sizes and hashes in the reply are compared with the bytes actually written, and the
 * manifest with the report entry beside it. The remaining tests cover refusals, which must leave
 * no file behind, and the exact size limit.
 */
#include "core/diagnostic/report.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <vector>

namespace {

namespace stdfs = std::filesystem;

// Builds the smallest report the export accepts. The pad text lets a test grow the serialized size
// byte by byte without touching the checked keys.
json::Json report(std::string pad = "") {
    return {{"kind", "morvenkast-printer-diagnostic"},
            {"schemaVersion", 1},
            {"printers", {{{"id", "pack"}, {"reachable", false}}}},
            {"pad", pad}};
}

struct Entry {
    std::string name;
    std::string content;
    zip_uint16_t method;
    zip_uint32_t attributes;
};

// Reads every entry with libzip itself, so the archive is judged by an independent reader. A
// failed open records a test failure and returns an empty list, which the caller's check on the
// entry count then stops at.
std::vector<Entry> read_zip(const stdfs::path& path) {
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &err);
    EXPECT_NE(archive, nullptr) << err;
    std::vector<Entry> out;
    if (archive == nullptr) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        // The buffer is sized from the entry's uncompressed size, so one read can take the whole
        // content.
        std::string content(st.size, '\0');
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, content.data(), st.size);
        zip_fclose(f);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system,
                                         &attributes);
        // The name is copied into a std::string here because st.name points to memory that libzip
        // owns and frees with the archive.
        out.push_back({st.name, content, st.comp_method, attributes});
    }
    // Closes the archive without writing anything back, which is enough after a read-only pass.
    zip_discard(archive);
    return out;
}

TEST(DiagnosticExport, ZipCarriesTheReportAndAManifestThatMatchesIt) {
    support::TempDir dir;
    // The ending is matched without regard to case, so ".ZIP" still yields a zip.
    stdfs::path target = dir / "exports/diag.ZIP";
    auto reply = diagnostic::build_diagnostic_report(target, report());
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->format, "zip");
    std::string file = support::read_text(target);
    EXPECT_EQ(reply->bytes, file.size());
    // This hash covers the whole archive file, while report_sha256 below covers only the report
    // entry inside it.
    EXPECT_EQ(reply->sha256, diagnostic::sha256_hex_upper(file));

    auto entries = read_zip(target);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "diagnostic-report.json");
    EXPECT_EQ(entries[1].name, "manifest.json");
    // Entry order matters too: the report comes first and the manifest second.
    EXPECT_EQ(entries[0].content, report().dump(2));
    for (const Entry& e : entries) {
        EXPECT_EQ(e.method, ZIP_CM_STORE);
        // The upper 16 bits of the attributes hold the Unix mode: 0100644 is a regular file,
        // writable by its owner and readable by all.
        EXPECT_EQ(e.attributes >> 16, 0100644u);
    }
    json::Json manifest = json::Json::parse(entries[1].content);
    EXPECT_EQ(manifest["reportFile"], "diagnostic-report.json");
    EXPECT_EQ(manifest["reportBytes"], entries[0].content.size());
    EXPECT_EQ(manifest["reportSha256"], diagnostic::sha256_hex_upper(entries[0].content));
    EXPECT_EQ(manifest["reportSha256"], reply->report_sha256);
    EXPECT_EQ(manifest["schemaVersion"], 1);
}

TEST(DiagnosticExport, JsonIsTheReportItselfAndReplacesAnEarlierFile) {
    support::TempDir dir;
    support::write_text(dir / "diag.json", "old");
    auto reply = diagnostic::build_diagnostic_report(dir / "diag.json", report());
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->format, "json");
    EXPECT_EQ(support::read_text(dir / "diag.json"), report().dump(2));
    // In the JSON form the file is the report, so both hashes cover the same bytes.
    EXPECT_EQ(reply->sha256, reply->report_sha256);
    EXPECT_EQ(reply->bytes, report().dump(2).size());
}

TEST(DiagnosticExport, RefusesBadReportsAndPathsWithoutWriting) {
    support::TempDir dir;
    json::Json float_version = report();
    // 1.0 equals 1 as a number but is stored as floating point, so the check has to look at the
    // type as well as the value.
    float_version["schemaVersion"] = 1.0;
    json::Json text_version = report();
    text_version["schemaVersion"] = "1";
    json::Json upper_kind = report();
    upper_kind["kind"] = "MORVENKAST-PRINTER-DIAGNOSTIC";
    struct Case {
        json::Json report;
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {json::Json::array(), "d.json", "diagnostic report must be an object"},
        {float_version, "d.json", "diagnostic report schemaVersion must be 1"},
        {text_version, "d.json", "diagnostic report schemaVersion must be 1"},
        {upper_kind, "d.json", "diagnostic report kind is invalid"},
        {report(), "d.txt", "diagnostic export path must end with .json or .zip"},
    };
    for (const Case& c : cases) {
        auto r = diagnostic::build_diagnostic_report(dir / c.file, c.report);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, c.error);
        // The refusal must come before the target file is created.
        EXPECT_FALSE(stdfs::exists(dir / c.file));
    }
}

TEST(DiagnosticExport, ReportLimitIsTwoMebibytesExactly) {
    support::TempDir dir;
    // Size of the report with an empty pad. Each "x" adds one byte, so a pad of 2097152 - base
    // lands exactly on the limit, which is still accepted, and one more byte is refused.
    std::size_t base = report().dump(2).size();
    auto exact = diagnostic::build_diagnostic_report(dir / "d.json",
                                                     report(std::string(2097152 - base, 'x')));
    ASSERT_TRUE(exact) << exact.error().text;
    EXPECT_EQ(exact->bytes, 2097152u);
    auto over = diagnostic::build_diagnostic_report(dir / "e.json",
                                                    report(std::string(2097153 - base, 'x')));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "diagnostic report exceeds 2097152 bytes");
}

}  // namespace
