// Loads put on beneath the dialogs the operator is answering: the real station window (its QML
// tells the root whether a dialog is open) over the runtime on a real back end, a real database
// and a loopback printer. Nothing is recorded or printed beneath a dialog; the load is offered
// when the dialog closes, with what was chosen then; the delete question deletes the pack it
// names.
#include "native/native_print/pack/pack_road.h"
#include "tests/native/production/station_window_fixture.h"

#include <functional>
#include <string>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

constexpr int kWeighingPage = 0;
constexpr int kFixedWeightPage = 5;
constexpr int kPrintTasksPage = 6;

class DialogWait : public native_test::StationWindowFixture {
  protected:
    void SetUp() override {
        StationWindowFixture::SetUp();
        // The fixed-weight screen's milk: 500 g within 480–520 g.
        exec(
            "UPDATE nomenclature SET fixed_weight_grams = 500, min_weight_grams = 480, "
            "max_weight_grams = 520 WHERE id = 3");
        open_window();
    }
    void show_page(int page) {
        root.set_current_page(page);
        settle();
        if (page != kFixedWeightPage) return;
        // The operator chose the demo's fixed-weight product on this screen before.
        runtime.fixed_tasks.selected_fixed_product_id = 3;
        root.load_fixed_weight();
        ASSERT_TRUE(tick_until([&] { return !root.fixed_busy(); }));
        ASSERT_EQ(root.fixed_product_id(), 3) << root.fixed_status().toStdString();
    }
    std::int64_t live_packs() {
        return rows("SELECT count(*) AS n FROM pack WHERE deleted_at IS NULL")[0]["n"]
            .get<std::int64_t>();
    }
    std::size_t labels() const { return printer.job_connections().size(); }
};

// Each kind of dialog over each working screen, open while a load is put on: nothing beneath;
// once it closes the load is recorded and labelled (on the screens that print by themselves),
// with what was chosen while it stood.
TEST_F(DialogWait, NothingIsRecordedBeneathADialogAndTheLoadIsOfferedWhenItCloses) {
    struct Case {
        const char* dialog;
        int page;
        double kg;
        std::function<void(weighing::RootState&, bool)> open;
        // While the dialog stands the operator changes what the pack is recorded with.
        std::function<void(weighing::RootState&)> choose = {};
        const char* batch = "B-1";
    };
    const Case cases[] = {
        {"ProductPicker", kWeighingPage, 0.61,
         [](auto& r, bool on) { r.set_product_picker_visible(on); }},
        {"BatchNumberDialog", kWeighingPage, 0.62,
         [](auto& r, bool on) {
             if (on) r.set_batch_number(QStringLiteral("77"));
             r.set_batch_number_dialog_visible(on);
         },
         [](auto& r) { r.set_batch_number(QStringLiteral("771")); }, "771"},
        {"DatePickerDialog",
         kWeighingPage,
         0.63,
         [](auto& r, bool on) { r.set_date_picker_visible(on); },
         {},
         "771"},
        {"AlertDialog",
         kWeighingPage,
         0.64,
         [](auto& r, bool on) { r.set_alert_visible(on); },
         {},
         "771"},
        {"PinDialog",
         kWeighingPage,
         0.65,
         [](auto& r, bool on) { r.set_pin_dialog_visible(on); },
         {},
         "771"},
        {"PalletCloseOffer",
         kWeighingPage,
         0.66,
         [](auto& r, bool on) { r.set_pallet_close_offer(on ? QStringLiteral("?") : QString()); },
         {},
         "771"},
        {"SettingsFileNotice",
         kWeighingPage,
         0.67,
         [](auto& r, bool on) { r.set_settings_notice_text(on ? QStringLiteral("?") : QString()); },
         {},
         "771"},
        {"FixedWeightProductPicker",
         kFixedWeightPage,
         0.50,
         [](auto& r, bool on) { r.set_fixed_picker_visible(on); },
         {},
         "771"},
        {"LabelQuantityDialog",
         kFixedWeightPage,
         0.501,
         [](auto& r, bool on) { r.set_quantity_dialog_visible(on); },
         {},
         "771"},
        {"AlertDialog",
         kFixedWeightPage,
         0.502,
         [](auto& r, bool on) { r.set_alert_visible(on); },
         {},
         "771"},
        {"TaskDeleteDialog",
         kPrintTasksPage,
         0.7,
         [](auto& r, bool on) { r.set_task_delete_confirm_visible(on); },
         {},
         "771"},
        {"AlertDialog",
         kPrintTasksPage,
         0.71,
         [](auto& r, bool on) { r.set_alert_visible(on); },
         {},
         "771"},
    };
    int page = kWeighingPage;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " over page " + std::to_string(c.page));
        // One open box at a time: the operator closes the last screen's box before the next
        // screen's product is packed.
        if (c.page != page) exec("UPDATE boxes SET status = 'Closed' WHERE status = 'Open'");
        page = c.page;
        show_page(c.page);
        empty_scale();
        const auto packs = live_packs();
        const auto printed = labels();

        c.open(root, true);
        settle();
        ASSERT_TRUE(root.dialog_open());
        for (int i = 0; i < 5; ++i) reading(c.kg);
        EXPECT_EQ(live_packs(), packs);
        EXPECT_FALSE(runtime.auto_print.in_flight);
        if (c.choose) c.choose(root);

        c.open(root, false);
        settle();
        ASSERT_FALSE(root.dialog_open());
        if (c.page == kPrintTasksPage) {
            // The print-task screen prints only by a press.
            for (int i = 0; i < 5; ++i) settle();
            EXPECT_EQ(live_packs(), packs);
            EXPECT_EQ(labels(), printed);
            continue;
        }
        ASSERT_TRUE(
            tick_until([&] { return live_packs() == packs + 1 && !runtime.auto_print.in_flight; }));
        const auto pack = rows("SELECT weight_brutto, batch FROM pack ORDER BY id DESC LIMIT 1")[0];
        if (c.page == kWeighingPage) {
            EXPECT_DOUBLE_EQ(pack["weight_brutto"].get<double>(), c.kg);
        }
        EXPECT_EQ(pack["batch"], c.batch);
        EXPECT_TRUE(tick_until([&] { return labels() == printed + 1; }));
        // The load has its pack: further readings of it print nothing more.
        for (int i = 0; i < 3; ++i) reading(c.kg);
        EXPECT_EQ(live_packs(), packs + 1);
    }
}

