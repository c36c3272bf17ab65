#include "native/native_runtime/production/box_elsewhere.h"

#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/box_label_source.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks_state.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/operator_gate.h"
#include "native/native_runtime/production/status_header.h"

namespace native_runtime {
namespace {

// The screen the box belongs to, by the rail's own caption: the fixed-weight screen's when its
// product is chosen there and not on the weighing screen, else the weighing screen's.
QString box_screen(const NativeRuntime& runtime, const native_ui::OpenBoxElsewhere& box) {
    const bool fixed = runtime.fixed_tasks.selected_fixed_product_id == box.product_id &&
                       runtime.selected_product_id != box.product_id;
    return fixed ? QStringLiteral("Фиксированный вес") : QStringLiteral("Весовая станция");
}

// The box's product by its name; one the catalogue no longer has, by what the records know.
QString box_product(const weighing::RootState& root, const native_ui::OpenBoxElsewhere& box) {
    if (!box.product_name.empty()) return screen_text(box.product_name);
    return root.table_text(u"box_elsewhere_unknown_product_text",
                           {QString::number(box.product_id)});
}

}  // namespace

std::optional<native_ui::OpenBoxElsewhere> open_box_elsewhere(
    const native_ui::ProductionServices& services, std::int64_t product) {
    auto open = native_ui::open_box_of_another_product(services, product);
    if (!open || !*open) return std::nullopt;
    native_ui::OpenBoxElsewhere box = std::move(**open);
    if (box.product_name.empty()) {
        if (auto lock = services.station->database()->lock()) {
            if (auto kept = native_print::kept_box_product_name(**lock, box.box_id, box.box_number);
                kept && *kept)
                box.product_name = std::move(**kept);
        }
    }
    return box;
}

void hold_load_beside_open_box(NativeRuntime& runtime) {
    auto& state = runtime.auto_print;
    state.in_flight = false;
    state.printed_latch = false;
    state.error_latch = false;
    state.latched_load.reset();
    state.box_refused = true;
}

void free_load_after_box_close(NativeRuntime& runtime) {
    runtime.auto_print.box_refused = false;
}

void show_box_elsewhere(NativeRuntime& runtime, const native_ui::OpenBoxElsewhere& box) {
    auto& root = runtime.root();
    hold_load_beside_open_box(runtime);
    runtime.box_elsewhere = box;
    if (root.auto_print_enabled())
        root.show_text("auto_print_status", u"auto_print_box_elsewhere_text");
    // A label is promised only where the box's product has a box label template, or one was
    // kept with the box; a product gone from the catalogue without one leaves nothing to draw
    // its label from, whatever template it had.
    root.show_text("box_elsewhere_text",
                   box.has_box_label          ? u"box_elsewhere_question_text"
                   : box.product_in_catalogue ? u"box_elsewhere_question_no_label_text"
                                              : u"box_elsewhere_question_gone_text",
                   {screen_text(box.box_number), box_product(root, box), QString::number(box.packs),
                    box_screen(runtime, box)});
}

void install_box_elsewhere_handlers(NativeRuntime& runtime) {
    install(
        runtime, u"box_elsewhere_close",
        [](weighing::RootState& root, const QVariantList&) {
            root.set_box_elsewhere_text(QString());
        },
        [&runtime](weighing::RootState& root, const QVariantList&) {
            // Refused while another road holds the printer, the question stays up for the press
            // once that road has ended.
            if (refuse_without_operator(root) || refuse_while_road_runs(runtime)) return;
            root.set_box_elsewhere_text(QString());
            const auto box = std::exchange(runtime.box_elsewhere, std::nullopt);
            if (!box || box->box_id < 1) return;
            show_toast(root, root.box_closing_text());
            spawn_print(runtime, "box-elsewhere", counters_product(runtime),
                        [id = box->box_id, marking = root.marking_date().toStdString()](
                            const native_print::PrintServices& print) {
                            return native_print::close_open_box(print, id, marking);
                        });
        });
    install(
        runtime, u"box_elsewhere_cancel",
        [](weighing::RootState& root, const QVariantList&) {
            root.set_box_elsewhere_text(QString());
        },
        [&runtime](weighing::RootState& root, const QVariantList&) {
            // The box stays open and the load waits beside it; the line says why.
            root.set_box_elsewhere_text(QString());
            runtime.box_elsewhere.reset();
        });
}

}  // namespace native_runtime
