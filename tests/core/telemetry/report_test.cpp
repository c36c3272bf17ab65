/*
 * Covers how a production report is built from the station database and how the cursor marks what
 * has been reported. A build takes the cursor, collects packs, deletions and log rows beyond it,
 * and returns the report with the cursor for the next build; passing that one back continues
 * without repeats or gaps. The cursor is kept between runs as a small JSON file with strict
 * reading rules. The fixture supplies the seeded database and the identity file.
 */
#include "core/telemetry/report.h"
#include "tests/core/telemetry/telemetry_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace stdfs = std::filesystem;
using telemetry::ReportCursor;

class ProductionReport : public TelemetryFixture {
  protected:
    // A failed build marks the test failed and returns an empty report, so the caller's later
    // checks still run.
    telemetry::ProductionReport build(const ReportCursor& cursor) {
        auto r = telemetry::build_production_report(*persisted_, cursor);
        EXPECT_TRUE(r) << r.error().text;
        return r ? *r : telemetry::ProductionReport{};
    }
};

TEST_F(ProductionReport, CursorFileRoundTripAndItsErrors) {
    stdfs::path path = dir_ / "report_state.json";
    // No file has been written yet: a missing cursor file means reporting from the beginning, not
    // an error.
    EXPECT_EQ(telemetry::read_report_cursor(path).value(), ReportCursor{});
    ReportCursor cursor{815, 12, "2026-01-02T03:04:05Z", 40};
    ASSERT_TRUE(telemetry::write_report_cursor(path, cursor));
    EXPECT_EQ(
        support::read_text(path),
        R"({"lastPackId":815,"lastErrorId":12,"lastDeletedAt":"2026-01-02T03:04:05Z","lastDeletedId":40})");
    EXPECT_EQ(telemetry::read_report_cursor(path).value(), cursor);

    // lastDeletedId is left out. An incomplete cursor is an error and does not fall back to a
    // default of zero, which would be a different position.
    support::write_text(path, R"({"lastPackId":1,"lastErrorId":2,"lastDeletedAt":""})");
    auto missing = telemetry::read_report_cursor(path);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(
        missing.error().has_prefix("failed to parse report cursor " + path.string() + ": "));
    // One byte over the limit. The error names the size and not the syntax, although blanks alone
    // are not valid JSON either.
    support::write_text(path, std::string(65537, ' '));
    auto big = telemetry::read_report_cursor(path);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text, path.string() + " exceeds the 65536-byte limit");
}

TEST_F(ProductionReport, ReportsRowsAfterTheCursorAndAdvancesIt) {
    // The weights sit on rounding edges: 234.5 g becomes 235 and 12.5 g becomes 13, so halves go
    // up and not to the even number, while 234.4 g becomes 234.
    station_rows::add_pack(*conn_, "0001", "0.2345");
    station_rows::add_pack(*conn_, "0002", "0.0125", "'Deleted'", "'2026-01-01T10:00:00Z'");
    station_rows::add_pack(*conn_, "0003", "0.2344");
    station_rows::add_pack(*conn_, "0004", "1", "'Deleted'");  // deleted without a time
    probe::exec(*conn_,
                "INSERT INTO print_errors (event_uid, level, message, created_at) "
                "VALUES ('e1', 'INFO', 'm', 't1')");

    auto first = build({});
    EXPECT_EQ(first.printed, 2u);  // "Deleted" packs never count as printed
    EXPECT_EQ(first.deleted, 1u);
    EXPECT_EQ(first.logs, 1u);
    const json::Json& r = first.report;
    EXPECT_EQ(r["printed_labels"][0]["unique_id"], "S1-pack-1");
    EXPECT_EQ(r["printed_labels"][0]["weight_netto_grams"], 235);
    EXPECT_EQ(r["printed_labels"][1]["weight_netto_grams"], 234);
    EXPECT_EQ(r["deleted_labels"][0]["pack_id"], 2);
    EXPECT_EQ(r["deleted_labels"][0]["weight_netto_grams"], 13);
    EXPECT_EQ(r["logs"][0],
              json::Json(
                  {{"event_uid", "e1"}, {"level", "INFO"}, {"message", "m"}, {"timestamp", "t1"}}));
    EXPECT_EQ(r["station_uuid"], "S1");
    EXPECT_EQ(r["station_identity"]["station_number"], "07");
    // The pack position is 4 even though pack 4 appears in neither list, so it is passed over for
    // good as a printed label. The deletion position is the time and id of pack 2, the only one
    // with a deletion time.
    EXPECT_EQ(first.cursor, (ReportCursor{4, 1, "2026-01-01T10:00:00Z", 2}));

    // Nothing new: three empty lists and the same cursor.
    auto again = build(first.cursor);
    EXPECT_EQ(again.printed + again.deleted + again.logs, 0u);
    EXPECT_EQ(again.cursor, first.cursor);

    // Two packs deleted at the same instant, with a report boundary between them.
    probe::exec(*conn_, "UPDATE pack SET deleted_at = '2026-01-01T11:00:00Z' WHERE id IN (1, 3)");
    // The deletion position is the pair of time and id. With the cursor at 11:00 and id 1, pack 1
    // is already covered and pack 3 has the same time but a higher id, so it is still due.
    // Comparing the time alone would either lose pack 3 or send pack 1 again.
    ReportCursor between = first.cursor;
    between.lastDeletedAt = "2026-01-01T11:00:00Z";
    between.lastDeletedId = 1;
    auto later = build(between);
    ASSERT_EQ(later.deleted, 1u);
    EXPECT_EQ(later.report["deleted_labels"][0]["pack_id"], 3);
}

TEST_F(ProductionReport, BacklogDrainsInBoundedReports) {
    probe::exec(*conn_,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
                "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
                "status) SELECT 'p' || i, 1, 1, 1.0, 1.1, 'Printed' FROM n");
    auto first = build({});
    EXPECT_EQ(first.printed, 2000u);
    // The cursor stops at the last pack included, not at the highest id in the table; otherwise
    // the remaining 100 packs would never be reported.
    EXPECT_EQ(first.cursor.lastPackId, 2000);
    auto second = build(first.cursor);
    EXPECT_EQ(second.printed, 100u);
    EXPECT_EQ(second.report["printed_labels"][0]["pack_id"], 2001);
}

TEST_F(ProductionReport, WithoutIdentityTheReportUsesNostation) {
    // The persisted state was created in SetUp while this file existed, so the nulls below also
    // show that the identity is not held from that moment.
    stdfs::remove(dir_ / "identity.json");
    station_rows::add_pack(*conn_, "0001", "1");
    auto report = build({});
    EXPECT_TRUE(report.report["station_uuid"].is_null());
    EXPECT_TRUE(report.report["station_identity"].is_null());
    EXPECT_EQ(report.report["printed_labels"][0]["unique_id"], "nostation-pack-1");
}

}  // namespace
