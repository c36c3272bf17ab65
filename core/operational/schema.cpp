#include "core/operational/schema.h"

namespace operational {

const std::string_view kDueLabelsTableSql = R"sql(
-- The labels the station owes (due_labels.h): one row per pack, per closed box whose label is
-- due and per pallet sheet, written with the record, the close or the sheet; settled once
-- printed, declined or deleted.
CREATE TABLE IF NOT EXISTS due_labels (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    label_key TEXT NOT NULL UNIQUE,
    kind TEXT NOT NULL CHECK (kind = 'pack' OR kind = 'box' OR kind = 'pallet'),
    item_id INTEGER NOT NULL,
    request_key TEXT,
    run TEXT NOT NULL DEFAULT '',
    refusal TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
    settled TEXT CHECK (settled = 'printed' OR settled = 'declined' OR settled = 'deleted'),
    settled_at TEXT,
    origin TEXT NOT NULL DEFAULT 'web' CHECK (origin IN ('web', 'native')),
    may_be_on_paper INTEGER NOT NULL DEFAULT 0,
    answer TEXT CHECK (answer IN ('no-copy')),
    answered_at TEXT
);
)sql";

const std::string_view kDeliveryJobsTableSql = R"sql(
CREATE TABLE IF NOT EXISTS printer_delivery_jobs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    job_id TEXT NOT NULL UNIQUE,
    state TEXT NOT NULL CHECK (state IN ('queued', 'rendering', 'sending', 'accepted', 'uncertain', 'failed', 'cancelled')),
    printer_id TEXT NOT NULL,
    printer_name TEXT NOT NULL DEFAULT '',
    physical_key TEXT NOT NULL,
    protocol TEXT NOT NULL,
    connection TEXT NOT NULL,
    idempotency_key TEXT,
    fingerprint TEXT NOT NULL,
    config_json TEXT NOT NULL,
    action_kind TEXT NOT NULL,
    action_json TEXT NOT NULL,
    payload BLOB NOT NULL,
    payload_bytes INTEGER NOT NULL,
    attempt_count INTEGER NOT NULL DEFAULT 0,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    accepted_at_ms INTEGER,
    last_error TEXT,
    receipt_json TEXT
);
)sql";

// The key index serves the label jobs of one pack, whatever printer they went to.
const std::string_view kDeliveryJobsIndexesSql = R"sql(
CREATE INDEX IF NOT EXISTS idx_printer_delivery_state_created
    ON printer_delivery_jobs (state, created_at_ms DESC);
CREATE INDEX IF NOT EXISTS idx_printer_delivery_idempotency
    ON printer_delivery_jobs (physical_key, idempotency_key, created_at_ms DESC);
CREATE INDEX IF NOT EXISTS idx_printer_delivery_key
    ON printer_delivery_jobs (idempotency_key);
)sql";

namespace {

// WAL lets the durable print store and the import services write beside the command
// handlers; the other PRAGMAs are per connection, so every open runs them. The checkpoint
// is the station's checkpoint thread's work (wal_checkpoint.h); a commit here only does it
// when that thread is missing and the WAL has grown to 10000 pages.
constexpr std::string_view kPragmasSql = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA temp_store = MEMORY;
PRAGMA foreign_keys = ON;
PRAGMA wal_autocheckpoint = 10000;
)sql";

