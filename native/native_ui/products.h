#pragma once
// The product catalogue as the native screens see it: the catalogue list with search and
// "load more" paging, the fixed-weight products, the pickers' search, and the product whose
// box is open. Reads table nomenclature (with its containers and label templates) of the
// operational database and writes nothing. Called on worker threads with a copy of the
// services; every query runs under the database lock.

#include "core/common/result.h"
#include "core/operational/one_open_box.h"
#include "native/native_ui/services.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_ui {

inline constexpr std::size_t kSearchLimit = 50;

struct NativeProduct {
    std::int64_t id = 0;
    std::string name;
    std::string article;
    std::int64_t exp_date = 0;
    std::optional<std::int64_t> portion_container_id;
    std::string portion_container_name;
    std::optional<std::int64_t> box_container_id;
    std::string box_container_name;
    double portion_weight = 0;
    double box_weight = 0;
    std::int64_t close_box_counter = 0;
    std::optional<std::int64_t> templates_pack_label;
    std::string pack_label_name;
    std::optional<std::int64_t> templates_box_label;
    std::string box_label_name;
    std::optional<std::int64_t> templates_pallet_label;
    std::string pallet_label_name;
    std::string extra_data;  // one display line, at most 512 characters
    bool is_fixed_weight = false;
    double fixed_weight_grams = 0;
    double min_weight_grams = 0;
    double max_weight_grams = 0;
};

// Errors: "product row has no integer id", "product row has no string name", "product #<id>:
// extra_data cannot be read: <cause>". The lists below leave an unreadable row out and log a
// warning ("runtime", "WARN", "product skipped: <error>") instead of failing.
common::Result<NativeProduct> parse_product(const nlohmann::json& row);

// A product's extra_data as one line: an object's members sorted by key as "key: value"
// joined by " · ", cut to 512 characters. A text that is not JSON is shown as it stands; one
// nested deeper than the JSON reader takes is an error.
common::Result<std::string> extra_data_text(const nlohmann::json& value);

// The caller's search text trimmed and cut to 256 characters; empty means no search. "%" and
// "_" stay wildcards of LIKE.
std::string search_text(std::string_view text);

// The catalogue rows (products with their container weights and label names) matching the
// search, by name; a limit of 0 counts as 1.
common::Result<std::vector<nlohmann::json>> query_products(const ProductionServices& services,
                                                           std::string_view search,
                                                           bool fixed_weight_only,
                                                           std::size_t limit);

// Errors: "count products: ...", "count filtered products: ...".
common::Result<std::int64_t> count_products(const ProductionServices& services,
                                            std::string_view search, bool fixed_weight_only);

// The product of the newest open box that holds a live pack. Error: "read active box product:
// ...".
common::Result<std::optional<std::int64_t>> active_box_product(const ProductionServices& services);

// The newest open box of a product other than `product` that holds live packs: one open box at a
// time over the data folder, so a pack of `product` would open a second one out of the
// screen's sight. None when there is none. Error: "read open box of another product: ...".
using OpenBoxElsewhere = operational::OpenBoxElsewhere;
common::Result<std::optional<OpenBoxElsewhere>> open_box_of_another_product(
    const ProductionServices& services, std::int64_t product);

// At most 50 products: every product, or only the fixed-weight ones.
common::Result<std::vector<NativeProduct>> search_products(const ProductionServices& services,
                                                           std::string_view search);
common::Result<std::vector<NativeProduct>> list_products(const ProductionServices& services,
                                                         std::string_view search);

struct CatalogPage {
    std::optional<std::int64_t> selected_id;
    std::vector<NativeProduct> products;
    std::int64_t total = 0;
    bool more_available = false;
};

// Up to 100 matches load at once; beyond that `requested` of them. The selection stays when
// it was loaded, else falls to the first product.
common::Result<CatalogPage> load_products(const ProductionServices& services,
                                          std::optional<std::int64_t> selected_id,
                                          std::string_view search, std::size_t requested);

// Decides whether a product matches a search, from its name and article. The screens' searches
// fold letter case and "ё" beyond what SQLite's LIKE knows, so the runtime supplies the rule.
using ProductMatcher = std::function<bool(std::string_view name, std::string_view article)>;

// load_products with the matches decided by `matches` instead of LIKE: the same counting,
// limits, order and selection.
common::Result<CatalogPage> load_matching_products(const ProductionServices& services,
                                                   std::optional<std::int64_t> selected_id,
                                                   const ProductMatcher& matches,
                                                   std::size_t requested);

// The first `limit` products (at least 1) that `matches` accepts, in catalogue order.
common::Result<std::vector<NativeProduct>> search_matching_products(
    const ProductionServices& services, const ProductMatcher& matches, std::size_t limit);

// The product with that id, or none (also for an id below 1).
common::Result<std::optional<NativeProduct>> find_native_product(const ProductionServices& services,
                                                                 std::int64_t id);

}  // namespace native_ui
