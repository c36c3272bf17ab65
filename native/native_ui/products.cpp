/*
 * Reads products from the nomenclature table, turns SQL rows into JSON objects and those into
 * NativeProduct values, and builds catalogue pages from them. A search takes one of two routes.
 * With plain text, SQLite's LIKE does the matching, and the count and the rows come from two
 * queries that must filter alike. With a ProductMatcher, a first query collects id, name and
 * article, the matcher picks ids in memory, and a second query loads the full rows of those ids.
 * Both routes parse through read_products and finish in make_page. Each query takes the database
 * lock for itself, so the two reads behind a page are not one snapshot.
 */
#include "native/native_ui/products.h"

#include "core/common/text.h"
#include "core/json/strict.h"
#include "core/operational/database.h"
#include "native/native_ui/json_values.h"
#include "native/native_ui/services.h"

#include <algorithm>
#include <map>
#include <span>

namespace native_ui {
namespace {

constexpr std::size_t kSearchChars = 256;
constexpr std::size_t kExtraDataChars = 512;
constexpr std::int64_t kLoadAllUpTo = 100;
// How the JSON reader's refusal of nesting past its limit begins: the one failure that marks a
// hostile text rather than free text that is simply not JSON.
constexpr std::string_view kReaderTooDeep = "nesting too deep";

// The aliases are the keys parse_product looks up, so the two must change together. They also keep
// the joined names and weights apart from the product's own columns, which n.* brings in under
// their table names.
constexpr char kColumns[] =
    "n.*, pc.weight AS portion_weight, pc.name AS portion_container_name, bc.weight AS "
    "box_weight, bc.name AS box_container_name, pack_label.name AS pack_label_name, "
    "box_label.name AS box_label_name, pallet_label.name AS pallet_label_name";
// LEFT JOIN keeps a product that has no container or label; an inner join would drop it from the
// list while count_products, which joins nothing, still counted it. The labels table is joined
// three times because each template column may point to a different label.
constexpr char kJoins[] =
    "LEFT JOIN container pc ON n.portion_container_id = pc.id LEFT JOIN container bc ON "
    "n.box_container_id = bc.id LEFT JOIN labels pack_label ON n.templates_pack_label = "
    "pack_label.id LEFT JOIN labels box_label ON n.templates_box_label = box_label.id LEFT JOIN "
    "labels pallet_label ON n.templates_pallet_label = pallet_label.id";

// Only the top level of an object is laid out; nested values stay compact JSON. For example
// {"b":2,"a":null} becomes "a: — · b: 2", the array [1,2] stays "[1,2]", and a plain string loses
// its quotes.
std::string value_text(const nlohmann::json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object()) return value.dump();
    // nlohmann keeps object keys sorted by bytes.
    std::string out;
    for (const auto& [key, v] : value.items()) {
        if (!out.empty()) out += " · ";
        out += key + ": " + (v.is_null() ? "—" : v.is_string() ? v.get<std::string>() : v.dump());
    }
    return out;
}

std::string text_or_empty(const nlohmann::json& row, const char* key) {
    return json_text(member(row, key)).value_or("");
}

// The products of `rows`, and how many rows could not be read. A row that cannot be read is
// left out with a warning: one bad product from the server must not take the whole catalogue,
// or the start-up that reads it, down with it.
struct ReadProducts {
    std::vector<NativeProduct> products;
    // The page loaders subtract this from their total.
    std::int64_t skipped = 0;
};

// A failed query is passed on unchanged; only a failure to parse a single row is turned into a
// skip.
common::Result<ReadProducts> read_products(const ProductionServices& services,
                                           common::Result<std::vector<nlohmann::json>> rows) {
    if (!rows) return std::unexpected(rows.error());
    ReadProducts out;
    out.products.reserve(rows->size());
    for (const auto& row : *rows) {
        auto product = parse_product(row);
        if (product) {
            out.products.push_back(std::move(*product));
            continue;
        }
        ++out.skipped;
        // The event log is optional: without it the row is still left out and counted, just not
        // reported.
        if (services.events)
            services.events->log("runtime", "WARN", "product skipped: " + product.error().text);
    }
    return out;
}

// For lists that show no total, so the number of skipped rows is dropped here; the warnings have
// been logged by then.
common::Result<std::vector<NativeProduct>> parse_all(
    const ProductionServices& services, common::Result<std::vector<nlohmann::json>> rows) {
    auto read = read_products(services, std::move(rows));
    if (!read) return std::unexpected(read.error());
    // A member of a local is not moved implicitly on return, so without std::move the whole vector
    // would be copied.
    return std::move(read->products);
}

}  // namespace

