/*
 * Runs whole synchronisation documents through the import against a temporary station and compares
 * what the database and the identity file hold before and after. Successful imports are checked
 * for row counts, stored values and the receipt time. Refused or failing ones must leave the
 * station as it was, so the fixture condenses its state into one string that can be compared. Most
 * cases import a valid document first, because the identity lock and the rollback only show
 * against existing data.
 */
#include "core/processor/import.h"
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "tests/core/processor/processor_fixture.h"
#include "tests/support/unified_document.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace {

using json::Json;

// The client version that a document's minimum is measured against. The refused minimums "2.0.5"
// and "2.1" and the accepted "2.0.4" variants are chosen around it, so changing it means
// revisiting those cases.
constexpr const char* kVersion = "2.0.4";

// Adds to the station directory and database of its base a short import call, a snapshot for
// comparison and the smallest document the import accepts.
class ImportUnifiedData : public fixture::StationDir {
  protected:
    // Uses the default options, under which the identity lock is in force. The demo test calls the
    // import function directly to change that.
    common::Result<processor::ImportSummary> import(const Json& document) {
        return processor::import_unified_data(state_, kVersion, document);
    }
    // Everything an import may change, to compare before and after; without `receipt` the time
    // the station applied its last document is left out, which every import writes anew.
    std::string station_data(bool receipt = true) {
        std::string out;
        for (const char* table :
             {"station", "nomenclature", "container", "barcodes", "labels", "operators", "pack"}) {
            out += table_dump(table) + "\n";
        }
        // A missing file gets its own marker, so the snapshot can tell a station that never had an
        // identity from one whose file is empty.
        std::filesystem::path identity = dir_ / "identity.json";
        if (!std::filesystem::exists(identity)) {
            out += "<no identity>";
        } else if (receipt) {
            out += support::read_text(identity);
        } else {
            // Parsed and written out again without the receipt time. Both snapshots in a
            // comparison must use the same setting, since the raw text and the re-serialised text
            // may differ in layout.
            Json written = Json::parse(support::read_text(identity));
            written.erase("received_at");
            out += written.dump();
        }
        // The printer configuration is part of the snapshot because an import also produces
        // printer settings, and a refused one must not alter them.
        out += persisted::load_printer_config(state_).dump();
        return out;
    }
    // Holds just the meta, station and payload blocks, with an empty payload unless a test
    // supplies one. The station is always "A" with number 7, so importing it repeatedly passes the
    // identity lock.
    static Json minimal(Json payload = Json::object()) {
        return {{"meta", {{"type", "full_sync"}, {"generated_at", "2024-05-14T06:00:00Z"}}},
                {"station",
                 {{"uuid", "A"}, {"number", 7}, {"name", "Линия"}, {"server_url", "10.0.0.5"}}},
                {"payload", std::move(payload)}};
    }
};

// A UTC time as the import writes it: "2026-12-18T06:00:00Z" (such texts sort by time).
std::string utc_text(std::time_t at) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    // The text takes 20 characters and a terminating zero, well within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