constexpr std::string_view kOperationalTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS station (
    uuid TEXT PRIMARY KEY NOT NULL,
    number INTEGER,
    name TEXT,
    server_url TEXT,
    last_sync_time DATETIME
);
CREATE TABLE IF NOT EXISTS nomenclature (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    article TEXT,
    exp_date INTEGER NOT NULL,
    portion_container_id INTEGER,
    box_container_id INTEGER,
    templates_pack_label INTEGER,
    templates_box_label INTEGER,
    templates_pallet_label INTEGER,
    close_box_counter INTEGER,
    extra_data TEXT,
    is_fixed_weight INTEGER DEFAULT 0,
    fixed_weight_grams REAL DEFAULT 0,
    min_weight_grams REAL DEFAULT 0,
    max_weight_grams REAL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS container (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    weight REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS operators (
    uuid TEXT PRIMARY KEY NOT NULL,
    full_name TEXT NOT NULL DEFAULT '',
    short_code TEXT,
    pin_hash TEXT,
    is_active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS barcodes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    structure TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS labels (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    structure TEXT NOT NULL,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME
);
CREATE TABLE IF NOT EXISTS pallet (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    number TEXT NOT NULL UNIQUE,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME,
    status TEXT NOT NULL DEFAULT 'Open',
    weight REAL,
    weight_netto REAL,
    weight_brutto REAL
);
CREATE TABLE IF NOT EXISTS boxes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    pallete_id INTEGER NOT NULL REFERENCES pallet(id),
    number TEXT NOT NULL UNIQUE,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME,
    status TEXT NOT NULL DEFAULT 'Open',
    weight_netto REAL,
    weight_brutto REAL,
    nomenclature_id INTEGER REFERENCES nomenclature(id)
);
CREATE TABLE IF NOT EXISTS pack (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    number TEXT NOT NULL,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    box_id INTEGER NOT NULL REFERENCES boxes(id),
    nomenclature_id INTEGER NOT NULL REFERENCES nomenclature(id),
    weight_netto REAL NOT NULL,
    weight_brutto REAL NOT NULL,
    barcode_value TEXT,
    station_number TEXT,
    status TEXT NOT NULL,
    production_date TEXT,
    expiration_date TEXT,
    batch TEXT,
    operator_uuid TEXT,
    operator_name TEXT,
    deleted_at TEXT
);
CREATE TABLE IF NOT EXISTS pack_requests (
    request_key TEXT PRIMARY KEY NOT NULL,
    pack_id INTEGER NOT NULL,
    new_box_created INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS pack_label_dismissals (
    pack_id INTEGER PRIMARY KEY NOT NULL,
    dismissed_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS pack_label_refusals (
    pack_id INTEGER PRIMARY KEY NOT NULL,
    reason TEXT NOT NULL,
    refused_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
-- Marks that the labels owed before the ledger kept them were written into it, once.
CREATE TABLE IF NOT EXISTS due_labels_backfill (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    done_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
-- What an open box's label is drawn from, kept while the box is open: a synchronisation that
-- withdraws its product still leaves the box closable with its label.
CREATE TABLE IF NOT EXISTS native_box_label_sources (
    box_id INTEGER PRIMARY KEY,
    box_number TEXT NOT NULL,
    product_json TEXT NOT NULL,
    document_json TEXT,
    barcode_fields_json TEXT,
    box_tare REAL NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS pan_load (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    pack_id INTEGER NOT NULL,
    number TEXT NOT NULL,
    gross_kg REAL NOT NULL
);
-- Items the pan saw leave unlabelled, until a front end's operator closed the notice or the item
-- came back and got its pack.
CREATE TABLE IF NOT EXISTS pan_lifts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kg REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS print_errors (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_uid TEXT NOT NULL,
    level TEXT NOT NULL DEFAULT 'ERROR',
    message TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS print_jobs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    job_id INTEGER NOT NULL UNIQUE,
    nomenclature_id INTEGER NOT NULL,
    nomenclature_name TEXT NOT NULL,
    nomenclature_article TEXT,
    quantity REAL NOT NULL,
    quantity_unit TEXT NOT NULL DEFAULT 'pcs',
    batch_number TEXT,
    printed_qty REAL NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'pending',
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    completed_at DATETIME,
    marking_date TEXT
);
)sql";

// These serve the open box of a product, the open boxes of any product (few, however many boxes
// the day closed), the boxes of a pallet, the packs of a box, the live pack of a number, the
// catalogue ordered by name and the labels still owed.
constexpr std::string_view kOperationalIndexesSql = R"sql(
CREATE INDEX IF NOT EXISTS idx_pack_box_status ON pack (box_id, status);
CREATE INDEX IF NOT EXISTS idx_pack_number ON pack (number);
CREATE INDEX IF NOT EXISTS idx_boxes_nom_status ON boxes (nomenclature_id, status);
CREATE INDEX IF NOT EXISTS idx_boxes_open ON boxes (id) WHERE status = 'Open';
CREATE INDEX IF NOT EXISTS idx_boxes_pallet_status ON boxes (pallete_id, status);
CREATE INDEX IF NOT EXISTS idx_nomenclature_name ON nomenclature (name);
CREATE INDEX IF NOT EXISTS idx_due_labels_open ON due_labels (id) WHERE settled IS NULL;
)sql";

// What the native station's label jobs were drawn for (native_print/pack/drawn_for.h): the
// printer's settings that shape a label's bytes and the template it was drawn from, one row per
// job key, gone with the last job of its key.
constexpr std::string_view kLabelDrawingsSql = R"sql(
CREATE TABLE IF NOT EXISTS native_label_drawings (
    idempotency_key TEXT PRIMARY KEY NOT NULL,
    fingerprint TEXT NOT NULL,
    drawn_for TEXT NOT NULL,
    template_id INTEGER
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS native_label_drawings_gone
AFTER DELETE ON printer_delivery_jobs WHEN OLD.idempotency_key IS NOT NULL
BEGIN
    DELETE FROM native_label_drawings WHERE idempotency_key = OLD.idempotency_key AND NOT EXISTS
        (SELECT 1 FROM printer_delivery_jobs j WHERE j.idempotency_key = OLD.idempotency_key);
END;
)sql";

}  // namespace

const std::string& schema_script() {
    static const std::string script = [] {
        std::string s;
        for (std::string_view part :
             {kPragmasSql, kOperationalTablesSql, kDueLabelsTableSql, kDeliveryJobsTableSql,
              kDeliveryJobsIndexesSql, kOperationalIndexesSql, kLabelDrawingsSql}) {
            s.append(part);
        }
        return s;
    }();
    return script;
}

// Totals are kept so production counters never need a COUNT over pack or boxes. A record writes
// nothing of its own for them: pack and boxes take their ids from sqlite_sequence, which the
// insert writes anyway, so a total is the table's last id less the ids that count for no row
// (operational_uncounted_ids). Those are counted by the triggers below, whoever deletes a row or
// changes its status, by recount_totals after rows are written another way (a reset, a copy put
// back), and by the id floor for the ids it jumps over. A trigger on an insert would make SQLite
// keep a statement journal of every page the insert touches, a third of a record's cost; the
// insert triggers of earlier versions are dropped here, so no row counts twice. Existing rows are
// counted once, when row 1 is first made; a sequence edited below its table's rows by hand counts
// no ids as uncounted rather than fail the open. The catalogue's change count is kept the same
// way.
const std::string_view kTotalsScript = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS operational_uncounted_ids (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    pack_ids INTEGER NOT NULL CHECK (pack_ids >= 0),
    box_ids INTEGER NOT NULL CHECK (box_ids >= 0)
);
INSERT INTO operational_uncounted_ids (id, pack_ids, box_ids)
SELECT 1,
       MAX(0, COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'pack'), 0) -
                  (SELECT COUNT(*) FROM pack WHERE status != 'Deleted')),
       MAX(0, COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'boxes'), 0) -
                  (SELECT COUNT(*) FROM boxes WHERE status != 'Deleted'))
