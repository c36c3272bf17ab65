/*
 * Checks the export of a station's records to a .mkr file, the text rules that go with it, and the
 * removal of a station's local files. The database tests insert packs through the fixture's
 * connection, then call the export with a state object on the same folder, so rows and identity
 * reach it from disk. What comes out is read back as JSON and compared field by field. The
 * remaining tests need no database: they call the weight and file name functions directly, or work
 * on plain files in a temporary folder.
 */
#include "core/transfer/data_export.h"
#include "core/persisted/identity.h"
#include "core/transfer/exchange_file.h"
#include "core/transfer/local_files.h"
#include "tests/core/transfer/station_rows.h"

#include <gtest/gtest.h>

namespace {

namespace stdfs = std::filesystem;

class DataExport : public probe::DatabaseTest {
  protected:
    void SetUp() override {
        probe::DatabaseTest::SetUp();
        station_rows::seed_product_box(*conn_);
    }
    // Built from the base class's dir_, which exists by then because base members are constructed
    // before derived ones.
    persisted::PersistedState state_{dir_.path()};
};

TEST_F(DataExport, SplitsPrintedAndDeletedLabelsAndCarriesTheEventLog) {
    ASSERT_TRUE(persisted::write_identity_file(
        state_, {{"station_uuid", "S1"}, {"station_number", "12"}, {"station_name", "Line 1"}}));
    // The weight is passed as SQL text: 1.5 is stored as a number, while '0.25' with its inner
    // quotes arrives as a string.
    station_rows::add_pack(*conn_, "0001", "1.5");                        // printed
    station_rows::add_pack(*conn_, "0002", "'0.25'", "'DELETED'");        // deleted by status
    station_rows::add_pack(*conn_, "0003", "0.5005", "'Printed'", "''");  // deleted: empty text
    station_rows::add_pack(*conn_, "0004", "'heavy'");                    // not a number
    probe::exec(*conn_,
                "INSERT INTO print_errors (event_uid, level, message, created_at) "
                "VALUES ('e1', 'ERROR', '{\"event\":\"x\"}', '2026-01-01T00:00:00Z')");

    // The upper-case extension has to be accepted too.
    stdfs::path target = dir_ / "usb/REPORT.MKR";
    auto reply = transfer::export_data_file(state_, target);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->path, target);
    // Packs 1 and 4 count as printed, 2 and 3 as deleted. The unreadable weight of pack 4 does not
    // drop it from the report.
    EXPECT_EQ(reply->printed_count, 2u);
    EXPECT_EQ(reply->deleted_count, 2u);

    json::Json file = json::Json::parse(support::read_text(target));
    EXPECT_EQ(file["station_uuid"], "S1");
    EXPECT_EQ(file["station_identity"]["station_name"], "Line 1");
    // The id differs between exports, so only its length is checked: 36 characters, as in a
    // hyphenated UUID.
    EXPECT_EQ(file["report_id"].get<std::string>().size(), 36u);
    const json::Json& printed = file["printed_labels"];
    ASSERT_EQ(printed.size(), 2u);
    // Joined from the station uuid and the row id, not the pack number: S1 and id 1, although the
    // number is 0001.
    EXPECT_EQ(printed[0]["unique_id"], "S1-pack-1");
    EXPECT_EQ(printed[0]["weight_netto_grams"], 1500);
    EXPECT_EQ(printed[0]["weight_brutto_grams"], 1250);
    EXPECT_EQ(printed[0]["user_name"], "Anna");
    EXPECT_EQ(printed[0]["barcode"], "29000001");
    EXPECT_EQ(printed[0]["product_id"], 1);
    EXPECT_EQ(printed[1]["pack_id"], 4);
    EXPECT_TRUE(printed[1]["weight_netto_grams"].is_null());
    const json::Json& deleted = file["deleted_labels"];
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0]["weight_netto_grams"], 250);
    EXPECT_EQ(deleted[1]["weight_netto_grams"], 500);  // 0.5005 * 1000 lies just below 500.5
    // An empty deleted_at still marks the pack as deleted, even with status Printed, and is
    // exported as it stands rather than as null.
    EXPECT_EQ(deleted[1]["deleted_at"], "");
    ASSERT_EQ(file["logs"].size(), 1u);
    // Comparing the whole object also catches extra keys. The message stays a string although it
    // holds JSON, and created_at goes out as timestamp.
    EXPECT_EQ(file["logs"][0], json::Json({{"event_uid", "e1"},
                                           {"level", "ERROR"},
                                           {"message", "{\"event\":\"x\"}"},
                                           {"timestamp", "2026-01-01T00:00:00Z"}}));
}