TEST_F(ImportUnifiedData, RealisticDocumentImportsIntoFreshDatabaseAndAgainOverItself) {
    // Taken before the import and cut to whole seconds like the stored time, so it can equal the
    // receipt time but not exceed it while the clock runs forward.
    const std::string started = utc_text(std::time(nullptr));
    Json document = support::make_unified_document();
    auto first = import(document);
    ASSERT_TRUE(first) << first.error().text;
    // The sum of the master tables: 300 products and 25 operators, with 12, 6 and 8 rows in the
    // others, 351 in all. The station's own row is not counted.
    EXPECT_EQ(first->master_rows, 300u + 12 + 6 + 8 + 25);
    EXPECT_EQ(first->kind, "full_sync");
    EXPECT_EQ(first->message, "full_sync processed successfully.");
    EXPECT_EQ(first->printer_settings["serverIp"], "127.0.0.1");
    EXPECT_EQ(count("nomenclature"), 300);
    EXPECT_EQ(count("operators"), 25);
    auto product = rows(
        "SELECT portion_container_id, box_container_id, extra_data, is_fixed_weight, "
        "fixed_weight_grams FROM nomenclature WHERE id = 10");
    // The JSON library sorts object keys, so the dump has a fixed order whatever the order of the
    // SELECT. The extra data is an object in the document but is stored as JSON text, which is why
    // its quotes are escaped here.
    EXPECT_EQ(product[0].dump(),
              R"({"box_container_id":12,"extra_data":"{\"origin\":\"RU\",\"price\":110}",)"
              R"("fixed_weight_grams":500.0,"is_fixed_weight":1,"portion_container_id":11})");
    auto identity = persisted::load_identity(state_);
    ASSERT_TRUE(identity);
    // The number is kept as text padded to two digits, and the identity lock compares it in this
    // form.
    EXPECT_EQ((*identity)["station_number"], "07");
    Json written = Json::parse(support::read_text(dir_ / "identity.json"));
    // Beside the document's time, when this station applied it: this run's own clock.
    ASSERT_TRUE(written["received_at"].is_string());
    const std::string received = written["received_at"].get<std::string>();
    EXPECT_LE(started, received);
    EXPECT_LE(received, utc_text(std::time(nullptr)));
    // Removed once its range is checked, so the rest of the file can be compared exactly,
    // including that it holds no further keys.
    written.erase("received_at");
    EXPECT_EQ(written, (Json{{"station_uuid", "7d3f0c52-52a1-4b8e-9a37-1f6a0c1e2b44"},
                             {"station_number", "07"},
                             {"station_name", "Линия фасовки 7"},
                             {"server_url", "http://127.0.0.1:8000/api"},
                             {"last_sync_time", "2024-05-14T06:00:00Z"}}));

    // Production recorded between two synchronisations survives the second one untouched.
    exec(
        "INSERT INTO pallet (id, number) VALUES (1, 'PL-1');"
        "INSERT INTO boxes (id, pallete_id, number, nomenclature_id) VALUES (1, 1, 'B-1', 5);"
        "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, status) "
        "VALUES ('P-1', 1, 5, 1.2, 1.25, 'Active')");
    // The second import's receipt time is its own, a later second when the clock ticked in
    // between; all else stays as it was.
    std::string before = station_data(false);
    auto second = import(document);
    ASSERT_TRUE(second) << second.error().text;
    EXPECT_EQ(second->master_rows, first->master_rows);
    // The snapshot was taken after the production rows were inserted and covers the pack table, so
    // a second import that touched the pack would show up here as well as any change to the master
    // data.
    EXPECT_EQ(station_data(false), before);
    const auto again = Json::parse(support::read_text(dir_ / "identity.json"))["received_at"];
    ASSERT_TRUE(again.is_string());
    // A plain text comparison is enough because the format has fixed width and runs from year to
    // second. Equality is allowed, as both imports may fall within one second.
    EXPECT_LE(received, again.get<std::string>());
    EXPECT_LE(again.get<std::string>(), utc_text(std::time(nullptr)));
}