// A string is taken as possible JSON source and parsed first; any other value goes straight to
// value_text. So the string {"a":1} and the object it spells both give "a: 1".
common::Result<std::string> extra_data_text(const nlohmann::json& value) {
    std::string text;
    if (value.is_string()) {
        const auto& raw = value.get_ref<const std::string&>();
        // Blank text is kept as it is and does not reach the parser.
        if (raw.find_first_not_of(" \t\r\n") == std::string::npos) {
            text = raw;
        } else if (auto parsed = json::parse(raw)) {
            text = value_text(*parsed);
        } else if (parsed.error().text.starts_with(kReaderTooDeep)) {
            // Shown as it stands it would be a wall of brackets; what it holds cannot be read.
            return common::fail("extra_data cannot be read", parsed.error());
        } else {
            text = raw;  // free text, not JSON
        }
    } else {
        text = value_text(value);
    }
    // The cut comes after the branches so that it covers every form: laid-out JSON, free text and
    // plain values.
    return std::string(common::first_chars(text, kExtraDataChars));
}

// Three things refuse a row: no integer id, no string name, or extra_data that cannot be read. The
// other fields fall back to empty text, zero or false. Container and label ids stay optional, so a
// missing reference can be told from an id of 0; for the weights and counters a missing value and
// a stored 0 look the same.
common::Result<NativeProduct> parse_product(const nlohmann::json& row) {
    NativeProduct p;
    auto id = json_i64(member(row, "id"));
    if (!id) return common::fail("product row has no integer id");
    p.id = *id;
    auto name = json_text(member(row, "name"));
    if (!name) return common::fail("product row has no string name");
    p.name = std::move(*name);
    p.article = text_or_empty(row, "article");
    p.exp_date = json_i64(member(row, "exp_date")).value_or(0);
    p.portion_container_id = json_i64(member(row, "portion_container_id"));
    p.portion_container_name = text_or_empty(row, "portion_container_name");
    p.box_container_id = json_i64(member(row, "box_container_id"));
    p.box_container_name = text_or_empty(row, "box_container_name");
    p.portion_weight = json_f64(member(row, "portion_weight"), 0);
    p.box_weight = json_f64(member(row, "box_weight"), 0);
    p.close_box_counter = json_i64(member(row, "close_box_counter")).value_or(0);
    p.templates_pack_label = json_i64(member(row, "templates_pack_label"));
    p.pack_label_name = text_or_empty(row, "pack_label_name");
    p.templates_box_label = json_i64(member(row, "templates_box_label"));
    p.box_label_name = text_or_empty(row, "box_label_name");
    p.templates_pallet_label = json_i64(member(row, "templates_pallet_label"));
    p.pallet_label_name = text_or_empty(row, "pallet_label_name");
    auto extra = extra_data_text(member(row, "extra_data"));
    // The id is read first so that this error, which ends up in the log as a skipped row, can say
    // which product it was.
    if (!extra) return common::fail("product #" + std::to_string(p.id), extra.error());
    p.extra_data = std::move(*extra);
    // The database keeps the flag as 0 or 1; anything that is not a non-zero integer is false.
    p.is_fixed_weight = json_i64(member(row, "is_fixed_weight")).value_or(0) != 0 &&
                        !member(row, "is_fixed_weight").is_boolean();
    p.fixed_weight_grams = json_f64(member(row, "fixed_weight_grams"), 0);
    p.min_weight_grams = json_f64(member(row, "min_weight_grams"), 0);
    p.max_weight_grams = json_f64(member(row, "max_weight_grams"), 0);
    return p;
}

// Trimming comes before the cut, so leading blanks do not use up the 256 characters. For "  milk "
// the first kept position is 2 and the last is 5, and since the last is inclusive the length is 5
// - 2 + 1 = 4. Text of blanks alone gives an empty string, which the queries treat as no search.
std::string search_text(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(common::first_chars(text.substr(first, last - first + 1), kSearchChars));
}

