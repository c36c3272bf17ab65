// The print queue rows: texts and flags the queue screen shows for each durable job.
#include "native/native_runtime/queue/queue_rows.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

// The blank printer_name makes the row fall back to printer_id, and the fixed updated_at_ms is the
// base against which the caller's clock gives an age.
printer::durable::DurableJobRecord job(std::string state, std::string kind, std::uint64_t bytes) {
    printer::durable::DurableJobRecord r;
    r.job_id = "0123456789abcdef-job";
    r.state = std::move(state);
    r.action_kind = std::move(kind);
    r.payload_bytes = bytes;
    r.printer_id = "pack_default";
    r.printer_name = "  ";
    r.protocol = "zpl";
    r.connection = "tcp";
    r.updated_at_ms = 1'000'000;
    return r;
}

TEST(QueueRows, UncertainPageSheetRow) {
    std::vector<PrintQueueRow> rows;
    auto uncertain = job("uncertain", "driver-page", 1536);
    // Longer than the row shows: the expected text keeps 4095 bytes and ends in an ellipsis.
    uncertain.last_error = std::string(5000, 'e');
    // Too big for a 32-bit int, so the row must clamp it to 2147483647 rather than wrap.
    uncertain.attempt_count = 1ull << 40;
    // The clock is 5'000 ms past updated_at_ms, too recent for a counted age. 1536 / 1024 gives
    // 1.5 KiB, while 1023 is one byte short of a KiB and stays in bytes.
    print_job_kind_text({uncertain, job("accepted", "raw", 1023)}, 1'005'000, rows);
    ASSERT_EQ(rows.size(), 2u);
    const auto& r = rows[0];
    EXPECT_EQ(r.title, "Паллетный лист");
    EXPECT_EQ(r.stateText, "НЕЯСНО");
    EXPECT_TRUE(r.uncertain && r.confirmRetry && r.queuedFailedOrUncertain &&
                r.failedCancelledOrUncertain);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.sizeText, "1.5 KiB");
    EXPECT_EQ(r.printerText, "pack_default");
    EXPECT_EQ(r.routeText, "ZPL / TCP");
    EXPECT_EQ(r.shortId, "01234567");
    EXPECT_EQ(r.ageText, "только что");
    EXPECT_EQ(r.attempts, 2147483647);
    EXPECT_EQ(r.errorText, std::string(4095, 'e') + "…");
    EXPECT_EQ(rows[1].title, "Этикетка");
    EXPECT_EQ(rows[1].sizeText, "1023 B");
    EXPECT_TRUE(rows[1].accepted);
    EXPECT_FALSE(rows[1].queuedFailedOrUncertain);
}

TEST(QueueRows, SizesStatesAndAges) {
    struct Size {
        std::uint64_t bytes;
        const char* text;
    };
    for (const auto& c : {Size{1024, "1.0 KiB"}, Size{1048576, "1.0 MiB"}, Size{0, "0 B"}}) {
        std::vector<PrintQueueRow> rows;
        // Clock 0 lies before the record's own time, which doesn't matter as only size and title
        // are checked.
        print_job_kind_text({job("queued", "other", c.bytes)}, 0, rows);
        EXPECT_EQ(rows[0].sizeText, c.text);
        EXPECT_EQ(rows[0].title, "Задание печати");
    }
    // States match by exact case, so a capital letter turns a known state into an unknown one.
    EXPECT_EQ(durable_state_word("Accepted"), "НЕИЗВЕСТНО");
    EXPECT_EQ(durable_state_word("cancelled"), "ОТМЕНЕНО");
    struct Age {
        std::int64_t at, now;
        const char* text;
    };
    // A zero timestamp means no data. Units change exactly at the boundary: 10'999 - 1000 = 9'999
    // ms is still just now, 10'000 ms is 10 seconds, 60'000 ms is 1 minute.
    for (const auto& c : {Age{0, 5000, "нет данных"}, Age{1000, 10'999, "только что"},
                          Age{1000, 11'000, "10 сек назад"}, Age{1000, 3'601'000, "1 ч назад"},
                          Age{1000, 61'000, "1 мин назад"}, Age{1000, 86'401'000, "1 дн назад"}}) {
        EXPECT_EQ(scale_connection_summary(c.at, c.now), c.text);
    }
}

}  // namespace
}  // namespace native_runtime
