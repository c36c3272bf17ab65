// Pallet label data: one item per product and batch on the open pallet, with the counts and
// weight sums the pallet label templates print, and the dates of those items.

#include "core/barcode/local_date.h"
#include "core/common/text.h"
#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/pallets.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

namespace operational {
namespace {

// A decimal integer as the whole text, one leading sign allowed.
std::optional<std::int64_t> decimal(std::string_view s) {
    // std::from_chars accepts a minus but not a plus, so the plus is removed by hand. "+-5" must
    // be refused here, or the rest would be read as -5.
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.starts_with('-')) return std::nullopt;
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Checking the end pointer refuses trailing text such as "12a"; a number too large for 64 bits
    // comes back as an error code.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end, where it shifts no other month.
    y -= m <= 2;
    // Division truncates towards zero; subtracting 399 first makes negative years round down to
    // their 400-year era.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, year of era 369 and day of year 306, so the day of
    // era is 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, with the same March-based years. Day 0 becomes 719468, which is
// era 4 and day 135080, then year 1969, day 306 and month index 10: 1 January, with the year
// raised to 1970.
CalendarDate civil_from_days(std::int64_t z) {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Index 0 is March, so 0 to 9 are March to December, and 10 and 11 are January and February of
    // the next calendar year, hence the added year below.
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return CalendarDate{y + (m <= 2), m, d};
}

// Rounding happens only here, when a finished sum is printed, so it does not build up from pack to
// pack. 12.5 gives "12.500".
std::string three_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Unrounded running weights, used alike for a group, a batch, a product and the whole pallet.
struct Sums {
    double netto = 0, brutto = 0;
    void add(const PalletRenderRow& r) {
        netto += r.weight_netto;
        brutto += r.weight_brutto;
    }
};

// One printed line while it is being summed up. pallet_render_groups fills it by position, so
// reordering the text fields would still compile and put values in the wrong places.
struct Group {
    std::string name, article, batch, production_date, expiration_date;
    std::int64_t product_id = 0, shelf_life_days = 0, count = 0;
    Sums sums;
};

// A stored expiry date wins; otherwise it is production date plus shelf life: 2024-01-30 and 5
// days print 04.02.2024. A shelf life of 0 counts as not known and gives empty text, as does a
// production date that cannot be read.
std::string expiry_text(const Group& g) {
    if (!g.expiration_date.empty()) return format_label_date(g.expiration_date);
    if (g.shelf_life_days == 0) return {};
    auto shifted = shift_date(g.production_date, g.shelf_life_days);
    return shifted ? format_label_date(*shifted) : std::string();
}

}  // namespace

// Reads the date at the front of the text and ignores what follows the tenth character. Gives
// nothing, rather than a guess, when the form is not YYYY-MM-DD.
std::optional<CalendarDate> parse_iso_date(std::string_view raw) {
    std::string text = barcode::local_date_text(raw);
    // The first ten characters, counted as characters so a non-ASCII byte never splits.
    size_t end = 0, chars = 0;
    while (end < text.size() && chars < 10) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++chars;
    }
    if (chars < 10) return std::nullopt;
    std::string_view head(text.data(), end);
    // Ten characters can be more than ten bytes; requiring exactly ten bytes leaves only
    // single-byte characters, so the fixed offsets below are valid.
    if (head.size() != 10 || head[4] != '-' || head[7] != '-') return std::nullopt;
    auto year = decimal(head.substr(0, 4));
    auto month = decimal(head.substr(5, 2));
    auto day = decimal(head.substr(8, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    return CalendarDate{*year, static_cast<int>(*month), static_cast<int>(*day)};
}

// Text that is not a date is returned unchanged, so an empty date stays empty and an unusual one
// still shows on the label. 5 March 2024 prints as 05.03.2024.
std::string format_label_date(std::string_view text) {
    auto date = parse_iso_date(text);
    if (!date) return std::string(text);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04lld", date->day, date->month,
                  static_cast<long long>(date->year));
    return buf;
}

// The result is in ISO form so that format_label_date can read it again, as expiry_text does.
std::optional<std::string> shift_date(std::string_view text, std::int64_t days) {
    auto date = parse_iso_date(text);
    if (!date) return std::nullopt;
    // Counts from the first of the month and adds the days, so a day past the month's end runs on
    // into the next: 2024-02-31 counts as 2 March.
    std::int64_t base = days_from_civil(date->year, date->month, 1) + (date->day - 1);
    // Shelf lives are days to years; anything beyond a million years is a broken row.
    constexpr std::int64_t kLimit = 400'000'000;
    // Checked before the addition below, which keeps the sum far from overflow for a corrupt shelf
    // life.
    if (days > kLimit || days < -kLimit) return std::nullopt;
    CalendarDate shifted = civil_from_days(base + days);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(shifted.year),
                  shifted.month, shifted.day);
    return std::string(buf);
}

