#pragma once
// The catalogue's loads and what the tick does with the catalogue's and the pickers' results.

#include "native/native_runtime/catalogue/catalogue_messages.h"

namespace native_runtime {

class NativeRuntime;

// Loads the catalogue for the current query, limit and chosen product; while a load runs, the
// request is held and served by one follow-up when it ends.
void spawn_products_refresh(NativeRuntime& runtime);

// One catalogue or picker result, applied by the tick.
void apply_catalogue_message(NativeRuntime& runtime, CatalogueMessage& message);

}  // namespace native_runtime
