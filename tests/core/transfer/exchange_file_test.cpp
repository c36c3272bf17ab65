#include "core/transfer/exchange_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using transfer::import_usb_file;

json::Json sample() {
    return json::Json::parse(R"({"station":{"uuid":"S1","number":7},"weights":[1.5,2,-3e-7],
        "note":"line\nbreak \"quoted\" / \u0001 Привет"})");
}

std::string hex_hmac(std::string_view key, std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    std::string out;
    char buf[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        out += buf;
    }
    return out;
}

std::string envelope_text(const std::string& checksum_json, const std::string& data_json) {
    return "{\n  \"checksum\": " + checksum_json + ",\n  \"data\": " + data_json + "\n}";
}

TEST(UsbExchange, CanonicalTextSortsKeysAndEscapesMinimally) {
    auto text = transfer::canonical_text(sample());
    ASSERT_TRUE(text) << text.error().text;
    EXPECT_EQ(
        *text,
        "{\"note\":\"line\\nbreak \\\"quoted\\\" / \\u0001 Привет\",\"station\":{\"number\":7,"
        "\"uuid\":\"S1\"},\"weights\":[1.5,2,-3e-07]}");
    EXPECT_EQ(transfer::envelope_checksum(*text), hex_hmac(MORVENKAST_TEST_EXCHANGE_KEY, *text));
    EXPECT_EQ(std::string_view(MORVENKAST_TEST_EXCHANGE_KEY).size(), 30u);
}

TEST(UsbExchange, ExportThenImportOnAnotherStationGivesTheSameValue) {
    support::TempDir station_a, station_b;
    stdfs::path on_a = station_a / "usb/export.json";
    auto exported = transfer::export_usb_file(on_a, sample());
    ASSERT_TRUE(exported) << exported.error().text;
    std::string text = support::read_text(on_a);
    EXPECT_TRUE(text.starts_with("{\n  \"checksum\": \"")) << text;

    // The drive is carried to the other station.
    stdfs::path on_b = station_b / "from-usb.bin";
    stdfs::copy_file(on_a, on_b);
    auto imported = import_usb_file(on_b);
    ASSERT_TRUE(imported) << imported.error().text;
    EXPECT_EQ(*imported, sample());

    // Re-exporting the imported value gives the same checksum.
    ASSERT_TRUE(transfer::export_usb_file(station_b / "again.json", *imported));
    EXPECT_EQ(json::Json::parse(support::read_text(station_b / "again.json"))["checksum"],
              json::Json::parse(text)["checksum"]);
}

TEST(UsbExchange, LayoutOfTheFileDoesNotMatterOnlyTheValue) {
    support::TempDir dir;
    std::string data = R"({"weights":[1.5,2,-3e-7],"station":{"uuid":"S1","number":7},
        "note":"line\nbreak \"quoted\" \/ \u0001 \u041f\u0440\u0438\u0432\u0435\u0442"})";
    std::string checksum = transfer::envelope_checksum(*transfer::canonical_text(sample()));
    // Reordered keys, other indentation, escaped solidus and \u escapes for Cyrillic.
    support::write_text(dir / "f.json",
                        "{\"data\":   " + data + ",\"checksum\":\"" + checksum + "\"}");
    auto imported = import_usb_file(dir / "f.json");
    ASSERT_TRUE(imported) << imported.error().text;
    EXPECT_EQ(*imported, sample());
}

TEST(UsbExchange, RefusesTamperedOrMalformedEnvelopes) {
    support::TempDir dir;
    const std::string data = R"({"count":15,"name":"box"})";
    const std::string good = transfer::envelope_checksum(R"({"count":15,"name":"box"})");
    std::string upper = good;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {"intact", envelope_text("\"" + good + "\"", data), nullptr},
        {"digit changed", envelope_text("\"" + good + "\"", R"({"count":16,"name":"box"})"),
         "Security check failed: File might be tampered"},
        {"upper-case checksum", envelope_text("\"" + upper + "\"", data),
         "Security check failed: File might be tampered"},
        {"63 characters", envelope_text("\"" + good.substr(1) + "\"", data),
         "Security check failed: File might be tampered"},
        {"65 characters", envelope_text("\"" + good + "0\"", data),
         "Security check failed: File might be tampered"},
        {"checksum is a number", envelope_text("12", data), "USB payload has no checksum"},
        {"no checksum", "{\"data\": 1}", "USB payload has no checksum"},
        {"root is an array", "[1,2]", "USB payload has no data field"},
        {"root is a string", "\"data\"", "USB payload has no data field"},
        {"null data is carried",
         envelope_text("\"" + transfer::envelope_checksum("null") + "\"", "null"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::write_text(dir / "f.json", c.text);
        auto r = import_usb_file(dir / "f.json");
        if (c.error == nullptr) {
            EXPECT_TRUE(r) << r.error().text;
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().text, c.error);
        }
    }
    support::write_text(dir / "f.json", "{\"data\": ");
    auto broken = import_usb_file(dir / "f.json");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().has_prefix("Invalid USB JSON: ")) << broken.error().text;
}

TEST(ExchangeFiles, ReadStopsAtTheLimit) {
    support::TempDir dir;
    support::write_text(dir / "ten", std::string(10, 'x'));
    EXPECT_EQ(transfer::read_exchange_file(dir / "ten", 10).value(), std::string(10, 'x'));
    auto over = transfer::read_exchange_file(dir / "ten", 9);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "File is too large: 10 bytes (limit 9)");

    auto folder = transfer::read_exchange_file(dir.path(), 100);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text, "Это не файл: " + dir.path().string());
    auto missing = transfer::read_exchange_file(dir / "gone", 100);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().has_prefix("failed to inspect " + (dir / "gone").string() + ": "));
}

TEST(ExchangeFiles, ExtensionCheckIgnoresCaseAndLeadingDots) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"/media/DATA.MKS", true},  {"/media/data.mki", true},  {"/media/data.mks.json", false},
        {"/media/.mks", false},     {"/media/mks", false},      {"/media/data.", false},
        {"/media/a.b/data", false}, {"/media/x.tar.MkS", true},
    };
    for (const Case& c : cases) {
        auto r = transfer::check_file_extension(c.path, {"mks", "mki"});
        EXPECT_EQ(r.has_value(), c.accepted) << c.path;
        if (!r) {
            EXPECT_EQ(r.error().text, "Unexpected file extension. Expected: .mks, .mki");
        }
    }
}

TEST(ExchangeFiles, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
    support::TempDir dir;
    stdfs::path target = dir / "drive/nested/report_7_D.mkr";
    ASSERT_TRUE(transfer::write_exchange_file(target, "first"));
    ASSERT_TRUE(transfer::write_exchange_file(target, "second"));
    EXPECT_EQ(support::read_text(target), "second");
    int entries = 0;
    for (const auto& e : stdfs::directory_iterator(target.parent_path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace
