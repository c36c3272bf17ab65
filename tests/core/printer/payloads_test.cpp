#include "core/printer/payloads.h"
#include "platform/spooler/spooler.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace printer;
using namespace printer_test;

class PayloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = init_transport_state(wal_database(dir.path()));
        ASSERT_TRUE(s);
        state = *s;
        folder = spool_printer(spool.path(), "Office",
                               {{"default", true}, {"horzRes", 2400}, {"vertRes", 3300}});
    }
    DriverPageRequest page() {
        DriverPageRequest r;
        r.config = driver;
        r.width_dots = 8;
        r.height_dots = 1;
        r.data_base64 = "/w==";
        r.page_width_mm = 150;
        r.page_height_mm = 200;
        return r;
    }
    std::uint64_t rejected() { return transport_summary(*state).rejected_jobs; }

    support::TempDir dir, spool;
    support::ScopedEnv env{platform::spooler::kSpoolDirEnv, spool.path().c_str()};
    std::filesystem::path folder;
    SharedTransportState state;
    SharedSink sink = std::make_shared<common::NullEventSink>();
    json::Json driver = {{"id", "d1"}, {"connection", "windows_driver"}};
};

TEST_F(PayloadTest, DriverPage_ChecksInTheirOrder) {
    struct Case {
        std::function<void(DriverPageRequest&)> change;
        std::string error;  // empty: accepted
    } cases[] = {
        {[](auto& r) { r.config["connection"] = "tcp", r.config["ip"] = "h"; },
         "page-sheet printing requires windows_driver connection"},
        {[](auto& r) { r.width_dots = 10001; },
         "driver page bitmap dimensions must be in 1..10000 dots"},
        {[](auto& r) { r.page_width_mm = 24.9; }, "driver page size must be in 25..2000 mm"},
        {[](auto& r) { r.page_height_mm = NAN; }, "driver page size must be in 25..2000 mm"},
        {[](auto& r) { r.margins_mm.left = 100.5; }, "driver page margins must be in 0..100 mm"},
        {[](auto& r) { r.margins_mm.left = r.margins_mm.right = 75; },
         "driver page margins consume the entire page"},
        {[](auto& r) { r.margins_mm.left = r.margins_mm.right = 74.9; }, ""},
        {[](auto& r) { r.fit_mode = " fit "; }, "unsupported driver page fit mode: fit"},
        {[](auto& r) { r.fit_mode = " Fit-Printable "; }, ""},
        {[](auto& r) { r.document_name = "   "; },
         "driver page document name must contain 1..256 bytes"},
        {[](auto& r) { r.data_base64 = "/w"; }, "invalid driver page base64: ..."},
        {[](auto& r) { r.data_base64 = "/w=\n="; }, "invalid driver page base64: ..."},
        {[](auto& r) { r.data_base64 = "//8="; }, "driver page requires exactly 1 bytes, got 2"},
        {[](auto& r) { r.data_base64 = std::string(22369636, 'A'); },
         "driver page base64 exceeds 22369632 encoded bytes"},
    };
    for (auto& c : cases) {
        auto r = page();
        c.change(r);
        auto outcome = submit_driver_page(*state, sink, r);
        if (c.error.empty()) {
            EXPECT_TRUE(outcome) << outcome.error().text;
        } else if (c.error.ends_with("...")) {
            ASSERT_FALSE(outcome);
            EXPECT_TRUE(outcome.error().has_prefix(c.error.substr(0, c.error.size() - 3)))
                << outcome.error().text;
        } else {
            ASSERT_FALSE(outcome) << c.error;
            EXPECT_EQ(outcome.error().text, c.error);
        }
    }
    EXPECT_EQ(rejected(), 0u);  // page refusals are not counted
}

TEST_F(PayloadTest, DriverBitmap_NeedsExactlyItsRowBytes) {
    struct Case {
        std::uint32_t w, h;
        Bytes data;
        std::string error;
    } cases[] = {
        {1, 1, {0x80}, ""},
        {9, 2, {1, 2, 3, 4}, ""},
        {9, 2, {1, 2, 3}, "driver bitmap requires exactly 4 bytes, got 3"},
        {9, 2, {1, 2, 3, 4, 5}, "driver bitmap requires exactly 4 bytes, got 5"},
        {0, 2, {}, "driver bitmap dimensions must be in 1..10000 dots"},
    };
    for (const auto& c : cases) {
        auto outcome = submit_driver_bitmap(*state, sink, driver, c.w, c.h,
                                            encode_base64(c.data.data(), c.data.size()));
        if (c.error.empty())
            EXPECT_TRUE(outcome) << outcome.error().text;
        else
            EXPECT_EQ(outcome.error().text, c.error);
    }
    json::Json tcp = tcp_json(9100);
    EXPECT_EQ(submit_driver_bitmap(*state, sink, tcp, 1, 1, "gA==").error().text,
              "driver bitmap printing requires windows_driver connection");
}

TEST_F(PayloadTest, Raw_LimitsAreCountedAsRejectedJobs) {
    EXPECT_EQ(submit_raw_bytes(*state, sink, driver, {}).error().text, "raw print data is empty");
    EXPECT_EQ(submit_raw_bytes(*state, sink, driver, Bytes(kMaxJobBytes + 1, 'x')).error().text,
              "raw print job exceeds 16777216 bytes");
    EXPECT_EQ(submit_raw_base64(*state, sink, driver, std::string(22369636, 'A')).error().text,
              "raw print base64 exceeds 22369632 encoded bytes");
    EXPECT_EQ(rejected(), 3u);
    EXPECT_TRUE(submit_raw_base64(*state, sink, driver, "XlhB").has_value());
    EXPECT_TRUE(submit_raw_base64(*state, sink, driver, "XlhB\n")
                    .error()
                    .has_prefix("invalid raw print base64: "));
    auto full = submit_raw_bytes(*state, sink, driver, Bytes(kMaxJobBytes, 'x'));
    ASSERT_TRUE(full) << full.error().text;
    EXPECT_EQ(full->bytes, kMaxJobBytes);
    EXPECT_EQ(submit_raw_bytes(*state, sink, {{"id", "x"}}, bytes("a")).error().text,
              "invalid printer config: missing field `connection`");
}

}  // namespace
