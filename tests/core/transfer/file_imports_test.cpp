#include "core/transfer/file_imports.h"
#include "core/persisted/identity.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/unified_document.h"

#include <gtest/gtest.h>

namespace {

namespace stdfs = std::filesystem;
using json::Json;

std::int64_t count(const stdfs::path& data_dir, const std::string& table) {
    auto conn = operational::open_operational_db(data_dir);
    EXPECT_TRUE(conn);
    return conn ? probe::scalar(*conn, "SELECT COUNT(*) FROM " + table) : -1;
}

TEST(DataUpdateFile, ImportOnAnotherStationGivesTheSameRowsAndEndsDemoMode) {
    support::TempDir server_side, station_a, station_b;
    Json document = support::make_unified_document({.products = 40, .station_uuid = "S-B"});
    stdfs::path file = server_side / "update.MKI";  // the data update import takes .mki too
    support::write_text(file, document.dump());
    support::write_text(station_b / "demo.flag", "");

    persisted::PersistedState b(station_b.path());
    auto reply = transfer::import_data_update_file(b, "2.0.4", file);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->kind, "full_sync");
    EXPECT_EQ(reply->master_rows, 40u + 12 + 6 + 8 + 25);
    EXPECT_FALSE(stdfs::exists(station_b / "demo.flag"));
    EXPECT_EQ(count(station_b.path(), "nomenclature"), 40);
    EXPECT_EQ(count(station_b.path(), "operators"), 25);

    // The same file at a second station gives the same rows there.
    persisted::PersistedState a(station_a.path());
    ASSERT_TRUE(transfer::import_data_update_file(a, "2.0.4", file));
    for (const char* table : {"nomenclature", "container", "barcodes", "labels", "operators"}) {
        EXPECT_EQ(count(station_a.path(), table), count(station_b.path(), table)) << table;
    }
}

TEST(DataUpdateFile, IdentityFileSetsTheStationAndForeignIdentityIsRefused) {
    support::TempDir dir, media;
    persisted::PersistedState state(dir.path());
    support::write_text(
        media / "station.mki",
        support::make_unified_document({.products = 2, .station_uuid = "S-1"}).dump());
    support::write_text(media / "station.mks", "{}");
    auto wrong = transfer::import_identity_file(state, "2.0.4", media / "station.mks");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text, "Unexpected file extension. Expected: .mki");

    auto reply = transfer::import_identity_file(state, "2.0.4", media / "station.mki");
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->identity["station_uuid"], "S-1");

    support::write_text(dir / "demo.flag", "");
    support::write_text(
        media / "other.mki",
        support::make_unified_document({.products = 2, .station_uuid = "S-2"}).dump());
    auto foreign = transfer::import_identity_file(state, "2.0.4", media / "other.mki");
    ASSERT_FALSE(foreign);
    EXPECT_TRUE(stdfs::exists(dir / "demo.flag"));  // a refused import changes nothing
    EXPECT_EQ(persisted::load_identity(state).value()["station_uuid"], "S-1");

    support::write_text(media / "broken.mks", "{\"meta\": ");
    auto broken = transfer::import_data_update_file(state, "2.0.4", media / "broken.mks");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().has_prefix("Invalid JSON file: ")) << broken.error().text;
}

class PrintJobFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_uuid", "B"}}));
    }
    static Json job(int id) { return {{"job_id", id}, {"nomenclature_id", 7}, {"quantity", 10}}; }
    common::Result<std::size_t> import(const Json& content, const char* name = "jobs.mkj") {
        support::write_text(media_ / name, content.dump());
        return transfer::import_print_job_file(state_, media_ / name);
    }
    support::TempDir dir_, media_;
    persisted::PersistedState state_{dir_.path()};
};

TEST_F(PrintJobFile, BundleStoresOnlyThisStationsJobs) {
    Json bundle = {{"type", "PRINT_JOB_BUNDLE"},
                   {"stations",
                    {{{"station", {{"uuid", "A"}}}, {"jobs", {job(1)}}},
                     "not an entry",
                     {{"station", {{"uuid", "B"}}}, {"jobs", {job(2), job(3)}}},
                     {{"station", {{"uuid", "B"}}}, {"jobs", {job(4)}}}}}};
    auto reply = import(bundle);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(*reply, 2u);
    auto conn = operational::open_operational_db(dir_.path());
    ASSERT_TRUE(conn);
    EXPECT_EQ(probe::names(*conn, "SELECT job_id FROM print_jobs"),
              (std::set<std::string>{"2", "3"}));

    ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_uuid", "C"}}));
    auto other = import(bundle);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().text, "No jobs found for this station (UUID: C) in the bundle.");
}

TEST_F(PrintJobFile, RefusalsComeBeforeAnyJobIsStored) {
    struct Case {
        Json content;
        std::string error;
    };
    const Case cases[] = {
        {Json::array(), "Invalid print job file: root must be an object"},
        {{{"jobs", {job(1)}}}, "Unknown print job file type: missing type"},
        {{{"type", "print_job_bundle"}}, "Unknown print job file type: print_job_bundle"},
        {{{"type", "PRINT_JOB_BUNDLE"}}, "Invalid PRINT_JOB_BUNDLE: missing stations array"},
        {{{"type", "PRINT_JOB"}, {"station", {{"uuid", "X"}}}, {"jobs", {job(1)}}},
         "Job file is for station \"unknown\" (X), not this station."},
        {{{"type", "PRINT_JOB"}, {"station", {{"uuid", "X"}, {"name", "Line 2"}}}},
         "Job file is for station \"Line 2\" (X), not this station."},
        {{{"type", "PRINT_JOB"}, {"jobs", {job(1), 5}}}, "Print job entry must be an object"},
        {{{"type", "PRINT_JOB"}}, "Print job file has no jobs array"},
    };
    for (const Case& c : cases) {
        auto r = import(c.content);
        ASSERT_FALSE(r) << c.content.dump();
        EXPECT_EQ(r.error().text, c.error);
    }
    EXPECT_EQ(count(dir_.path(), "print_jobs"), 0);

    auto wrong = import({{"type", "PRINT_JOB"}, {"jobs", Json::array()}}, "jobs.json");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text, "Unexpected file extension. Expected: .mkj");

    // Without an identity even a file that is not an object is refused for that reason.
    stdfs::remove(dir_ / "identity.json");
    auto anonymous = import(Json::array());
    ASSERT_FALSE(anonymous);
    EXPECT_EQ(anonymous.error().text,
              "Station identity not configured. Import identity file first.");
}

TEST_F(PrintJobFile, SingleStationFileWithoutStationIsAcceptedAndTypeIsSet) {
    Json element = job(9);
    element["type"] = "SOMETHING_ELSE";
    auto reply = import({{"type", "PRINT_JOB"}, {"jobs", {element}}});
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(*reply, 1u);
    auto again =
        import({{"type", "PRINT_JOB"}, {"station", {{"uuid", "B"}}}, {"jobs", Json::array()}});
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0u);
}

}  // namespace
