#pragma once
// Keeping each working screen's chosen product for the next start. The tick notes the choice
// the operator made; a pool worker writes it ("screen-products.json", persisted). The worker
// writes the newest choice noted, not the one of its own moment, so two writes that run in
// another order than they were asked for still leave the file with the last choice.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace native_ui {
struct ProductionServices;
}

namespace native_runtime {

class NativeRuntime;

// The choices the run before kept: the weighing screen's for the first workstation read, the
// fixed-weight screen's for its first list. None for a screen on which nothing was chosen.
struct KeptChoices {
    std::optional<std::int64_t> weighing;
    std::optional<std::int64_t> fixed_weight;
};
KeptChoices kept_screen_choices(const native_ui::ProductionServices& services);

struct ScreenChoices {
    std::mutex mutex;  // held across a write, so writes never interleave
    std::map<std::string, std::optional<std::int64_t>, std::less<>> wanted;
};

// Notes `product` (none: nothing chosen) as `screen`'s choice (persisted::kWeighingScreen,
// kFixedWeightScreen) and writes it on a worker; a failed write is logged, and the next start
// then opens the screen without a product.
void remember_screen_product(NativeRuntime& runtime, std::string_view screen,
                             std::optional<std::int64_t> product);

}  // namespace native_runtime
