/*
 * Runs timestamp-to-day conversion and barcode composition under a pinned time zone, so the
 * expected days hold on a machine in any zone. Each test sets its zone first and then converts;
 * the fixture puts the environment back afterwards. Both tests choose instants near midnight,
 * where the UTC day and the local day differ.
 */
#include "core/barcode/local_date.h"
#include "core/barcode/barcode.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Pins the process time zone for one test; glibc reads TZ again only on tzset().
class ZoneFixture : public ::testing::Test {
  protected:
    void use_zone(const char* zone) {
        // The variable must be set before tzset(), because tzset() is what makes the C library
        // take the new value.
        env_.emplace("TZ", zone);
        tzset();
    }
    void TearDown() override {
        // Dropping the override comes before tzset(); in the other order the C library would go on
        // using this test's zone.
        env_.reset();
        tzset();
    }

  private:
    std::optional<support::ScopedEnv> env_;
};

TEST_F(ZoneFixture, LocalDateText_TurnsZonedTimestampsIntoStationDays) {
    // POSIX zone strings count hours west of Greenwich as positive, so the minus sign means east.
    use_zone("EET-2");  // two hours east of Greenwich, no daylight saving
    struct Case {
        const char* input;
        const char* expected;
    };
    // An offset is applied first and the local day taken after: 01:00+05:00 is 20:00 UTC on the
    // 16th and 22:00 here, still the 16th. Text that is not a complete zoned timestamp comes back
    // unchanged, as with month 13 or trailing junk.
    const Case cases[] = {
        {"2025-05-17T08:00:00.000Z", "2025-05-17"},
        {"2025-05-17T22:30:00.000Z", "2025-05-18"},
        {"2025-12-31T23:00:00Z", "2026-01-01"},
        {"2025-05-17T01:00:00+05:00", "2025-05-16"},
        {"2025-05-17 23:59+0100", "2025-05-18"},
        {"2025-05-17T22:30:00", "2025-05-17T22:30:00"},  // no zone: already local
        {"2025-05-17", "2025-05-17"},
        {"17/05/2025", "17/05/2025"},
        {"2025-05-17T22:30:00Zjunk", "2025-05-17T22:30:00Zjunk"},
        {"2025-13-17T22:30:00Z", "2025-13-17T22:30:00Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(barcode::local_date_text(c.input), c.expected) << c.input;
}

TEST_F(ZoneFixture, ComposeBarcodeValue_PrintsLocalDayOfUtcTimestamp) {
    use_zone("EST+5");  // five hours west of Greenwich
    std::vector<json::Json> fields{*json::parse(R"({"field_type":"production_date",
                                                    "dateFormat":"dd.MM.yy"})")};
    auto data = [](const char* when) { return json::Json{{"production_date", when}}; };
    EXPECT_EQ(barcode::compose_barcode_value(fields, data("2025-05-17T08:00:00.000Z")), "17.05.25");
    // 02:00 UTC is 21:00 of the previous evening at five hours west, hence the 16th.
    EXPECT_EQ(barcode::compose_barcode_value(fields, data("2025-05-17T02:00:00.000Z")), "16.05.25");
}

}  // namespace
