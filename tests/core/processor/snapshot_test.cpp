#include "core/processor/snapshot.h"
#include "tests/core/processor/processor_fixture.h"

namespace {

class Snapshot : public fixture::StationDir {};

TEST_F(Snapshot, FreshStationAnswersFiveEmptyArrays) {
    auto snapshot = processor::export_full_snapshot(dir_.path() / "new");
    ASSERT_TRUE(snapshot) << snapshot.error().text;
    EXPECT_EQ(snapshot->dump(),
              R"({"barcodes":[],"containers":[],"labels":[],"nomenclature":[],"packs":[]})");
}

TEST_F(Snapshot, CopiesEveryColumnAsStored) {
    exec(
        "INSERT INTO container (id, name, weight) VALUES (1, 'Лоток', 0.5);"
        "INSERT INTO nomenclature (id, name, article, exp_date, extra_data) "
        "VALUES (12, 'Сыр', NULL, 30, '{\"price\":899}');"
        "INSERT INTO pallet (id, number) VALUES (1, 'PL-1');"
        "INSERT INTO boxes (id, pallete_id, number, nomenclature_id) VALUES (1, 1, 'B-1', 12);"
        "INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
        "status, deleted_at) VALUES (5, 'P-5', 1, 12, 1.25, 1.3, 'Deleted', "
        "'2024-05-14T10:00:00Z');"
        "INSERT INTO barcodes (id, name, structure) VALUES (3, 'bad', CAST(X'C328' AS TEXT));");
    auto snapshot = processor::export_full_snapshot(dir_.path());
    ASSERT_TRUE(snapshot) << snapshot.error().text;
    const json::Json& product = (*snapshot)["nomenclature"][0];
    EXPECT_EQ(product["id"], 12);
    EXPECT_EQ(product["extra_data"], "{\"price\":899}");
    EXPECT_TRUE(product["article"].is_null());
    EXPECT_TRUE(product.contains("max_weight_grams"));
    EXPECT_EQ((*snapshot)["containers"][0]["weight"], 0.5);
    const json::Json& pack = (*snapshot)["packs"][0];
    EXPECT_EQ(pack["status"], "Deleted");
    EXPECT_EQ(pack["deleted_at"], "2024-05-14T10:00:00Z");
    EXPECT_EQ((*snapshot)["barcodes"][0]["structure"], "\xEF\xBF\xBD(");
}

TEST_F(Snapshot, MissingTableIsReportedWithItsName) {
    auto conn = operational::open_operational_db(dir_.path());
    ASSERT_TRUE(conn);
    auto rows = processor::export_table_rows(*conn, "no_such_table");
    ASSERT_FALSE(rows);
    EXPECT_TRUE(rows.error().text.starts_with("failed to prepare no_such_table export: "))
        << rows.error().text;
}

}  // namespace
