// The fixed-weight and print tasks screens tell a label the printer did not confirm in the
// weighing screen's words: one a stopped printer holds is told with what stops it, one it took
// only part of as maybe cut short, and either names its pack.
#include "native/native_runtime/frame/operator_texts.h"
#include "tests/native/support/backend_fixture.h"

#include <fmt/format.h>

#include <functional>
#include <ostream>
#include <string>

namespace native_runtime::test {
namespace {

struct Case {
    const char* name;
    bool fixed_weight;  // else the print tasks screen
    std::function<void(support::LoopbackPrinter&)> printer;
    const char16_t* headline;
    bool raw_cause;  // the reported cause stands beneath
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class UnconfirmedLabelAlert : public native_test::BackendFixture,
                              public testing::WithParamInterface<Case> {
  protected:
    bool settled() {
        return !root.fixed_busy() && !root.print_tasks_busy() &&
               !runtime.guards.print_jobs.in_flight && runtime.print_roads == 0;
    }

    // The screen with its product chosen and a fitting pack on the emptied pan.
    void open_screen(bool fixed_weight) {
        if (fixed_weight) {
            exec(
                "UPDATE nomenclature SET fixed_weight_grams = 500, min_weight_grams = 480, "
                "max_weight_grams = 520 WHERE id = 3");
            runtime.fixed_tasks.selected_fixed_product_id = 3;
            root.set_current_page(5);
            root.load_fixed_weight();
        } else {
            exec(
                "INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity, "
                "quantity_unit, printed_qty, status, batch_number, created_at) VALUES (7, 1, "
                "'Товар 1', 2, 'pcs', 0, 'pending', 'T-1', '2026-01-01')");
            root.set_current_page(6);
            root.read_server_jobs();
        }
        ASSERT_TRUE(tick_until([&] { return settled(); }));
        if (!fixed_weight) {
            root.print_jobs_refresh(0);
            ASSERT_TRUE(tick_until([&] { return settled(); }));
            ASSERT_EQ(root.task_detail_id(), 7);
        }
        reading(0.0);
        reading(0.5);
    }

    void press(bool fixed_weight) {
        if (fixed_weight)
            root.fixed_weight_print();
        else
            root.print_by_job();
    }
};

TEST_P(UnconfirmedLabelAlert, NamesItsPackInTheWeighingScreensWords) {
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open_screen(c.fixed_weight));
    c.printer(printer);
    press(c.fixed_weight);
    ASSERT_TRUE(tick_until([&] { return settled() && root.alert_visible(); }));
    const auto packs = rows("SELECT number FROM pack");
    ASSERT_EQ(packs.size(), 1u);
    const QString pack =
        label_name(root, "pack", packs[0]["number"].get<std::string>(), std::string());
    const QString told = root.alert_text();
    EXPECT_TRUE(told.startsWith(root.table_text(c.headline) + QStringLiteral(" · ") + pack))
        << told.toStdString();
    EXPECT_EQ(root.alert_detail_text().isEmpty(), !c.raw_cause)
        << root.alert_detail_text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, UnconfirmedLabelAlert,
    testing::Values(
        Case{"FixedWeightHeld", true,
             [](support::LoopbackPrinter& p) { p.answer_status(support::kZplPausedStatus); },
             u"print_held_paused_text", false},
        Case{"PrintTaskHeld", false,
             [](support::LoopbackPrinter& p) { p.answer_status(support::kZplPausedStatus); },
             u"print_held_paused_text", false},
        Case{"FixedWeightCutShort", true, [](support::LoopbackPrinter& p) { p.never_read(); },
             u"print_partial_pack_text", true},
        Case{"PrintTaskCutShort", false, [](support::LoopbackPrinter& p) { p.never_read(); },
             u"print_partial_pack_text", true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace native_runtime::test
