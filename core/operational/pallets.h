#pragma once
// Pallets collect boxes. New boxes of every product go onto the newest open pallet; when the
// operator finishes a pallet its label is printed from pallet_render_data and the pallet is
// closed. Closing never leaves an open box on a closed pallet: empty open boxes are closed,
// open boxes holding packs move to a new pallet.
//
// Every operation takes the shared connection's mutex for its whole run. close_pallet runs in
// one "BEGIN IMMEDIATE" transaction (it reads, then writes; see packs.h for why immediate);
// the reads run without one, so each is still one view because nothing else of the station
// writes through the shared connection meanwhile.
//
// Tables: pallet, boxes, pack, nomenclature.

#include "core/common/result.h"
#include "core/operational/database.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace operational {

// Inserts a new open pallet numbered "P<unix milliseconds>" ("_1".."_49" appended while the
// number is taken) inside the caller's transaction; answers its row id. Errors: "failed to
// create pallet: ..", "failed to allocate a unique pallet number after 50 attempts".
common::Result<std::int64_t> open_new_pallet(sqlite::Connection& conn);

// Closes the newest open pallet and answers its id, or none when no pallet is open. Errors: "failed
// to begin close-pallet transaction: ..", "find current pallet: ..", "close empty pallet boxes:
// ..", "query stray boxes: ..", "re-home in-progress box: ..", "close pallet: ..", "failed to
// commit close-pallet transaction: ..".
common::Result<std::optional<std::int64_t>> close_pallet(const SharedDatabase& db);

// What the newest open pallet holds; open_box is that of `product_id` when one is given.
struct OpenPalletContent {
    TableRow pallet;
    std::optional<TableRow> open_box;
    std::vector<TableRow> boxes_in_pallet;       // newest first
    std::vector<TableRow> packs_in_current_box;  // of open_box, newest first
};
// None when no pallet is open.
common::Result<std::optional<OpenPalletContent>> open_pallet_content(
    const SharedDatabase& db, std::optional<std::int64_t> product_id);

// The newest open pallet as a whole row, with its id (0 when the row's id is not an integer),
// or none. Errors as query_table_rows reports them.
struct OpenPalletRow {
    TableRow row;
    std::int64_t id = 0;
};
common::Result<std::optional<OpenPalletRow>> newest_open_pallet_row(sqlite::Connection& conn);

struct OpenWorkSummary {
    std::int64_t open_boxes = 0;
    std::optional<std::string> newest_open_box_number;
    std::optional<std::int64_t> newest_open_box_product;  // the product of that box
    std::int64_t open_pallets = 0;  // open pallets holding at least one live box
};
// Consulted before an operator logs out. Errors: "count open boxes: ..", "read latest open
// box: ..", "count open pallets: ..".
common::Result<OpenWorkSummary> open_work_summary(const SharedDatabase& db);

// Dates on pallet labels. A text whose first ten characters are "YYYY-MM-DD" (each part a
// decimal integer, a leading sign accepted; month 1-12, day 1-31) is readable; a timestamp
// with a zone is read as the station's local calendar date first.
struct CalendarDate {
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
};
std::optional<CalendarDate> parse_iso_date(std::string_view text);
// "DD.MM.YYYY", or the text unchanged when it cannot be read.
std::string format_label_date(std::string_view text);
// The date `days` later (earlier when negative) as "YYYY-MM-DD"; a day beyond the month's
// end counts on into the next month. None when the text cannot be read or on overflow.
std::optional<std::string> shift_date(std::string_view text, std::int64_t days);

// One live pack of the pallet label query.
struct PalletRenderRow {
    std::string production_date, expiration_date, batch, product_name, product_article;
    std::int64_t box_id = 0, product_id = 0;
    double weight_netto = 0, weight_brutto = 0;
    std::int64_t shelf_life_days = 0;
};
// One group (product and batch) of the pallet label, as the templates print it: counts as
// decimal texts, weights with three decimals, dates as "DD.MM.YYYY".
struct PalletLabelItem {
    std::string name, article, quantity, batch_number, production_date_batch, exp_date_full;
    std::string weight_netto_pack, weight_brutto_pack;    // of the group
    std::string weight_netto_batch, weight_brutto_batch;  // of the batch over all products
    std::string weight_netto_nomenclature, weight_brutto_nomenclature;  // of the product
};

// The label data of a pallet's live packs, without the pallet's own fields.
struct PalletLabelGroups {
    std::string shipping_date;    // always empty: the station does not know it
    std::string production_date;  // that of the first item, "" without items
    std::string total_count, total_places, total_boxes;
    std::string weight_total, weight_netto_pallet, weight_brutto_pallet;
    std::vector<PalletLabelItem> items;
};
PalletLabelGroups pallet_render_groups(const std::vector<PalletRenderRow>& rows);

struct PalletRenderData {
    PalletLabelGroups groups;
    std::string pallet_number;  // "" when the row's number is not a text
    std::string operator_name;
    bool has_open_box = false;  // an open box on the pallet holds a live pack
};
// The pallet label data of the newest open pallet, or none when none is open.
common::Result<std::optional<PalletRenderData>> pallet_render_data(const SharedDatabase& db,
                                                                   std::string operator_name);
// The label data a pallet sheet template is filled with: the groups, their items, the pallet
// number, the operator and whether an open box still holds a pack.
json::Json pallet_render_json(const PalletRenderData& data);

}  // namespace operational
