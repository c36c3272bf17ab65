/*
 * Checks the text side of telemetry and the two paths that work on the print_errors table. The
 * first tests call pure helpers that clean text, read the report interval and format times and
 * messages. The later ones run on a station database from the fixture: a log line goes through the
 * sink to the runtime log and, once a state is attached, a warning or error also becomes a row
 * holding a JSON message. Pruning then removes old rows by id, judged against the last id
 * reported.
 */
#include "core/telemetry/events.h"
#include "core/telemetry/text.h"
#include "core/transfer/texts.h"
#include "tests/core/telemetry/telemetry_fixture.h"

#include <gtest/gtest.h>

namespace {

using telemetry::normalize_level;
using telemetry::sanitize_text;

TEST(TelemetryText, LevelsAndCleanedTexts) {
    struct LevelCase {
        const char* in;
        const char* out;
    };
    // Case and surrounding spaces do not matter, WARN and WARNING become one level, and an unknown
    // or empty level becomes INFO, so a DEBUG line is stored as INFO.
    for (auto c : {LevelCase{" warn ", "WARNING"},
                   {"Warning", "WARNING"},
                   {"Error", "ERROR"},
                   {"debug", "INFO"},
                   {"", "INFO"},
                   {"INFO", "INFO"}}) {
        EXPECT_EQ(normalize_level(c.in), c.out) << c.in;
    }
    // The literal ends at its embedded NUL when it is read as a C string, so the x never reaches
    // the function; only the CR and LF are there to remove. The next line passes an explicit
    // length of 3 so that the NUL itself is part of the input.
    EXPECT_EQ(sanitize_text("scale\r\nport\0x", 64), "scaleport");
    EXPECT_EQ(sanitize_text(std::string("a\0b", 3), 64), "ab");
    EXPECT_EQ(sanitize_text("жжжж", 3), "жжж");  // characters, not bytes
    // The euro sign takes three bytes in UTF-8, so a limit counted in bytes would cut it apart and
    // leave invalid text.
    EXPECT_EQ(sanitize_text("€€", 1), "€");
    EXPECT_EQ(sanitize_text("abc", 0), "");
    EXPECT_EQ(sanitize_text(std::string(200, 'e'), 96).size(), 96u);
}

TEST(TelemetryText, IntervalFromTheEnvironment) {
    struct Case {
        const char* value;
        long long ms;
    };
    // A readable number is clamped to 60000..3600000: 1000 rises to 60000 and 7200000 falls to
    // 3600000. Text that is not wholly digits after an optional plus sign gives the default of
    // 300000, and so does a number too large to hold, which is not clamped to the maximum. The
    // null entry stands for an unset variable.
    const Case cases[] = {{"1000", 60000},    {"7200000", 3600000},
                          {"+90000", 90000},  {"-5", 300000},
                          {" 90000", 300000}, {"90s", 300000},
                          {"", 300000},       {"+", 300000},
                          {nullptr, 300000},  {"99999999999999999999999", 300000}};
    for (const Case& c : cases) {
        support::ScopedEnv env("MORVENKAST_TELEMETRY_INTERVAL_MS", c.value);
        EXPECT_EQ(telemetry::report_interval().count(), c.ms) << (c.value ? c.value : "unset");
    }
}

TEST(TelemetryText, TimestampsAreRfc3339Utc) {
    std::string now = telemetry::now_timestamp();
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
    using namespace std::chrono;
    // The fraction is 1234567 steps of 100 ns, so it must print as seven digits with the trailing
    // zeros dropped. A whole second, as in the second check, prints no fraction and no dot.
    auto t = sys_days{year{2026} / 3 / 1} + hours(8) + minutes(15) + seconds(42) +
             nanoseconds(123456700);
    EXPECT_EQ(transfer::rfc3339_utc(time_point_cast<system_clock::duration>(t)),
              "2026-03-01T08:15:42.1234567Z");
    EXPECT_EQ(transfer::rfc3339_utc(sys_days{year{2025} / 12 / 16} + hours(1)),
              "2025-12-16T01:00:00Z");
}

TEST(TelemetryEventText, MessageIsCompactSortedAndTruncatedAboveTheLimit) {
    std::string m =
        telemetry::event_message("runt\nime", "heartbeat", {{"b", 1}, {"a", "x"}}, "2.0.4");
    EXPECT_EQ(m, R"({"component":"runtime","event":"heartbeat","fields":{"a":"x","b":1},)"
                 R"("schema":"morvenkast.telemetry.v1","version":"2.0.4"})");
    // With an empty pad the size is the fixed cost of the message, and each x adds one byte, so
    // 16384 - base characters land exactly on the limit. One more makes 16385, and the fields are
    // then replaced by a note of the original size while the message stays valid JSON.
    const std::size_t base = telemetry::event_message("c", "e", {{"pad", ""}}, "2.0.4").size();
    std::string at_limit =
        telemetry::event_message("c", "e", {{"pad", std::string(16384 - base, 'x')}}, "2.0.4");
    EXPECT_EQ(at_limit.size(), 16384u);
    std::string over =
        telemetry::event_message("c", "e", {{"pad", std::string(16385 - base, 'x')}}, "2.0.4");
    EXPECT_EQ(json::Json::parse(over)["fields"],
              json::Json({{"originalBytes", 16385}, {"truncated", true}}));
    // A lone 0xFF byte is not valid UTF-8 and cannot be written as JSON; the caller gets an empty
    // object instead of an exception.
    EXPECT_EQ(telemetry::event_message("c", "e", {{"bad", "\xff"}}, "2.0.4"), "{}");
}

class TelemetryEvents : public TelemetryFixture {};

TEST_F(TelemetryEvents, LogSinkStoresWarningsAndErrorsOnceAttached) {
    common::RecordingEventSink runtime;
    telemetry::TelemetryLogSink sink(runtime);
    sink.log("scale", "WARN", "before attach");
    // Ownership moves from the fixture to the shared pointer, so state_ is null from here on and
    // the test must use shared.
    auto shared = std::shared_ptr<telemetry::TelemetryState>(state_.release());
    sink.attach(shared);
    sink.log("scale", "INFO", "connected");
    sink.log("scale", "WARN", "serial_not_found|/dev/ttyUSB0");
    // 3000 characters and a newline go in; 2000 characters are stored.
    sink.log("printer", "ERROR", std::string(3000, 'p') + "\n");
    sink.emit({"scale-status", json::Json("connected")});

    EXPECT_EQ(runtime.logs().size(), 4u);  // every line still reaches the runtime log
    EXPECT_EQ(runtime.events().size(), 1u);
    // Four lines were logged, but the one before attach and the INFO line leave no row, which
    // leaves two.
    EXPECT_EQ(shared->recordedEvents, 2u);
    auto stmt = conn_->prepare("SELECT level, message FROM print_errors ORDER BY id");
    ASSERT_TRUE(stmt);
    std::vector<std::pair<std::string, json::Json>> rows;
    while (*stmt->step())
        rows.emplace_back(stmt->column_text(0), json::Json::parse(stmt->column_text(1)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, "WARNING");
    EXPECT_EQ(rows[0].second["component"], "scale");
    EXPECT_EQ(rows[0].second["event"], "subsystem_warning");
    EXPECT_EQ(rows[0].second["fields"]["message"], "serial_not_found|/dev/ttyUSB0");
    EXPECT_EQ(rows[1].first, "ERROR");
    EXPECT_EQ(rows[1].second["event"], "subsystem_error");
    EXPECT_EQ(rows[1].second["fields"]["message"], std::string(2000, 'p'));
}

TEST_F(TelemetryEvents, PruningKeepsUnreportedRowsAndTheNewestTenThousand) {
    // Clearing the sqlite_sequence entry makes the ids start at 1 again; without it each case
    // would continue from the ids of the one before, and the expected lowest ids would not hold.
    auto fill = [&](int count) {
        probe::exec(*conn_, "DELETE FROM print_errors");
        probe::exec(*conn_, "DELETE FROM sqlite_sequence WHERE name = 'print_errors'");
        probe::exec(*conn_,
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(count) +
                        ") INSERT INTO print_errors (event_uid, message, created_at) "
                        "SELECT 'e' || i, '{}', 't' FROM n");
    };
    struct Case {
        int rows;
        std::int64_t reported;
        std::int64_t remaining;
        std::int64_t lowest;
    };
    // With 10000 reported nothing goes, not even the reported rows; with 10001 reported, ids 1 to
    // 10000 go. Where rows are removed, the lowest id left is the highest less 10000: 15000 -
    // 10000 = 5000, which leaves 10001 rows.
    const Case cases[] = {{20001, 10000, 20001, 1},
                          {20001, 10001, 10001, 10001},
                          {15000, 10001, 10001, 5000},
                          {20001, 20001, 10001, 10001}};
    for (const Case& c : cases) {
        fill(c.rows);
        ASSERT_TRUE(telemetry::prune_reported_logs(dir_.path(), c.reported));
        EXPECT_EQ(probe::scalar(*conn_, "SELECT COUNT(*) FROM print_errors"), c.remaining);
        EXPECT_EQ(probe::scalar(*conn_, "SELECT MIN(id) FROM print_errors"), c.lowest);
    }
}

}  // namespace
