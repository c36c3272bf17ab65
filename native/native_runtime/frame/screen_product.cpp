/*
 * Loads the product choices kept for two screens and passes later changes to a worker that
 * persists them. Caller and worker share the ScreenChoices map under its mutex, and the worker
 * looks up the value only when it writes.
 */
#include "native/native_runtime/frame/screen_product.h"

#include "core/persisted/screen_products.h"
#include "native/native_runtime/frame/runtime.h"

namespace native_runtime {

KeptChoices kept_screen_choices(const native_ui::ProductionServices& services) {
    // Without a station or its persisted store, both choices come back empty.
    const auto kept = services.station ? services.station->persisted() : nullptr;
    if (!kept) return {};
    return {persisted::chosen_product(*kept, persisted::kWeighingScreen),
            persisted::chosen_product(*kept, persisted::kFixedWeightScreen)};
}

void remember_screen_product(NativeRuntime& runtime, std::string_view screen,
                             std::optional<std::int64_t> product) {
    if (!runtime.services || !runtime.services->station->persisted()) return;
    auto choices = runtime.screen_choices;
    {
        std::lock_guard lock(choices->mutex);
        // A screen's first note is always written, even when it is none; after that only a change
        // is. Noting 7, 7, 9 spawns two writes.
        auto [it, added] = choices->wanted.try_emplace(std::string(screen), product);
        if (!added && it->second == product) return;
        it->second = product;
    }
    // The screen name is copied because the caller's view may be gone when the worker runs.
    runtime.spawn([services = *runtime.services, choices, screen = std::string(screen)] {
        std::lock_guard lock(choices->mutex);
        const auto kept = persisted::remember_chosen_product(*services.station->persisted(), screen,
                                                             choices->wanted[screen]);
        if (!kept && services.events)
            services.events->log(
                "workstation", "WARN",
                screen + " product not kept for the next start: " + kept.error().text);
    });
}

}  // namespace native_runtime
