#pragma once
// The ledger of owed labels as "client_data.db" stores it beyond its table (schema.cpp): the
// triggers that settle a label when a printer accepts any label of its item and that mark it
// "may be on paper" whenever a label of its item may have reached a printer, and the steps that
// bring a database of an older version to the ledger's form, run by every open:
//   - a ledger made before pallet sheets and the native station wrote into it, or one that
//     checks its kinds and settlements by IN lists, is rebuilt with its rows and ids (its
//     checks are part of the table);
//   - once per database, the labels owed before the ledger kept them are written into it, by a
//     bounded look-up: the web road's packs of the last day that have no label and were not
//     dismissed, and the native station's pack, box and pallet labels of the last day whose job
//     failed, may be on paper or is still on its way.
//
// A job's key names the item whose label it carries (due_label_key_sql): "record-pack:<id>" and
// "native-pack:<id>" and their repeats "record-repeat:<id>:<n>", "native-repeat:<id>:<n>" a
// pack's; "record-box:<id>", "native-box:<id>", "record-box-repeat:<id>:<n>" and
// "native-repeat:box:<id>:<n>" a box's; "native-pallet:<number>" (or "native-pallet:#<id>")
// and "native-repeat:pallet:<number>:<n>" a pallet's, whose ledger key is
// "record-pallet:<pallet id>".

#include "core/common/result.h"
#include "core/sqlite/connection.h"

#include <string>
#include <string_view>

namespace operational {

// The SQL expression of the ledger key ("record-pack:<id>", "record-box:<id>",
// "record-pallet:<id>") of the label a job's key `key` (an SQL expression) carries; NULL for a
// key of no item's label.
std::string due_label_key_sql(std::string_view key);

// Every step above, each in its own transaction, before the totals script (which makes the
// deletion triggers again after a rebuild). Errors: "failed to bring the owed labels up to
// date: ..".
common::Status migrate_due_labels(sqlite::Connection& conn);

}  // namespace operational