// Works in two passes: the first sums the rows by group, batch, product and pallet, the second
// writes the items, because batch and product totals are known only after the last row. Items keep
// the order in which their groups first appear. With product 1 in batch A (two packs of 1 kg) and
// batch B (one of 3 kg), item A shows 2.000 for itself and 5.000 for the product.
PalletLabelGroups pallet_render_groups(const std::vector<PalletRenderRow>& rows) {
    std::vector<Group> groups;
    std::map<std::string, size_t> group_index;
    std::map<std::string, Sums> by_batch;
    std::map<std::int64_t, Sums> by_product;
    std::set<std::int64_t> boxes;
    Sums total;
    for (const PalletRenderRow& r : rows) {
        std::string key = std::to_string(r.product_id) + "::" + r.batch;
        // groups.size() is the index the new group is about to get. Indexes stay valid when the
        // vector grows, while pointers would not.
        auto [it, inserted] = group_index.try_emplace(key, groups.size());
        if (inserted) {
            groups.push_back(Group{r.product_name,
                                   r.product_article,
                                   r.batch,
                                   r.production_date,
                                   r.expiration_date,
                                   r.product_id,
                                   r.shelf_life_days,
                                   0,
                                   {}});
        }
        // Taken after the push_back, which may move the groups in memory.
        Group& g = groups[it->second];
        ++g.count;
        g.sums.add(r);
        // The first non-empty date in row order stands for the whole group; later, different dates
        // are ignored.
        if (g.production_date.empty() && !r.production_date.empty()) {
            g.production_date = r.production_date;
        }
        if (g.expiration_date.empty() && !r.expiration_date.empty()) {
            g.expiration_date = r.expiration_date;
        }
        // Keyed by batch text alone, so products that share a batch text share this sum.
        by_batch[r.batch].add(r);
        by_product[r.product_id].add(r);
        boxes.insert(r.box_id);
        total.add(r);
    }

    PalletLabelGroups out;
    for (const Group& g : groups) {
        // These lookups insert nothing: each group came from a row that also filled both maps.
        const Sums& batch = by_batch[g.batch];
        const Sums& product = by_product[g.product_id];
        // The `_pack` weights are the sums over the group's packs, not the weight of a single one.
        out.items.push_back(PalletLabelItem{
            .name = g.name,
            .article = g.article,
            .quantity = std::to_string(g.count),
            .batch_number = g.batch,
            .production_date_batch = format_label_date(g.production_date),
            .exp_date_full = expiry_text(g),
            .weight_netto_pack = three_decimals(g.sums.netto),
            .weight_brutto_pack = three_decimals(g.sums.brutto),
            .weight_netto_batch = three_decimals(batch.netto),
            .weight_brutto_batch = three_decimals(batch.brutto),
            .weight_netto_nomenclature = three_decimals(product.netto),
            .weight_brutto_nomenclature = three_decimals(product.brutto),
        });
    }
    // The pallet's date is that of the first item, so it depends on the order of the rows.
    if (!out.items.empty()) out.production_date = out.items.front().production_date_batch;
    // Packs, then product and batch groups, then distinct boxes. With no rows the counts are "0"
    // and the weights "0.000".
    out.total_count = std::to_string(rows.size());
    out.total_places = std::to_string(groups.size());
    out.total_boxes = std::to_string(boxes.size());
    // The total weight is the gross one, the same figure as weight_brutto_pallet.
    out.weight_total = three_decimals(total.brutto);
    out.weight_netto_pallet = three_decimals(total.netto);
    out.weight_brutto_pallet = three_decimals(total.brutto);
    return out;
}

