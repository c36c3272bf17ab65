#include "native/native_runtime/production/box_elsewhere.h"

#include "native/native_runtime/fixed_tasks/fixed_tasks_state.h"
#include "native/native_runtime/frame/screen_text.h"

namespace native_runtime {

int box_elsewhere_page(const NativeRuntime& runtime, const native_ui::OpenBoxElsewhere& box) {
    if (runtime.fixed_tasks.selected_fixed_product_id == box.product_id &&
        runtime.selected_product_id != box.product_id)
        return kFixedWeightPage;
    return 0;
}

void show_box_elsewhere(NativeRuntime& runtime, const native_ui::OpenBoxElsewhere& box) {
    auto& root = runtime.root();
    const int page = box_elsewhere_page(runtime, box);
    root.set_box_elsewhere_page(page);
    // The screen by the rail's own caption, as the operator finds it there.
    root.show_text(
        "box_elsewhere_text", u"box_elsewhere_question_text",
        {screen_text(box.box_number), screen_text(box.product_name), QString::number(box.packs),
         page == kFixedWeightPage ? QStringLiteral("Фиксированный вес")
                                  : QStringLiteral("Весовая станция")});
}

}  // namespace native_runtime