// The SQL is put together from fixed pieces; the search text and the limit are bound as
// parameters, so a quote in the text cannot change the statement. The filter has to stay the same
// as in count_products, or the page's total would describe other rows.
common::Result<std::vector<nlohmann::json>> query_products(const ProductionServices& services,
                                                           std::string_view search,
                                                           bool fixed_weight_only,
                                                           std::size_t limit) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    const std::string text = search_text(search);
    const std::string filter = fixed_weight_only ? "WHERE n.is_fixed_weight = 1" : "";
    // A LIMIT of 0 would return no rows, so the smallest value bound is 1.
    const auto bound = static_cast<std::int64_t>(std::max<std::size_t>(limit, 1));
    std::string sql =
        std::string("SELECT ") + kColumns + " FROM nomenclature n " + kJoins + " " + filter;
    std::vector<sqlite::Value> params;
    if (text.empty()) {
        sql += " ORDER BY n.name COLLATE NOCASE ASC LIMIT ?1";
        params = {bound};
    } else {
        // The parentheses matter: AND binds tighter than OR, so without them a match on the
        // article would bring in products that are not fixed-weight. The second condition starts
        // with AND only when the filter has already written WHERE.
        sql += std::string(fixed_weight_only ? " AND" : " WHERE") +
               " (n.name LIKE ?1 OR n.article LIKE ?1) ORDER BY n.name COLLATE NOCASE ASC LIMIT ?2";
        // ?1 appears twice but is bound once, and the limit moves to ?2. The text "milk" becomes
        // "%milk%", which matches anywhere in the name or the article.
        params = {"%" + text + "%", bound};
    }
    // The lock lasts until the return; the rows leave as a complete vector, so callers parse them
    // without holding it.
    auto lock = services.station->database()->lock();
    if (!lock) return std::unexpected(lock.error());
    return operational::query_json_rows(**lock, sql, params);
}

// Needs none of the joins because the filter touches only nomenclature columns. Unreadable rows
// are counted here as well; load_products takes off those it meets.
common::Result<std::int64_t> count_products(const ProductionServices& services,
                                            std::string_view search, bool fixed_weight_only) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    const std::string text = search_text(search);
    std::string sql = "SELECT COUNT(*) AS n FROM nomenclature ";
    sql += fixed_weight_only ? "WHERE is_fixed_weight = 1" : "";
    std::vector<sqlite::Value> params;
    if (!text.empty()) {
        sql += std::string(fixed_weight_only ? " AND" : " WHERE") +
               " (name LIKE ?1 OR article LIKE ?1)";
        params = {"%" + text + "%"};
    }
    // Chosen by the trimmed text, so a search of blanks alone reports itself as the plain count.
    const char* context = text.empty() ? "count products" : "count filtered products";
    auto lock = services.station->database()->lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = operational::query_json_rows(**lock, sql, params);
    if (!rows) return common::fail(context, rows.error());
    if (rows->empty()) return 0;
    return json_i64(member(rows->front(), "n")).value_or(0);
}

// The highest box id stands for the newest box. EXISTS passes over an open box that is empty or
// whose packs are all deleted, so an older open box with a live pack can be the answer.
common::Result<std::optional<std::int64_t>> active_box_product(const ProductionServices& services) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    auto lock = services.station->database()->lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = operational::query_json_rows(
        **lock,
        "SELECT b.nomenclature_id FROM boxes b WHERE b.status = 'Open' AND EXISTS (SELECT 1 FROM "
        "pack p WHERE p.box_id = b.id AND p.status != 'Deleted') ORDER BY b.id DESC LIMIT 1",
        {});
    if (!rows) return common::fail("read active box product", rows.error());
    if (rows->empty()) return std::nullopt;
    // A product id that is not an integer comes back as none, the same answer as when no box
    // qualifies.
    return json_i64(member(rows->front(), "nomenclature_id"));
}

common::Result<std::optional<OpenBoxElsewhere>> open_box_of_another_product(
    const ProductionServices& services, std::int64_t product) {
    // No lock is taken here, unlike in the queries above: the operational function is handed the
    // database itself.
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    return operational::open_box_of_another_product(*services.station->database(), product);
}