// Gives an empty optional, not an error, when no pallet is open. The lock is held to the end, so
// the pallet, its open box and its packs are read with no other user of the shared connection in
// between.
common::Result<std::optional<PalletRenderData>> pallet_render_data(const SharedDatabase& db,
                                                                   std::string operator_name) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite::Connection& conn = lock->connection();
    auto open_pallet = newest_open_pallet_row(conn);
    if (!open_pallet) return std::unexpected(open_pallet.error());
    if (!*open_pallet) return std::optional<PalletRenderData>{};
    const TableRow& pallet = (*open_pallet)->row;
    std::int64_t pallet_id = (*open_pallet)->id;

    // A box that is open but holds no live pack does not count, so a box just opened and still
    // empty does not set the flag.
    auto open_box = detail::query_row(
        conn,
        "SELECT EXISTS(SELECT 1 FROM boxes b WHERE b.pallete_id = ?1 AND b.status = 'Open' AND "
        "EXISTS (SELECT 1 FROM pack p WHERE p.box_id = b.id AND p.status != 'Deleted'))",
        {pallet_id});
    if (!open_box)
        return std::unexpected(sql_context_error("check pallet open box", open_box.error()));
    // The type is tested with get_if before std::get, which would throw on a value of another
    // type.
    bool has_open_box = *open_box && std::get_if<std::int64_t>(&(**open_box)[0]) &&
                        std::get<std::int64_t>((**open_box)[0]) != 0;

    // The sort order sets the order of the label's items, and with it the pallet's production
    // date. COALESCE turns NULL into the zero or empty text that the grouping treats as not given.
    // Packs in open boxes are included too.
    auto rows = detail::query_rows(
        conn,
        "SELECT p.box_id, p.nomenclature_id, COALESCE(p.weight_netto, 0), "
        "COALESCE(p.weight_brutto, 0), COALESCE(p.production_date, ''), "
        "COALESCE(p.expiration_date, ''), COALESCE(p.batch, ''), COALESCE(n.name, ''), "
        "COALESCE(n.article, ''), COALESCE(n.exp_date, 0) FROM pack p JOIN boxes b ON b.id = "
        "p.box_id LEFT JOIN nomenclature n ON n.id = p.nomenclature_id WHERE b.pallete_id = ?1 "
        "AND p.status != 'Deleted' AND b.status != 'Deleted' ORDER BY n.name COLLATE NOCASE, "
        "p.batch, p.id",
        {pallet_id},
        {"prepare pallet render rows", "query pallet render rows", "read pallet render rows"});
    if (!rows) return std::unexpected(rows.error());

    std::vector<PalletRenderRow> render_rows;
    render_rows.reserve(rows->size());
    for (const detail::Row& row : *rows) {
        // Reads follow the SELECT list column by column; a column added there needs its read at
        // the same place.
        detail::RowReader in(row);
        PalletRenderRow r;
        r.box_id = in.integer();
        r.product_id = in.integer();
        r.weight_netto = in.real();
        r.weight_brutto = in.real();
        r.production_date = in.text();
        r.expiration_date = in.text();
        r.batch = in.text();
        r.product_name = in.text();
        r.product_article = in.text();
        r.shelf_life_days = in.integer();
        if (in.error())
            return std::unexpected(sql_context_error("read pallet render rows", *in.error()));
        render_rows.push_back(std::move(r));
    }

    PalletRenderData data;
    data.groups = pallet_render_groups(render_rows);
    const sqlite::Value* number = pallet.find("number");
    // A missing or non-text number is skipped and pallet_number keeps its default.
    if (const auto* text = number ? std::get_if<std::string>(number) : nullptr) {
        // The number reaches the label as JSON text, which must be valid UTF-8.
        data.pallet_number = common::utf8_lossy(*text);
    }
    data.operator_name = std::move(operator_name);
    data.has_open_box = has_open_box;
    return std::optional<PalletRenderData>{std::move(data)};
}

// Builds the object whose keys the label templates use, so renaming a key here breaks them. Counts
// and weights stay text: as a JSON number, "12.500" would lose its trailing zeros.
json::Json pallet_render_json(const PalletRenderData& data) {
    const PalletLabelGroups& g = data.groups;
    json::Json items = json::Json::array();
    for (const PalletLabelItem& item : g.items) {
        items.push_back(json::Json{
            {"name", item.name},
            {"article", item.article},
            {"quantity", item.quantity},
            {"batch_number", item.batch_number},
            {"production_date_batch", item.production_date_batch},
            {"exp_date_full", item.exp_date_full},
            {"weight_netto_pack", item.weight_netto_pack},
            {"weight_brutto_pack", item.weight_brutto_pack},
            {"weight_netto_batch", item.weight_netto_batch},
            {"weight_brutto_batch", item.weight_brutto_batch},
            {"weight_netto_nomenclature", item.weight_netto_nomenclature},
            {"weight_brutto_nomenclature", item.weight_brutto_nomenclature},
        });
    }
    // `items` is moved in, so this must come after the loop that fills it.
    return json::Json{
        {"shipping_date", g.shipping_date},
        {"production_date", g.production_date},
        {"total_count", g.total_count},
        {"total_places", g.total_places},
        {"total_boxes", g.total_boxes},
        {"weight_total", g.weight_total},
        {"weight_netto_pallet", g.weight_netto_pallet},
        {"weight_brutto_pallet", g.weight_brutto_pallet},
        {"items", std::move(items)},
        {"pallet_number", data.pallet_number},
        {"operator_name", data.operator_name},
        {"hasOpenBox", data.has_open_box},
    };
}

}  // namespace operational
