#pragma once
// One open box at a time: a pack refused because another product's box holds packs is told with
// that box, its product and the screen that shows it, and the question's button takes the
// operator there. UI thread.

#include "native/native_runtime/frame/runtime.h"
#include "native/native_ui/products.h"

namespace native_runtime {

// The rail's page that shows the box: the weighing screen for its product, the fixed-weight
// screen for its own; a box of a product neither shows is the weighing screen's, where that
// product is chosen and the box closed.
int box_elsewhere_page(const NativeRuntime& runtime, const native_ui::OpenBoxElsewhere& box);

void show_box_elsewhere(NativeRuntime& runtime, const native_ui::OpenBoxElsewhere& box);

}  // namespace native_runtime