common::Result<std::vector<NativeProduct>> search_products(const ProductionServices& services,
                                                           std::string_view search) {
    // Unreadable rows are dropped after the SQL limit has been applied, so the list can hold fewer
    // than 50 products even when more match.
    return parse_all(services, query_products(services, search, false, kSearchLimit));
}

common::Result<std::vector<NativeProduct>> list_products(const ProductionServices& services,
                                                         std::string_view search) {
    // Differs from search_products only in the flag that keeps fixed-weight products.
    return parse_all(services, query_products(services, search, true, kSearchLimit));
}

namespace {

// Up to 100 matches load at once; beyond that the requested count (at least 1).
std::size_t page_limit(std::int64_t total, std::size_t requested) {
    // With 30 requested, a total of 100 loads all 100 and a total of 101 loads 30. A total of 0
    // still gives 1, so the result is at least 1 on both branches.
    return total <= kLoadAllUpTo ? static_cast<std::size_t>(std::max<std::int64_t>(total, 1))
                                 : std::max<std::size_t>(requested, 1);
}

// The selection stays when it was loaded, else falls to the first product.
CatalogPage make_page(std::optional<std::int64_t> selected_id, std::vector<NativeProduct> products,
                      std::int64_t total) {
    // The total arrives with the skipped rows already taken off.
    CatalogPage page{.total = total};
    // A selection that matches the search but lies beyond the loaded rows counts as not loaded.
    const bool kept = selected_id && std::ranges::any_of(products, [&](const NativeProduct& p) {
                          return p.id == *selected_id;
                      });
    if (kept)
        page.selected_id = selected_id;
    else if (!products.empty())
        page.selected_id = products.front().id;
    // Must be worked out before the products are moved into the page on the next step. With 50
    // loaded of 120 it is true, with 100 of 100 false.
    page.more_available = static_cast<std::int64_t>(products.size()) < total;
    page.products = std::move(products);
    return page;
}

// A name or article as the matcher sees it, the same as the product rows give it: text with
// invalid bytes replaced, a number in its JSON spelling, nothing for a blank or missing value.
std::string match_text(const sqlite::Statement& row, int column) {
    // SQLite lets a column hold any type, so an article may be stored as a number; it is then
    // matched by its digits.
    if (row.column_type(column) != sqlite::ColumnType::Text)
        return json_text(operational::value_json(row.column_value(column))).value_or("");
    std::string text = common::utf8_lossy(row.column_text(column));
    if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return {};
    return text;
}

// Owns its strings because SQLite's column text is valid only until the statement moves on, and
// matching starts after the last row has been read.
struct SearchCandidate {
    std::int64_t id = 0;
    std::string name;
    std::string article;
};

// The ids of every product `matches` accepts, in no particular order. Every search reads
// every product, so the rows are taken straight off the statement (a JSON object per row cost
// more than the search itself), unsorted (sorting them all cost as much again; only the page
// shown is put in order), and matched after the database lock is given back.
common::Result<std::vector<std::int64_t>> matching_ids(const ProductionServices& services,
                                                       const ProductMatcher& matches) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    std::vector<SearchCandidate> candidates;
    {
        // Declared before the statement and therefore destroyed after it, so the cached statement
        // is let go while the lock is still held.
        auto lock = services.station->database()->lock();
        if (!lock) return std::unexpected(lock.error());
        auto stmt = (**lock).prepare_cached("SELECT n.id, n.name, n.article FROM nomenclature n");
        if (!stmt)
            return std::unexpected(
                operational::sql_context_error("prepare product search", stmt.error()));
        auto& row = **stmt;
        // Each step gives an error, true for a row, or false at the end of the rows.
        while (true) {
            auto more = row.step();
            if (!more)
                return std::unexpected(
                    operational::sql_context_error("advance product search", more.error()));
            if (!*more) break;
            const auto id = json_i64(operational::value_json(row.column_value(0)));
            if (!id) return common::fail("product row has no integer id");
            candidates.push_back({*id, match_text(row, 1), match_text(row, 2)});
        }
    }
    std::vector<std::int64_t> ids;
    // The matcher must hold a callable: calling an empty std::function throws
    // std::bad_function_call. A product without a name is offered with an empty one, so its id can
    // be accepted here and the row skipped later by read_products.
    for (const auto& c : candidates)
        if (matches(c.name, c.article)) ids.push_back(c.id);
    return ids;
}