// Puts usable and unusable records side by side in each list. Entries that are not objects or lack
// a required value are skipped without failing the document, while the usable ones beside them are
// stored.
TEST_F(ImportUnifiedData, RecordsFollowTheValueRules) {
    // Both "containers" and "container" are present on purpose: the first is used and the second
    // ignored. The packs are plain numbers, which is accepted because only the list itself has to
    // be an array.
    Json payload = {
        {"nomenclature",
         Json::array({{{"id", 3}, {"name", "A"}, {"portion_container", {{"id", 2}}}},
                      {{"id", 4},
                       {"name", "B"},
                       {"portion_container_id", nullptr},
                       {"portion_container", 4},
                       {"box_container_id", 5},
                       {"box_container", 4},
                       {"extra_data", ""},
                       {"is_fixed_weight", 1}},
                      {{"id", 3}, {"name", "repeated id"}},
                      {{"id", 5}, {"name", nullptr}},
                      7,
                      "text"})},
        {"containers", Json::array({{{"id", 1}, {"name", "Лоток"}, {"weight", 0.015}}})},
        {"container", Json::array({{{"id", 9}, {"name", "ignored"}, {"weight", 1}}})},
        {"barcodes", Json::array({{{"id", 1}, {"name", "one"}, {"structure", "{\"same\":1}"}},
                                  {{"id", 2}, {"name", "two"}, {"structure", "{\"same\":1}"}},
                                  {{"id", 3}, {"name", "no structure"}}})},
        {"labels", Json::array({{{"id", 1}, {"name", "L"}, {"structure", {{"b", 1}, {"a", 2}}}},
                                {{"id", 2}, {"name", "E"}, {"structure", ""}}})},
        {"operators", Json::array({{{"uuid", "u1"}, {"full_name", "Иван"}, {"is_active", "yes"}},
                                   {{"uuid", "u2"}},
                                   {{"uuid", nullptr}, {"full_name", "no uuid"}}})},
        {"station_number", Json::array()},
        {"packs", Json::array({1, 2})},
    };
    auto summary = import(minimal(payload));
    ASSERT_TRUE(summary) << summary.error().text;
    // 2 products, 1 container, 2 barcodes (the second replaces the first), 2 labels and
    // 2 operators (a missing full_name takes the column's default under OR REPLACE).
    EXPECT_EQ(summary->master_rows, 9u);
    auto products = rows(
        "SELECT id, exp_date, portion_container_id, box_container_id, "
        "close_box_counter, extra_data, is_fixed_weight, min_weight_grams "
        "FROM nomenclature ORDER BY id");
    // Of six entries two remain: the repeated id 3, the null name, the number and the text are
    // dropped.
    ASSERT_EQ(products.size(), 2u);
    // The link to container 2 proves that the first record with id 3 was kept, since the repeated
    // one has no container. It also shows the defaults for absent fields: zeros, an empty object
    // as text for the extra data, and null for the missing box container.
    EXPECT_EQ(products[0].dump(),
              R"({"box_container_id":null,"close_box_counter":0,"exp_date":0,"extra_data":"{}",)"
              R"("id":3,"is_fixed_weight":0,"min_weight_grams":0.0,"portion_container_id":2})");
    // A null portion_container_id falls back to portion_container, giving 4. Where both are
    // filled, the explicit id wins, so the box container is 5 and not 4.
    EXPECT_EQ(products[1]["portion_container_id"], 4);
    EXPECT_EQ(products[1]["box_container_id"], 5);
    EXPECT_EQ(products[1]["extra_data"], "");
    // The document gives the number 1 here and the stored flag is 0, whereas the operator's "yes"
    // further down is stored as 1. The two flags do not share one conversion.
    EXPECT_EQ(products[1]["is_fixed_weight"], 0);
    EXPECT_EQ(rows("SELECT id FROM container")[0]["id"], 1);
    // The opposite of the products: two barcodes with the same structure collide and the later one
    // stays. Both still count in the summary, so its total can exceed the rows left in the tables.
    EXPECT_EQ(rows("SELECT group_concat(id) AS ids FROM barcodes")[0]["ids"], "2");
    auto labels = rows("SELECT structure FROM labels ORDER BY id");
    // A label's structure is serialised again, which sorts its keys: b before a in the document
    // becomes a before b. For the same reason empty text is stored as two quote characters, while
    // the product's empty extra data stays empty.
    EXPECT_EQ(labels[0]["structure"], R"({"a":2,"b":1})");
    EXPECT_EQ(labels[1]["structure"], "\"\"");
    auto operators = rows("SELECT uuid, full_name, is_active FROM operators ORDER BY uuid");
    ASSERT_EQ(operators.size(), 2u);
    EXPECT_EQ(operators[0]["is_active"], 1);
    EXPECT_EQ(operators[1]["full_name"], "");
    // The station block gives number 7, yet this column is null, because the payload's
    // station_number is an empty array. The number in the identity and the one in this table are
    // separate values.
    EXPECT_TRUE(rows("SELECT number FROM station")[0]["number"].is_null());
}

