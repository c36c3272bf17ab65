#pragma once
// The product the operator chose on each working screen, kept across a restart in
// "screen-products.json": one member per screen ("weighing", "fixed_weight") holding the
// product id, or null (or no member) for a screen on which nothing was chosen. Both front ends
// read and write it, so the station comes back on the product its operator chose, whichever
// front end ran before. Writes replace the file atomically under a lock of PersistedState, so
// two screens saving at once keep each other's choice.

#include "core/common/result.h"
#include "core/persisted/state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace persisted {

inline constexpr std::string_view kScreenProductsFile = "screen-products.json";
inline constexpr std::string_view kWeighingScreen = "weighing";
inline constexpr std::string_view kFixedWeightScreen = "fixed_weight";

// Whether `screen` names a screen that keeps its product.
bool keeps_product(std::string_view screen);

// The product last chosen on `screen`; none when nothing was chosen, the screen is unknown, or
// the file is missing or cannot be read (the screen then starts with no product). Never fails.
std::optional<std::int64_t> chosen_product(const PersistedState& state, std::string_view screen);

// The batch last typed on `screen` ("" when none, or the screen is unknown), kept under the
// member "batches" of the same file so every page and a restart show the screen's batch.
std::string chosen_batch(const PersistedState& state, std::string_view screen);

// Records the batch of `screen` (at most 128 characters). Errors: "unknown screen <name>",
// "batch must hold at most 128 characters", the file write's.
common::Status remember_chosen_batch(const PersistedState& state, std::string_view screen,
                                     std::string_view batch);

// The screen that works on `product` now (the fixed-weight screen first, as its products are
// its own), or none when neither screen has it chosen.
std::optional<std::string_view> screen_of_product(const PersistedState& state,
                                                  std::int64_t product);

// Records `product` (none: nothing chosen) as the choice of `screen`; the other screens' choices
// stay. Errors: "unknown screen <name>", "product id must be positive", the file write's.
common::Status remember_chosen_product(const PersistedState& state, std::string_view screen,
                                       std::optional<std::int64_t> product);

}  // namespace persisted