TEST_F(DataExport, WithoutIdentityWritesNullIdentityAndNostationIds) {
    station_rows::add_pack(*conn_, "0007", "2");
    auto payload = transfer::export_operational_data(state_);
    ASSERT_TRUE(payload) << payload.error().text;
    EXPECT_TRUE((*payload)["station_identity"].is_null());
    EXPECT_TRUE((*payload)["station_uuid"].is_null());
    // Without a station uuid the prefix falls back to nostation; the id is 1 although the pack
    // number is 0007.
    EXPECT_EQ((*payload)["printed_labels"][0]["unique_id"], "nostation-pack-1");
}

TEST_F(DataExport, EmptyDatabaseStillWritesAFileAndWrongExtensionWritesNone) {
    auto reply = transfer::export_data_file(state_, dir_ / "empty.mkr");
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->printed_count, 0u);
    json::Json file = json::Json::parse(support::read_text(dir_ / "empty.mkr"));
    EXPECT_EQ(file["logs"], json::Json::array());

    auto wrong = transfer::export_data_file(state_, dir_ / "report.json");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text, "Unexpected file extension. Expected: .mkr");
    // A refused extension must leave nothing behind at the target.
    EXPECT_FALSE(stdfs::exists(dir_ / "report.json"));
}

TEST(DataExportTexts, WeightsInGrams) {
    struct Case {
        json::Json kilograms;
        std::optional<std::int64_t> grams;
    };
    // Halves round away from zero: 0.0125 kg is 12.5 g and gives 13, where rounding to even would
    // give 12, and -0.0005 gives -1. Numeric strings convert, other text and null give no value,
    // and 1e30 is capped at the largest integer instead of overflowing.
    const Case cases[] = {
        {1.5, 1500},
        {"0.25", 250},
        {0.5005, 500},
        {0.2345, 235},
        {0.0125, 13},
        {0.2344, 234},
        {-0.0005, -1},
        {"abc", std::nullopt},
        {nullptr, std::nullopt},
        {1e30, INT64_MAX},
        {3, 3000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transfer::weight_grams(c.kilograms), c.grams) << c.kilograms.dump();
    }
}

TEST(DataExportTexts, DefaultFileNameTakesStationNumberAndUtcDate) {
    // At 23:00 UTC, local time east of Greenwich is already 2 March, so a name built from local
    // time there would fail.
    auto day = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours(23);
    EXPECT_EQ(transfer::default_export_file_name(json::Json{{"station_number", "12"}}, day),
              "report_12_20260301.mkr");
    EXPECT_EQ(transfer::default_export_file_name(json::Json{{"station_number", 7}}, day),
              "report_7_20260301.mkr");
    // An empty number and a missing identity both fall back to 00, while the integer 7 above is
    // not padded.
    EXPECT_EQ(transfer::default_export_file_name(json::Json{{"station_number", ""}}, day),
              "report_00_20260301.mkr");
    EXPECT_EQ(transfer::default_export_file_name(std::nullopt, day), "report_00_20260301.mkr");
}

TEST(LocalFiles, ResetRemovesStationFilesAndKeepsSettings) {
    support::TempDir dir;
    // With the records a demo kept aside: no exit would put them back after the reset.
    for (const char* name :
         {"identity.json", "demo.flag", "report_state.json", "printer-config.json",
          "records_pre_demo.db", "report_state_pre_demo.json"}) {
        support::write_text(dir / name, "{}");
    }
    ASSERT_TRUE(transfer::remove_local_data_files(dir.path()));
    for (const char* gone : {"identity.json", "demo.flag", "report_state.json",
                             "records_pre_demo.db", "report_state_pre_demo.json"}) {
        EXPECT_FALSE(stdfs::exists(dir / gone)) << gone;
    }
    EXPECT_TRUE(stdfs::exists(dir / "printer-config.json"));
    EXPECT_TRUE(transfer::remove_local_data_files(dir.path()));  // nothing left to remove
}

TEST(LocalFiles, FirstFailureStopsAndNamesTheFile) {
    support::TempDir dir;
    support::write_text(dir / "identity.json", "{}");
    // The file inside makes demo.flag a non-empty directory, which a plain remove refuses.
    support::write_text(dir / "demo.flag/inside", "x");  // a folder that cannot be removed
    support::write_text(dir / "report_state.json", "{}");
    auto r = transfer::remove_local_data_files(dir.path());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().has_prefix("failed to remove " + (dir / "demo.flag").string() + ": "));
    // Removal runs in a fixed order without rollback: identity.json, ahead of the failure, is
    // gone, and report_state.json, after it, is untouched.
    EXPECT_FALSE(stdfs::exists(dir / "identity.json"));
    EXPECT_TRUE(stdfs::exists(dir / "report_state.json"));
}

}  // namespace