WHERE NOT EXISTS (SELECT 1 FROM operational_uncounted_ids WHERE id = 1);
CREATE VIEW IF NOT EXISTS operational_totals (id, total_units, total_boxes) AS
SELECT id,
       COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'pack'), 0) - pack_ids,
       COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'boxes'), 0) - box_ids
FROM operational_uncounted_ids;
DROP TRIGGER IF EXISTS operational_totals_pack_insert;
DROP TRIGGER IF EXISTS operational_totals_box_insert;
CREATE TRIGGER IF NOT EXISTS operational_totals_pack_delete
AFTER DELETE ON pack WHEN OLD.status != 'Deleted'
BEGIN
    UPDATE operational_uncounted_ids SET pack_ids = pack_ids + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS operational_totals_pack_status
AFTER UPDATE OF status ON pack WHEN (OLD.status != 'Deleted') != (NEW.status != 'Deleted')
BEGIN
    UPDATE operational_uncounted_ids
    SET pack_ids = pack_ids + (OLD.status != 'Deleted') - (NEW.status != 'Deleted')
    WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS operational_totals_box_delete
AFTER DELETE ON boxes WHEN OLD.status != 'Deleted'
BEGIN
    UPDATE operational_uncounted_ids SET box_ids = box_ids + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS operational_totals_box_status