// The first `limit` products of those ids in catalogue order.
common::Result<ReadProducts> products_by_ids(const ProductionServices& services,
                                             std::span<const std::int64_t> ids, std::size_t limit) {
    // With nothing to look up, the answer is an empty result without touching the database.
    if (ids.empty() || limit == 0) return ReadProducts{};
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    // The ids travel as one JSON array in one parameter, so their number does not run into
    // SQLite's limit on bound variables. Ids 3 and 7 become "[3,7]", which json_each turns back
    // into two rows.
    const std::string list =
        nlohmann::json(std::vector<std::int64_t>(ids.begin(), ids.end())).dump();
    // The order of the ids does not matter, since sorting happens before LIMIT. The id as second
    // key gives products with equal names a fixed order. An id deleted since the matching query
    // simply finds no row.
    const std::string sql = std::string("SELECT ") + kColumns + " FROM nomenclature n " + kJoins +
                            " WHERE n.id IN (SELECT value FROM json_each(?1)) ORDER BY n.name "
                            "COLLATE NOCASE ASC, n.id ASC LIMIT ?2";
    auto lock = services.station->database()->lock();
    if (!lock) return std::unexpected(lock.error());
    return read_products(services, operational::query_json_rows(
                                       **lock, sql, {list, static_cast<std::int64_t>(limit)}));
}

}  // namespace

// The count has to come first because page_limit needs it. With 120 matches, 50 requested and one
// unreadable row, the page holds 49 products, a total of 119 and more_available set. Only
// unreadable rows among those loaded are taken off.
common::Result<CatalogPage> load_products(const ProductionServices& services,
                                          std::optional<std::int64_t> selected_id,
                                          std::string_view search, std::size_t requested) {
    auto total = count_products(services, search, false);
    if (!total) return std::unexpected(total.error());
    auto read = read_products(
        services, query_products(services, search, false, page_limit(*total, requested)));
    if (!read) return std::unexpected(read.error());
    // The count promises no product that cannot be shown.
    return make_page(selected_id, std::move(read->products), *total - read->skipped);
}

// The matcher's ids are the full set of matches, so their number is the total and no count query
// is needed.
common::Result<CatalogPage> load_matching_products(const ProductionServices& services,
                                                   std::optional<std::int64_t> selected_id,
                                                   const ProductMatcher& matches,
                                                   std::size_t requested) {
    auto ids = matching_ids(services, matches);
    if (!ids) return std::unexpected(ids.error());
    const auto total = static_cast<std::int64_t>(ids->size());
    // page_limit gives 1 even for no matches; the minimum brings that back to 0, and
    // products_by_ids then returns at once.
    const std::size_t limit = std::min(page_limit(total, requested), ids->size());
    auto read = products_by_ids(services, *ids, limit);
    if (!read) return std::unexpected(read.error());
    return make_page(selected_id, std::move(read->products), total - read->skipped);
}

// The limit bounds only the rows loaded: the matcher still sees the whole catalogue, because the
// first products by name are not known until the accepted ids are sorted in SQL.
common::Result<std::vector<NativeProduct>> search_matching_products(
    const ProductionServices& services, const ProductMatcher& matches, std::size_t limit) {
    auto ids = matching_ids(services, matches);
    if (!ids) return std::unexpected(ids.error());
    auto read = products_by_ids(services, *ids, std::max<std::size_t>(limit, 1));
    if (!read) return std::unexpected(read.error());
    return std::move(read->products);
}

// Goes through the same path as the lists, so a product whose row cannot be parsed is logged and
// comes back as none, not as an error.
common::Result<std::optional<NativeProduct>> find_native_product(const ProductionServices& services,
                                                                 std::int64_t id) {
    if (id < 1) return std::optional<NativeProduct>{};
    const std::int64_t ids[] = {id};
    auto found = products_by_ids(services, ids, 1);
    if (!found) return std::unexpected(found.error());
    if (found->products.empty()) return std::optional<NativeProduct>{};
    return std::optional(std::move(found->products.front()));
}

}  // namespace native_ui