// "Удалить последнюю упаковку?" names the pack it deletes and deletes that one: not a pack
// recorded after it came up, and not the load put on beneath it, which is recorded once the
// question is answered.
TEST_F(DialogWait, TheDeleteQuestionDeletesThePackItNames) {
    show_page(kWeighingPage);
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return live_packs() == 1 && !runtime.auto_print.in_flight; }));
    const auto first = rows("SELECT id, number FROM pack")[0];
    empty_scale();
    ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 1; }));

    root.delete_button_clicked();
    ASSERT_TRUE(tick_until([&] { return root.delete_pack_dialog_visible(); }));
    settle();
    ASSERT_TRUE(root.dialog_open());
    const QString named = QStringLiteral("Будет удалена упаковка №%1.")
                              .arg(QString::fromStdString(first["number"].get<std::string>()));
    EXPECT_EQ(root.delete_pack_target(), named);

    // A pack recorded elsewhere while the question stands (another road of the station, with
    // nothing on this pan yet).
    auto other = native_print::print_pack({runtime.services->station, runtime.print_state, nullptr},
                                          {"B-1", "15.01.2026", 1, 0.9});
    ASSERT_TRUE(other) << other.error().text;
    ASSERT_EQ(live_packs(), 2);
    // A load put on beneath the question waits.
    for (int i = 0; i < 5; ++i) reading(0.8);
    EXPECT_EQ(live_packs(), 2);

    // УДАЛИТЬ, as the dialog's button does it.
    root.set_delete_pack_dialog_visible(false);
    root.delete_last_pack();
    ASSERT_TRUE(tick_until([&] {
        return !root.delete_pack_busy() && runtime.print_roads == 0 &&
               !runtime.auto_print.in_flight && live_packs() == 2;
    }));
    const auto deleted = rows("SELECT id FROM pack WHERE deleted_at IS NOT NULL");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]["id"], first["id"]);
    // The load that waited beneath the question is recorded now, once.
    const auto live = rows("SELECT weight_brutto FROM pack WHERE deleted_at IS NULL ORDER BY id");
    ASSERT_EQ(live.size(), 2u);
    EXPECT_DOUBLE_EQ(live[0]["weight_brutto"].get<double>(), 0.9);
    EXPECT_DOUBLE_EQ(live[1]["weight_brutto"].get<double>(), 0.8);
    EXPECT_TRUE(tick_until([&] { return labels() == 3; }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
}

}  // namespace
}  // namespace native_runtime
