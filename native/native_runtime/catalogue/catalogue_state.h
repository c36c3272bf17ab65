#pragma once
// What the runtime remembers between the catalogue's and the product picker's loads: the
// products behind the rows on screen (rows report taps by index only), the catalogue's chosen
// product and the generation numbers that let only the newest search reach the screen. UI
// thread only, except the picker's generation, which its workers read.

#include "native/native_ui/products.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace native_runtime {

// Keys typed within this time of each other cost one picker search.
inline constexpr std::chrono::milliseconds kPickerSearchDebounce{70};
inline constexpr std::size_t kPickerQueryChars = 96;
inline constexpr int kCataloguePageRows = 50;

struct CatalogueState {
    std::optional<std::int64_t> catalog_selected_id;
    std::vector<native_ui::NativeProduct> catalog_products;
    // Each catalogue request takes the next number; a result of an older one is stale.
    std::uint64_t catalog_generation = 0;
    // Shared with the picker's search workers, which give up once a newer search started.
    std::shared_ptr<std::atomic<std::uint64_t>> search_generation =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    QString picker_query;
    std::unique_ptr<QTimer> picker_debounce;
};

}  // namespace native_runtime