// The refused documents carry 5 products against the 20 already stored, so even a partly applied
// one would change the snapshot.
TEST_F(ImportUnifiedData, RefusedDocumentsChangeNothing) {
    ASSERT_TRUE(import(support::make_unified_document({.products = 20})));
    // Taken with the receipt time, unlike in the repeated import: a refused document must not
    // renew that either.
    std::string before = station_data();
    support::UnifiedDocumentShape other_station{.products = 5};
    other_station.station_uuid = "B";
    support::UnifiedDocumentShape other_number{.products = 5};
    other_number.station_number = 8;
    support::UnifiedDocumentShape too_new{.products = 5};
    too_new.min_client_version = "2.0.5";
    support::UnifiedDocumentShape minor_too_new{.products = 5};
    // Has only two parts, so the comparison must go part by part: 2.1 is above 2.0.4 because 1
    // exceeds 0 in the second place.
    minor_too_new.min_client_version = "2.1";
    // Changes one value in an otherwise valid document, so the expected message can only come from
    // that value. Indexing by JSON pointer also creates a key that is absent, as the optional ones
    // may be.
    auto broken = [](const char* pointer, Json value) {
        Json document = support::make_unified_document({.products = 5});
        document[Json::json_pointer(pointer)] = std::move(value);
        return document;
    };
    const std::string uuid = "7d3f0c52-52a1-4b8e-9a37-1f6a0c1e2b44";
    // The messages are compared whole. The number 7.0 is refused because it is a floating-point
    // value in JSON, and "+7" because a sign is not accepted as part of a numeric string. The lock
    // messages show both identities with the number already padded.
    struct Case {
        Json document;
        std::string error;
    } cases[] = {
        {Json::array(), "Invalid unified data format: root must be an object."},
        {broken("/payload", 1), "Invalid unified data format: 'payload' must be an object."},
        {broken("/station/uuid", 5), "Invalid unified data format: 'uuid' must be a string."},
        {broken("/station/number", 7.0),
         "Invalid unified data format: 'station.number' must be an integer or numeric string."},
        {broken("/station/number", "+7"),
         "Invalid unified data format: 'station.number' must be an integer or numeric string."},
        {broken("/station/server_url", nullptr),
         "Invalid unified data format: 'server_url' must be a string."},
        {broken("/meta/generated_at", 1),
         "Invalid unified data format: 'generated_at' must be a string."},
        {broken("/payload/packs", Json::object()),
         "Invalid unified data format: 'payload.packs' must be an array when present."},
        {broken("/meta/server_version", 1),
         "Invalid unified data format: 'meta.server_version' must be a string when present."},
        {support::make_unified_document(too_new),
         "Версия клиента 2.0.4 устарела. Минимальная совместимая версия: 2.0.5. Обновите "
         "Morvenkast перед синхронизацией."},
        {support::make_unified_document(minor_too_new),
         "Версия клиента 2.0.4 устарела. Минимальная совместимая версия: 2.1. Обновите "
         "Morvenkast перед синхронизацией."},
        {support::make_unified_document(other_station),
         "Идентификация станции заблокирована: текущая " + uuid + " / 07, новая B / 07."},
        {support::make_unified_document(other_number),
         "Идентификация станции заблокирована: текущая " + uuid + " / 07, новая " + uuid +
             " / 08."},
    };
    for (const Case& c : cases) {
        auto summary = import(c.document);
        ASSERT_FALSE(summary) << c.error;
        EXPECT_EQ(summary.error().text, c.error);
    }
    // One comparison after the loop covers all the refusals, as a change made by any of them would
    // remain visible here.
    EXPECT_EQ(station_data(), before);

    // Minimums that do not exceed 2.0.4 are accepted, with a leading "v" or a trailing suffix
    // making no difference. The station number with spaces around it must also pass the lock as
    // 07. These imports do change the station, so they follow the snapshot comparison.
    for (const char* minimum : {"v2.0.4", "2.0.4-beta", "2.0", ""}) {
        support::UnifiedDocumentShape shape{.products = 5};
        shape.min_client_version = minimum;
        shape.station_number = " 07 ";
        EXPECT_TRUE(import(support::make_unified_document(shape))) << minimum;
    }
}

