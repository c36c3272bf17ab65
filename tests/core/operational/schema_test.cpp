/*
 * Checks what opening the operational database does to the disk and the schema: creating it from
 * nothing, setting up connections, upgrading an older file and reporting failures. Each test works
 * in its own temporary directory and opens client_data.db there through open_operational_db, then
 * inspects the result with SQL probes on the returned connection. The expected object names are
 * held in sets, while the older layout is kept as SQL text that is run before the open under test.
 */
#include "core/operational/schema.h"
#include "core/operational/database.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using sqlite::Connection;

// Compared for equality, not inclusion: a table added to the schema must be added here too, and a
// dropped one removed. operational_totals is absent because it is a view, checked separately.
const std::set<std::string> kTables = {"station",
                                       "nomenclature",
                                       "container",
                                       "operators",
                                       "barcodes",
                                       "labels",
                                       "pallet",
                                       "boxes",
                                       "pack",
                                       "pack_label_dismissals",
                                       "pack_label_refusals",
                                       "pack_requests",
                                       "due_labels",
                                       "due_labels_backfill",
                                       "native_box_label_sources",
                                       "native_label_drawings",
                                       "pan_load",
                                       "pan_lifts",
                                       "print_errors",
                                       "print_jobs",
                                       "printer_delivery_jobs",
                                       "operational_uncounted_ids",
                                       "catalogue_changes"};
// Holds only the indexes created by name. Those SQLite makes itself for UNIQUE constraints are
// filtered out by objects().
const std::set<std::string> kIndexes = {"idx_printer_delivery_state_created",
                                        "idx_printer_delivery_idempotency",
                                        "idx_printer_delivery_key",
                                        "idx_pack_box_status",
                                        "idx_pack_number",
                                        "idx_boxes_nom_status",
                                        "idx_boxes_open",
                                        "idx_boxes_pallet_status",
                                        "idx_nomenclature_name",
                                        "idx_due_labels_open"};
// Also an exact set. A trigger lost from the schema would raise no error by itself when rows
// change, so this comparison is what reveals it.
const std::set<std::string> kTriggers = {"operational_totals_pack_delete",
                                         "operational_totals_pack_status",
                                         "operational_totals_box_delete",
                                         "operational_totals_box_status",
                                         "catalogue_changes_nomenclature_insert",
                                         "catalogue_changes_nomenclature_update",
                                         "catalogue_changes_nomenclature_delete",
                                         "catalogue_changes_container_insert",
                                         "catalogue_changes_container_update",
                                         "catalogue_changes_container_delete",
                                         "catalogue_changes_barcodes_insert",
                                         "catalogue_changes_barcodes_update",
                                         "catalogue_changes_barcodes_delete",
                                         "catalogue_changes_labels_insert",
                                         "catalogue_changes_labels_update",
                                         "catalogue_changes_labels_delete",
                                         "due_labels_settled_printed",
                                         "native_label_drawings_gone",
                                         "due_labels_may_be_on_paper",
                                         "due_labels_pack_deleted",
                                         "due_labels_box_deleted"};

// The name filter drops SQLite's own objects, such as sqlite_sequence, which exists because of
// AUTOINCREMENT columns, and the sqlite_autoindex entries. Without it the sets above could not
// match.
std::set<std::string> objects(Connection& conn, const std::string& type) {
    return probe::names(conn, "SELECT name FROM sqlite_master WHERE type = '" + type +
                                  "' AND name NOT LIKE 'sqlite_%'");
}

// Folds every CREATE statement into one string, so two calls can be compared to detect any schema
// change. The aggregate returns a single row, hence the single step, and group_concat skips the
// NULL sql of automatic indexes.
std::string schema_text(Connection& conn) {
    auto stmt = conn.prepare("SELECT group_concat(sql, ';') FROM sqlite_master ORDER BY name");
    EXPECT_TRUE(stmt);
    EXPECT_TRUE(stmt->step().value_or(false));
    return stmt->column_text(0);
}