AFTER UPDATE OF status ON boxes WHEN (OLD.status != 'Deleted') != (NEW.status != 'Deleted')
BEGIN
    UPDATE operational_uncounted_ids
    SET box_ids = box_ids + (OLD.status != 'Deleted') - (NEW.status != 'Deleted')
    WHERE id = 1;
END;
-- Every change of the catalogue a label is drawn from counts here, whoever makes it (an
-- import, the other station on the same data folder), so a print road may keep what it read
-- of the catalogue for as long as the count stays the same.
CREATE TABLE IF NOT EXISTS catalogue_changes (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    generation INTEGER NOT NULL
);
INSERT OR IGNORE INTO catalogue_changes (id, generation) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS catalogue_changes_nomenclature_insert
AFTER INSERT ON nomenclature
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_nomenclature_update
AFTER UPDATE ON nomenclature
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_nomenclature_delete
AFTER DELETE ON nomenclature
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_container_insert
AFTER INSERT ON container
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_container_update
AFTER UPDATE ON container
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_container_delete
AFTER DELETE ON container
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_barcodes_insert
AFTER INSERT ON barcodes
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_barcodes_update
AFTER UPDATE ON barcodes
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_barcodes_delete
AFTER DELETE ON barcodes
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_labels_insert
AFTER INSERT ON labels
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_labels_update
AFTER UPDATE ON labels
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS catalogue_changes_labels_delete
AFTER DELETE ON labels
BEGIN
    UPDATE catalogue_changes SET generation = generation + 1 WHERE id = 1;
END;
-- An owed label is settled as deleted in the very statement that deletes its pack or box, so
-- no label of an item that is gone stays owed (the ledger's other triggers: due_labels_schema).
CREATE TRIGGER IF NOT EXISTS due_labels_pack_deleted
AFTER UPDATE OF status ON pack WHEN NEW.status = 'Deleted' AND OLD.status IS NOT 'Deleted'
BEGIN
    UPDATE due_labels SET settled = 'deleted', settled_at = strftime('%Y-%m-%d %H:%M:%f', 'now')
    WHERE settled IS NULL AND label_key = 'record-pack:' || NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS due_labels_box_deleted
AFTER UPDATE OF status ON boxes WHEN NEW.status = 'Deleted' AND OLD.status IS NOT 'Deleted'
BEGIN
    UPDATE due_labels SET settled = 'deleted', settled_at = strftime('%Y-%m-%d %H:%M:%f', 'now')
    WHERE settled IS NULL AND label_key = 'record-box:' || NEW.id;
END;
COMMIT;
)sql";

const std::array<MigratedColumn, 9> kMigratedColumns = {{
    {"nomenclature", "templates_pallet_label", "INTEGER"},
    {"nomenclature", "is_fixed_weight", "INTEGER DEFAULT 0"},
    {"nomenclature", "fixed_weight_grams", "REAL DEFAULT 0"},
    {"nomenclature", "min_weight_grams", "REAL DEFAULT 0"},
    {"nomenclature", "max_weight_grams", "REAL DEFAULT 0"},
    {"print_jobs", "marking_date", "TEXT"},
    {"pack", "operator_uuid", "TEXT"},
    {"pack", "operator_name", "TEXT"},
    {"pack", "deleted_at", "TEXT"},
}};

}  // namespace operational