// The same document is tried twice. Under the default options the changed uuid is refused, which
// shows that the lock is active, and only the explicit option lets it through. The new uuid then
// replaces the stored identity, so later imports are measured against the demo one.
TEST_F(ImportUnifiedData, DemoModeMayWaiveTheIdentityLock) {
    ASSERT_TRUE(import(minimal()));
    Json demo = minimal();
    demo["station"]["uuid"] = "demo-0000-0000-0000-000000000001";
    EXPECT_FALSE(import(demo));
    processor::ImportOptions options;
    options.identity_lock = processor::IdentityLock::WaiveForDemoMode;
    auto summary = processor::import_unified_data(state_, kVersion, demo, options);
    ASSERT_TRUE(summary) << summary.error().text;
    EXPECT_EQ((*persisted::load_identity(state_))["station_uuid"],
              "demo-0000-0000-0000-000000000001");
}

TEST_F(ImportUnifiedData, FailureInsideTheTransactionLeavesTheStationAsItWas) {
    // 40 products now and 60 in the failing document make a partial import visible in the count
    // alone.
    ASSERT_TRUE(import(support::make_unified_document({.products = 40})));
    // Taken before the trigger is created. The snapshot reads table contents and not the schema,
    // so the trigger itself does not disturb the comparison.
    std::string before = station_data();
    exec(
        "CREATE TRIGGER refuse_station BEFORE INSERT ON station "
        "BEGIN SELECT RAISE(ABORT, 'station row refused'); END;");
    auto summary = import(support::make_unified_document({.products = 60}));
    ASSERT_FALSE(summary);
    // The database's own text follows the import's description of the step, so the message tells
    // both where and why it failed.
    EXPECT_EQ(summary.error().text, "failed to update station identity: station row refused");
    EXPECT_EQ(station_data(), before);
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open. That 40 products remain therefore depends on the import rolling back the rest itself.
    EXPECT_EQ(count("nomenclature"), 40);
}

// The tables and the identity file cannot be written in one database transaction, so a failure to
// write the file has to undo the table changes as well. Otherwise the two could describe different
// stations.
TEST_F(ImportUnifiedData, IdentityWriteFailureRollsTheTablesBack) {
    ASSERT_TRUE(import(
        minimal({{"containers", Json::array({{{"id", 1}, {"name", "a"}, {"weight", 1}}})}})));
    // Only these two tables are compared, not the full snapshot: that would try to read
    // identity.json as a file, and here it becomes a folder.
    std::string tables = table_dump("container") + table_dump("station");
    // A folder where the identity file belongs: the atomic replace cannot put a file there.
    std::filesystem::remove(dir_ / "identity.json");
    std::filesystem::create_directories(dir_ / "identity.json" / "blocked");
    auto summary = import(minimal());
    ASSERT_FALSE(summary);
    EXPECT_EQ(table_dump("container") + table_dump("station"), tables);
    // The folder and its content must still be there, so the import may not clear the path by
    // force to put its file in place.
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "identity.json" / "blocked"));
}

}  // namespace