TEST(OpenOperationalDb, CreatesMissingFolderAndFullSchema) {
    support::TempDir dir;
    // Three levels are missing, so creating just the last folder would not be enough.
    fs::path data_dir = dir / "not/yet/there";
    auto conn = operational::open_operational_db(data_dir);
    ASSERT_TRUE(conn) << conn.error().text;
    EXPECT_TRUE(fs::exists(data_dir / "client_data.db"));

    EXPECT_EQ(objects(*conn, "table"), kTables);
    EXPECT_EQ(objects(*conn, "index"), kIndexes);
    EXPECT_EQ(objects(*conn, "trigger"), kTriggers);
    EXPECT_EQ(objects(*conn, "view"), std::set<std::string>{"operational_totals"});

    EXPECT_EQ(probe::text(*conn, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(probe::scalar(*conn, "PRAGMA synchronous"), 1);  // NORMAL
    EXPECT_EQ(probe::scalar(*conn, "PRAGMA temp_store"), 2);   // MEMORY
    EXPECT_EQ(probe::scalar(*conn, "PRAGMA foreign_keys"), 1);
    // With SQLite's default of no timeout, a statement that meets another connection's lock would
    // fail at once instead of waiting up to five seconds.
    EXPECT_EQ(conn->busy_timeout(), std::chrono::milliseconds(5000));
    // The view must give its row even when there is nothing to count: id 1 with zero units and
    // zero boxes, not an empty result.
    EXPECT_EQ(probe::text(*conn,
                          "SELECT id || ',' || total_units || ',' || total_boxes "
                          "FROM operational_totals"),
              "1,0,0");
}

// The first connection has already created the schema when the second opens. An open that skipped
// its setup for an existing database would leave the second with SQLite's defaults, foreign keys
// normally unenforced among them.
TEST(OpenOperationalDb, EverySecondConnectionGetsTheConnectionPragmas) {
    support::TempDir dir;
    auto first = operational::open_operational_db(dir.path());
    auto second = operational::open_operational_db(dir.path());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(probe::scalar(*second, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(probe::scalar(*second, "PRAGMA temp_store"), 2);
    EXPECT_EQ(probe::scalar(*second, "PRAGMA synchronous"), 1);
}

// The tables as a release before the nine newer columns created them.
constexpr const char* kOlderSchema = R"sql(
CREATE TABLE nomenclature (
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, article TEXT,
    exp_date INTEGER NOT NULL, portion_container_id INTEGER, box_container_id INTEGER,
    templates_pack_label INTEGER, templates_box_label INTEGER, close_box_counter INTEGER,
    extra_data TEXT);
CREATE TABLE pallet (
    id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT NOT NULL UNIQUE,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME,
    status TEXT NOT NULL DEFAULT 'Open', weight REAL, weight_netto REAL, weight_brutto REAL);
CREATE TABLE boxes (
    id INTEGER PRIMARY KEY AUTOINCREMENT, pallete_id INTEGER NOT NULL REFERENCES pallet(id),
    number TEXT NOT NULL UNIQUE, created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME, status TEXT NOT NULL DEFAULT 'Open', weight_netto REAL,
    weight_brutto REAL, nomenclature_id INTEGER REFERENCES nomenclature(id));
CREATE TABLE pack (
    id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT NOT NULL,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP, box_id INTEGER NOT NULL REFERENCES boxes(id),
    nomenclature_id INTEGER NOT NULL REFERENCES nomenclature(id), weight_netto REAL NOT NULL,
    weight_brutto REAL NOT NULL, barcode_value TEXT, station_number TEXT, status TEXT NOT NULL,
    production_date TEXT, expiration_date TEXT, batch TEXT);
CREATE TABLE print_jobs (
    id INTEGER PRIMARY KEY AUTOINCREMENT, job_id INTEGER NOT NULL UNIQUE,
    nomenclature_id INTEGER NOT NULL, nomenclature_name TEXT NOT NULL,
    nomenclature_article TEXT, quantity REAL NOT NULL, quantity_unit TEXT NOT NULL DEFAULT 'pcs',
    batch_number TEXT, printed_qty REAL NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'pending', created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    completed_at DATETIME);
INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Cheese', 30);
INSERT INTO pallet (id, number) VALUES (1, 'P1');
INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES
    (1, 1, 'B1', 'Closed', 1), (2, 1, 'B2', 'Deleted', 1), (3, 1, 'B3', 'Open', 1);
INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, status) VALUES
    ('1', 1, 1, 1.5, 1.6, 'Printed'), ('2', 1, 1, 1.5, 1.6, 'Deleted'),
    ('3', 3, 1, 1.5, 1.6, 'Printed'), ('4', 3, 1, 1.5, 1.6, 'Printed');
INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity)
    VALUES (77, 1, 'Cheese', 10);
)sql";

// Builds the older file, opens it once to upgrade it and checks columns, defaults and totals, then
// opens it again to show that the upgrade does not repeat itself.
TEST(OpenOperationalDb, OlderDatabaseGainsNewColumnsKeepsRowsAndCountsTotalsOnce) {
    support::TempDir dir;
    {
        // The inner scope ends this connection before the open under test, so the upgrade meets a
        // file nobody else is using.
        auto old = Connection::open(dir / "client_data.db");
        ASSERT_TRUE(old);
        probe::exec(*old, kOlderSchema);
    }
    auto conn = operational::open_operational_db(dir.path());
    ASSERT_TRUE(conn) << conn.error().text;

    // Walks the list declared by the schema code, so a column added to that list is checked here
    // without editing the test.
    for (const auto& c : operational::kMigratedColumns) {
        auto columns = probe::names(
            *conn, "SELECT name FROM pragma_table_info('" + std::string(c.table) + "')");
        EXPECT_TRUE(columns.contains(std::string(c.column))) << c.table << "." << c.column;
    }
    EXPECT_EQ(probe::text(*conn, "SELECT name FROM nomenclature WHERE id = 1"), "Cheese");
    // The conditions are joined into one value that is 1 only if all hold. The pallet template
    // stays NULL, while the weight columns must be 0: a NULL in any of them would keep the result
    // from being 1.
    EXPECT_EQ(probe::scalar(*conn,
                            "SELECT templates_pallet_label IS NULL AND "
                            "is_fixed_weight = 0 AND fixed_weight_grams = 0 AND "
                            "min_weight_grams = 0 AND max_weight_grams = 0 "
                            "FROM nomenclature WHERE id = 1"),
              1);
    EXPECT_EQ(probe::scalar(*conn, "SELECT marking_date IS NULL FROM print_jobs WHERE job_id = 77"),
              1);
    // All four packs count, including pack '2', already Deleted: the upgrade leaves its deleted_at
    // NULL and does not make up a time.
    EXPECT_EQ(probe::scalar(*conn,
                            "SELECT COUNT(*) FROM pack WHERE operator_uuid IS NULL AND "
                            "operator_name IS NULL AND deleted_at IS NULL"),
              4);
    // Counted from the rows that were there: 3 live packs, 2 live boxes.
    EXPECT_EQ(probe::scalar(*conn, "SELECT total_units FROM operational_totals"), 3);
    // The Closed and Open boxes count and the Deleted one does not, so 3 - 1 = 2. Packs follow the
    // same rule: 4 - 1 = 3.
    EXPECT_EQ(probe::scalar(*conn, "SELECT total_boxes FROM operational_totals"), 2);

    // A later open must neither alter the schema nor count the rows again.
    std::string schema_before = schema_text(*conn);
    // Skews the stored correction on purpose so that a recount would show. The totals fall to 3 -
    // 2 = 1 and 2 - 1 = 1; if the next open counted the rows again, they would return to 3 and 2.
    probe::exec(*conn,
                "UPDATE operational_uncounted_ids SET pack_ids = pack_ids + 2, box_ids = "
                "box_ids + 1");
    auto again = operational::open_operational_db(dir.path());
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(schema_text(*again), schema_before);
    EXPECT_EQ(probe::scalar(*again, "SELECT total_units FROM operational_totals"), 1);
    EXPECT_EQ(probe::scalar(*again, "SELECT total_boxes FROM operational_totals"), 1);
    // The lower totals come from the correction alone; no pack row was removed.
    EXPECT_EQ(probe::scalar(*again, "SELECT COUNT(*) FROM pack"), 4);
}

TEST(OpenOperationalDb, ReportsEachFailingStepWithItsContext) {
    support::TempDir dir;
    // Each obstacle stops a different step. A plain file named blocker prevents creating a folder
    // beneath it, 4096 bytes of 'x' are not a database, and a folder named client_data.db cannot
    // be opened as a file.
    support::write_text(dir / "blocker", "a file where a folder should be");
    support::write_text(dir / "garbage/client_data.db", std::string(4096, 'x'));
    fs::create_directories(dir / "folder-db/client_data.db");
    struct Case {
        fs::path data_dir;
        std::string prefix;
    } cases[] = {
        {dir / "blocker/sub",
         "failed to create database directory " + (dir / "blocker/sub").string()},
        {dir / "garbage", "failed to initialize sync schema: "},
        {dir / "folder-db",
         "failed to open database " + (dir / "folder-db/client_data.db").string() + ": "},
    };
    for (const auto& c : cases) {
        auto conn = operational::open_operational_db(c.data_dir);
        ASSERT_FALSE(conn) << c.data_dir;
        // Only the start is compared, since the rest of a message may carry the system's or
        // SQLite's own wording.
        EXPECT_TRUE(conn.error().text.starts_with(c.prefix)) << conn.error().text;
    }
}

// A data directory spelled like a URI is still a folder name.
TEST(OpenOperationalDb, RelativeFolderStartingWithFileIsAPlainPath) {
    support::TempDir dir;
    fs::path before = fs::current_path();
    // The name has to stay relative to begin with "file:", so the working directory moves to the
    // temporary one. That setting is shared by the whole process and is put back before the first
    // assertion, which could otherwise return early and leave later tests in a removed folder.
    fs::current_path(dir.path());
    // Read as a URI, the part after '?' would be taken as parameters and no such folder would be
    // used. Finding client_data.db under the literal name shows that the path was taken as it
    // stands.
    auto conn = operational::open_operational_db("file:station?mode=memory");
    fs::current_path(before);
    ASSERT_TRUE(conn) << conn.error().text;
    EXPECT_TRUE(fs::exists(dir / "file:station?mode=memory/client_data.db"));
}

}  // namespace
