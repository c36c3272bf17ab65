#pragma once
// The results of the catalogue's and the product picker's workers, as they travel over the
// result channel to the tick.

#include "native/native_ui/products.h"
#include "native/native_ui/workstation.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace native_runtime {

// One catalogue page, for the request numbered `generation`.
struct CatalogLoaded {
    common::Result<native_ui::CatalogPage> page;
    std::uint64_t generation = 0;
};

// The product picker's search, for the search numbered `generation`.
struct CatalogSearch {
    common::Result<std::vector<native_ui::NativeProduct>> products;
    std::uint64_t generation = 0;
};

// A product change: the selection when it was asked for, and the new working snapshot.
struct ProductSelected {
    std::optional<std::int64_t> selection_before;
    common::Result<native_ui::WorkstationSnapshot> state;
};

using CatalogueMessage = std::variant<CatalogLoaded, CatalogSearch, ProductSelected>;

}  // namespace native_runtime
