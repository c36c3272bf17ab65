/*
 * Replaces the station's server-owned tables with the contents of one unified document and updates
 * the identity file and server address to match. The document is checked before anything is
 * opened; then the tables are cleared and refilled in a single SQLite transaction, the files are
 * written, and the commit comes last. SQLite cannot roll the files back, so their former contents
 * are remembered and restored when a later step fails. Single bad records are skipped, while any
 * other database error ends the whole import.
 */
#include "core/processor/import.h"

#include "core/operational/database.h"
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "core/processor/json_value.h"
#include "core/processor/unified_format.h"
#include "platform/fs/fs.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>

namespace processor {
namespace {

using sqlite::Connection;
using sqlite::Value;
using RowBuilder = std::function<std::optional<Row>(const json::Json&)>;

// A record is skipped when its own values are at fault. Anything else (disk full, I/O,
// a transaction SQLite rolled back by itself) must end the import, or the remaining records
// would be written outside the transaction.
bool record_is_at_fault(const Connection& conn) {
    // SQLite may report an extended code whose low byte is the primary one, so the mask is needed
    // for the cases to match: a unique violation, 2067, is 8 * 256 + 19 and becomes 19,
    // SQLITE_CONSTRAINT.
    switch (sqlite3_errcode(conn.handle()) & 0xff) {
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
        case SQLITE_RANGE:
            // Even an error of these kinds is blamed on the record only while the transaction is
            // still open.
            return conn.in_transaction();
        default:
            return false;
    }
}

// Returns the number of records written, not the number received: of ten records, one for which
// build gives no row and one that breaks a constraint, the result is 8. A list that is missing or
// not an array writes nothing and is no error, so a table cleared beforehand stays empty.
common::Result<std::uint64_t> import_records(Connection& conn, const json::Json* records,
                                             std::string_view label, std::string_view sql,
                                             const RowBuilder& build) {
    if (records == nullptr || !records->is_array()) return 0;
    auto stmt = conn.prepare_cached(sql);
    if (!stmt)
        return common::fail("failed to prepare " + std::string(label) + " import", stmt.error());
    std::uint64_t written = 0;
    for (const json::Json& record : *records) {
        auto row = build(record);
        if (!row) continue;
        auto done = (*stmt)->execute(*row);
        if (done) {
            ++written;
        } else if (!record_is_at_fault(conn)) {
            return common::fail("failed to import " + std::string(label) + " record", done.error());
        }
    }
    return written;
}

// Only finds the member; whether it is an array is checked by import_records. The pointer leads
// into the payload and is valid only as long as that is.
const json::Json* payload_array(const json::Json& payload, std::string_view name) {
    auto it = payload.find(name);
    return it == payload.end() ? nullptr : &*it;
}

// Brings the stored number to text so it can be compared with the header's: a stored 7 and a
// stored "7" both give 7. A missing number or one of another type gives empty text.
std::string identity_number_text(const json::Json& identity) {
    auto it = identity.find("station_number");
    if (it == identity.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return compact_json(*it);
    return {};
}

// Both the uuid and the number must match; with the same uuid, a stored number 3 still refuses a
// document for number 4. A station with no stored identity, or none with a text uuid, is not
// locked yet and accepts any document.
common::Status check_identity_lock(const persisted::PersistedState& state,
                                   const UnifiedHeader& head) {
    auto identity = persisted::load_identity(state);
    if (!identity) return common::ok();
    auto uuid = identity->find("station_uuid");
    if (uuid == identity->end() || !uuid->is_string()) return common::ok();
    const std::string& current_uuid = uuid->get_ref<const std::string&>();
    std::string current_number = identity_number_text(*identity);
    if (current_uuid == head.station_uuid && current_number == head.station_number_text) {
        return common::ok();
    }
    return common::fail("Идентификация станции заблокирована: текущая " + current_uuid + " / " +
                        current_number + ", новая " + head.station_uuid + " / " +
                        head.station_number_text + ".");
}

// What the import changes outside the database, kept so a failed commit can put it back.
struct SettingsBefore {
    std::optional<std::string> identity_bytes;  // none: there was no "identity.json"
    std::string server_ip;
};

// Has to run before write_settings, which overwrites both values. The identity is kept as raw
// bytes, so restoring it does not depend on its being valid JSON.
SettingsBefore remember_settings(const persisted::PersistedState& state) {
    SettingsBefore before;
    if (auto bytes = platform::fs::read_file(state.file(persisted::kIdentityFile))) {
        before.identity_bytes = std::move(*bytes);
    }
    json::Json config = persisted::load_printer_config(state);
    auto ip = config.find("serverIp");
    if (ip != config.end() && ip->is_string()) before.server_ip = ip->get<std::string>();
    return before;
}

// Undoes write_settings, also when that stopped halfway. An identity file that did not exist
// before is removed again, and the error code overload keeps a failed removal from throwing. The
// address is written back only when the import had begun to change it.
void restore_settings(const persisted::PersistedState& state, const SettingsBefore& before,
                      bool server_ip_changed) {
    std::filesystem::path identity = state.file(persisted::kIdentityFile);
    if (before.identity_bytes) {
        // Best effort while the import fails: the caller reports the import's own error.
        (void)platform::fs::write_file_atomic(identity, *before.identity_bytes);
    } else {
        std::error_code ec;
        std::filesystem::remove(identity, ec);
    }
    if (server_ip_changed) (void)persisted::store_server_ip(state, before.server_ip);
}

// The station's clock now, in UTC to the second: "2026-12-18T06:00:00Z".
std::string utc_now_text() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The text takes 20 characters and a terminator, so it fits. The trailing Z is correct only
    // because gmtime_r filled the fields in UTC.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Writes the identity and the server address; answers the printer settings afterwards. Beside
// the document's own time the identity keeps when this station applied it ("received_at"):
// the operator asks when the station last synchronised, not when the server wrote the data.
common::Result<json::Json> write_settings(const persisted::PersistedState& state,
                                          const UnifiedHeader& head, bool& server_ip_changed) {
    json::Json identity = {
        {"station_uuid", head.station_uuid},   {"station_number", head.station_number_text},
        {"station_name", head.station_name},   {"server_url", head.server_url},
        {"last_sync_time", head.generated_at}, {"received_at", utc_now_text()}};
    if (auto written = persisted::write_identity_file(state, identity); !written) {
        return std::unexpected(written.error());
    }
    std::string host = host_from_server_url(head.server_url);
    // A server URL that yields no host leaves the stored address alone; the flag stays false, so a
    // later failure does not rewrite it either.
    if (host.empty()) return persisted::load_printer_config(state);
    // Raised before the attempt, so an address whose storing fails partway is put back as well.
    server_ip_changed = true;
    return persisted::store_server_ip(state, host);
}

// Needs the caller's open transaction, because it deletes first and a later failure must bring the
// old rows back. The result adds up the five imported lists and leaves out the station row: 40
// products, 5 containers, 2 barcodes, 3 labels and 4 operators give 54.
common::Result<std::uint64_t> replace_master_data(Connection& conn, const UnifiedHeader& head,
                                                  const json::Json& payload) {
    // The caller has switched foreign key checks off, so the tables can be emptied and refilled
    // without regard to which refers to which.
    if (auto cleared =
            conn.exec("DELETE FROM nomenclature; DELETE FROM container; DELETE FROM barcodes; "
                      "DELETE FROM labels; DELETE FROM operators; DELETE FROM station;");
        !cleared) {
        return common::fail("failed to clear server-owned tables", cleared.error());
    }
    auto station = conn.prepare(
        "INSERT INTO station (uuid, number, name, server_url, last_sync_time) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!station) return common::fail("failed to update station identity", station.error());
    Value station_row[] = {head.station_uuid, head.station_number, head.station_name,
                           head.server_url, head.generated_at};
    if (auto done = station->execute(station_row); !done) {
        return common::fail("failed to update station identity", done.error());
    }

    std::uint64_t rows = 0;
    auto products = import_records(
        conn, payload_array(payload, "nomenclature"), "nomenclature",
        "INSERT INTO nomenclature (id, name, article, exp_date, portion_container_id, "
        "box_container_id, templates_pack_label, templates_box_label, templates_pallet_label, "
        "close_box_counter, extra_data, is_fixed_weight, fixed_weight_grams, min_weight_grams, "
        "max_weight_grams) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
        "?15)",
        product_row);
    if (!products) return products;
    rows += *products;
    const json::Json* containers = payload_array(payload, "containers");
    // The second name is tried only when the first is absent. An empty "containers" list counts as
    // present and leaves the table empty, whatever "container" holds.
    if (containers == nullptr) containers = payload_array(payload, "container");
    auto container_rows = import_records(
        conn, containers, "container",
        "INSERT INTO container (id, name, weight) VALUES (?1, ?2, ?3)", container_row);
    if (!container_rows) return container_rows;
    rows += *container_rows;
    using TemplateImport = common::Result<std::uint64_t> (*)(Connection&, const json::Json*);
    // Ties an importer to the payload member it reads, so the three share one loop that stops at
    // the first error.
    struct TemplateStep {
        TemplateImport run;
        std::string_view member;
    };
    for (const TemplateStep& step :
         {TemplateStep{&import_barcodes, "barcodes"}, TemplateStep{&import_labels, "labels"},
          TemplateStep{&import_operators, "operators"}}) {
        auto written = step.run(conn, payload_array(payload, step.member));
        if (!written) return written;
        rows += *written;
    }
    // A number in the payload takes precedence over the one inserted from the header. The update
    // needs no condition because the table was cleared above and holds just the one new row.
    if (auto number = payload.find("station_number"); number != payload.end()) {
        auto update = conn.prepare("UPDATE station SET number = ?1");
        if (!update) return common::fail("failed to update payload station_number", update.error());
        Value value[] = {json_value_to_sql(*number)};
        if (auto done = update->execute(value); !done) {
            return common::fail("failed to update payload station_number", done.error());
        }
    }
    return rows;
}

}  // namespace

// Clears nothing itself. With OR REPLACE, a later record takes the place of a row it collides with
// on a unique key, and both count as written, so the result can exceed the number of rows left.
common::Result<std::uint64_t> import_barcodes(Connection& conn, const json::Json* records) {
    return import_records(
        conn, records, "barcode",
        "INSERT OR REPLACE INTO barcodes (id, name, structure) VALUES (?1, ?2, ?3)", barcode_row);
}

// A label that replaces an older one replaces the whole row: both timestamps come from the new
// record and nothing of the old row is carried over.
common::Result<std::uint64_t> import_labels(Connection& conn, const json::Json* records) {
    return import_records(conn, records, "label",
                          "INSERT OR REPLACE INTO labels (id, name, structure, created_at, "
                          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
                          label_row);
}

// Follows the same replace rule, so sending an operator again under a uuid the table keeps unique
// updates the name, code, PIN hash and active flag together.
common::Result<std::uint64_t> import_operators(Connection& conn, const json::Json* records) {
    return import_records(conn, records, "operator",
                          "INSERT OR REPLACE INTO operators (uuid, full_name, short_code, "
                          "pin_hash, is_active) VALUES (?1, ?2, ?3, ?4, ?5)",
                          operator_row);
}

// On failure the tables are left as they were, and the settings are put back as far as that
// succeeds. A document refused by the first two checks is turned away before the database is
// opened.
common::Result<ImportSummary> import_unified_data(const persisted::PersistedState& state,
                                                  std::string_view client_version,
                                                  const json::Json& document,
                                                  const ImportOptions& options) {
    auto head = check_unified_document(document, client_version);
    if (!head) return std::unexpected(head.error());
    if (options.identity_lock == IdentityLock::Enforce) {
        if (auto lock = check_identity_lock(state, *head); !lock) {
            return std::unexpected(lock.error());
        }
    }

    auto conn = operational::open_operational_db(state.data_dir());
    if (!conn) return std::unexpected(conn.error());
    if (auto off = conn->exec("PRAGMA foreign_keys = OFF;"); !off) {
        return common::fail("failed to suspend foreign key checks", off.error());
    }
    // Foreign keys go back on whatever happens from here; the connection is closed right
    // after, so a failure to do so is reported but changes nothing that was stored.
    auto restore_foreign_keys = [&]() { return conn->exec("PRAGMA foreign_keys = ON;"); };
    if (auto begun = conn->exec("BEGIN"); !begun) {
        (void)restore_foreign_keys();
        return common::fail("failed to begin sync transaction", begun.error());
    }

    SettingsBefore before;
    bool server_ip_changed = false;
    // Shared ending for failures after BEGIN. SQLite may already have rolled back by itself, hence
    // the test before ROLLBACK. It does not touch the files, so a caller that has changed them
    // must restore them first.
    auto abandon = [&](common::Error error) -> common::Result<ImportSummary> {
        if (conn->in_transaction()) (void)conn->exec("ROLLBACK");
        (void)restore_foreign_keys();
        return std::unexpected(std::move(error));
    };

    auto rows = replace_master_data(*conn, *head, document["payload"]);
    // Nothing outside the database has changed yet, so rolling back is enough here.
    if (!rows) return abandon(rows.error());
    before = remember_settings(state);
    // Written before the commit on purpose: if a file cannot be written, the new rows can still be
    // rolled back. After a commit, the tables would belong to one document and the identity to
    // another.
    auto settings = write_settings(state, *head, server_ip_changed);
    if (!settings) {
        restore_settings(state, before, server_ip_changed);
        return abandon(settings.error());
    }
    if (auto committed = conn->exec("COMMIT"); !committed) {
        restore_settings(state, before, server_ip_changed);
        return abandon(common::context("failed to commit sync transaction", committed.error()));
    }
    // The data is committed by now, so a failure here is only logged, when a log was given, and
    // the import still counts as successful.
    if (auto on = restore_foreign_keys(); !on && options.log != nullptr) {
        options.log->log("processor", "ERROR",
                         common::context("failed to restore foreign key checks", on.error()).text);
    }

    ImportSummary summary;
    summary.kind = head->kind;
    summary.message = head->kind + " processed successfully.";
    summary.printer_settings = std::move(*settings);
    // Skipped records are not in this count, so it can be lower than the number of records in the
    // document.
    summary.master_rows = *rows;
    return summary;
}

}  // namespace processor
