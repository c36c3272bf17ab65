// The fixed-weight screen's handlers and results with the real back end: a verify print
// inside and outside the product's window, batch runs to the end and into a printer fault,
// and the automatic print of a stable pack.
#include "native/native_print/pack/pack_road.h"
#include "native/native_runtime/production/device_status.h"
#include "native/native_ui/products.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/native/support/road_latch.h"

#include <fmt/format.h>

#include <QObject>

namespace native_runtime::test {
namespace {

using namespace std::chrono_literals;

class FixedWeightRuntime : public native_test::BackendFixture {
  protected:
    static constexpr int kMilk = 3;  // the demo's fixed-weight product

    void SetUp() override {
        BackendFixture::SetUp();
        exec(
            "UPDATE nomenclature SET fixed_weight_grams = 500, min_weight_grams = 480, "
            "max_weight_grams = 520 WHERE id = 3");
        // The operator chose it on this screen before.
        runtime.fixed_tasks.selected_fixed_product_id = kMilk;
        root.set_current_page(5);
        root.load_fixed_weight();
        EXPECT_EQ(root.fixed_status(), u"Загрузка товаров фиксированного веса…"_qs);
        ASSERT_TRUE(tick_until([&] { return !root.fixed_busy(); }));
        ASSERT_EQ(root.fixed_product_id(), kMilk) << root.fixed_status().toStdString();
    }

    bool idle() {
        return tick_until([&] { return !root.fixed_busy(); });
    }
};

TEST_F(FixedWeightRuntime, PickerSearchesAndItsChoiceBecomesTheScreensProduct) {
    exec("UPDATE nomenclature SET is_fixed_weight = 1, fixed_weight_grams = 250 WHERE id = 1");
    root.refresh_fixed_weight(QString());
    ASSERT_TRUE(idle());
    const QVariantList all = root.fixed_product_rows();
    ASSERT_GE(all.size(), 2);
    const QVariantMap other = all.value(1).toMap();
    ASSERT_NE(other.value(u"product_id"_qs).toInt(), kMilk);

    root.refresh_fixed_weight(u"  "_qs + other.value(u"name"_qs).toString() + u" "_qs);
    EXPECT_TRUE(root.fixed_busy());
    ASSERT_TRUE(idle());
    ASSERT_GE(root.fixed_product_rows().size(), 1);
    EXPECT_LT(root.fixed_product_rows().size(), all.size());
    EXPECT_EQ(root.fixed_product_rows().value(0).toMap().value(u"product_id"_qs),
              other.value(u"product_id"_qs));

    root.refresh_fixed_weight(QString());
    ASSERT_TRUE(idle());
    ASSERT_EQ(root.fixed_product_rows().size(), all.size());

    // Rows outside the list the picker shows pick nothing and leave the picker open.
    root.set_fixed_picker_visible(true);
    const QString chosen_name = root.fixed_product_name();
    for (int index : {-1, static_cast<int>(all.size())}) {
        root.fixed_weight_reload(index);
        EXPECT_FALSE(root.fixed_busy()) << index;
        EXPECT_TRUE(root.fixed_picker_visible()) << index;
        EXPECT_EQ(root.fixed_product_name(), chosen_name) << index;
    }

    root.fixed_weight_reload(1);
    EXPECT_FALSE(root.fixed_picker_visible());
    EXPECT_TRUE(root.fixed_busy());
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.fixed_product_id(), other.value(u"product_id"_qs).toInt());
    EXPECT_EQ(root.fixed_product_name(), other.value(u"name"_qs).toString());
    EXPECT_EQ(runtime.fixed_tasks.selected_fixed_product_id,
              other.value(u"product_id"_qs).toLongLong());
}

// The list and the status line already shown change language with the window; the products
// are not read again.
TEST_F(FixedWeightRuntime, ALanguageChangeRewritesTheShownProductsWithoutAnotherRead) {
    const QVariantList shown = root.fixed_product_rows();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_TRUE(shown.first().toMap().value(u"detail"_qs).toString().contains(u" · фикс. "_qs));
    struct Case {
        const char* language;
        const char16_t* fixed;
        const char16_t* status;
    };
    const Case cases[] = {
        {"en", u" · fixed 0.500 kg · tolerance 480–520 g",
         u"Product ready · place the pack on the scale"},
        {"de", u" · fest 0.500 kg · Toleranz 480–520 g",
         u"Produkt bereit · Packung auf die Waage legen"},
        {"ru", u" · фикс. 0.500 кг · допуск 480–520 г",
         u"Товар готов · установите упаковку на весы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_FALSE(root.fixed_busy());
        ASSERT_EQ(root.fixed_product_rows().size(), shown.size());
        QString milk;
        for (const auto& row : root.fixed_product_rows()) {
            if (row.toMap().value(u"product_id"_qs).toInt() == kMilk)
                milk = row.toMap().value(u"detail"_qs).toString();
        }
        EXPECT_TRUE(milk.endsWith(QString::fromUtf16(c.fixed))) << milk.toStdString();
        EXPECT_EQ(root.fixed_status(), QString::fromUtf16(c.status));
    }
}

TEST_F(FixedWeightRuntime, VerifyPrintsInsideTheWindowAtTheFixedWeight) {
    // 500 g less the demo's 15 g tray: the net the label states.
    EXPECT_EQ(root.fixed_label_weight(), u"0.485"_qs);
    EXPECT_EQ(root.fixed_min_weight(), u"480"_qs);
    EXPECT_EQ(root.fixed_max_weight(), u"520"_qs);
    const std::pair<double, bool> verdicts[] = {
        {0.480, true}, {0.520, true}, {0.5204, false}, {0.479, false}};
    for (auto [kg, ok] : verdicts) {
        reading(kg);
        EXPECT_EQ(root.fixed_weight_ok(), ok) << kg;
    }
    // 520.4 g reads 0.520 on screen and is still refused; nothing is recorded.
    reading(0.5204);
    EXPECT_EQ(root.weight_text(), u"0.520"_qs);
    EXPECT_FALSE(root.fixed_weight_ok());
    root.fixed_weight_print();
    EXPECT_EQ(root.alert_text(), u"Дождитесь стабильного контрольного веса в пределах допуска"_qs);
    EXPECT_FALSE(root.fixed_busy());
    reading(0.515, false);
    EXPECT_FALSE(root.fixed_weight_ok());

    reading(0.515);
    root.set_alert_visible(false);
    root.fixed_weight_print();
    EXPECT_TRUE(root.fixed_busy());
    ASSERT_TRUE(idle());
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.fixed_status(), u"Контроль пройден · этикетка принята принтером"_qs);
    const auto packs = rows("SELECT weight_brutto FROM pack");
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0]["weight_brutto"], 0.5);
    EXPECT_EQ(native_print::test::received_labels(printer, 1).size(), 1u);
    EXPECT_EQ(root.box_package_count(), 1);
}

// The README's milk: 1,000 g in a 15 g tray, no weight window. In both modes the caption shows
// what every label and its barcode carry, and the record keeps the fixed weight as its gross.
TEST_F(FixedWeightRuntime, TheLabelWeightShownIsTheWeightEveryLabelCarries) {
    exec(
        "UPDATE nomenclature SET fixed_weight_grams = 1000, min_weight_grams = 0, "
        "max_weight_grams = 0 WHERE id = 3");
    root.load_fixed_weight();
    ASSERT_TRUE(idle());
    const std::string caption = root.fixed_label_weight().toStdString();
    EXPECT_EQ(caption, "0.985");
    const auto check_last_label = [&](const char* mode) {
        SCOPED_TRACE(mode);
        const auto last = runtime.print_state->last_print();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->data.value("weight", json::Json()).dump(), "\"" + caption + "\"");
        EXPECT_EQ(root.fixed_label_weight().toStdString(), caption);
    };

    reading(0.787);
    root.fixed_weight_print();
    ASSERT_TRUE(idle());
    ASSERT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    check_last_label("verify");

    root.set_fixed_mode(u"batch"_qs);
    root.set_fixed_batch_count(u"2"_qs);
    root.fixed_weight_batch();
    ASSERT_TRUE(idle());
    ASSERT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    check_last_label("batch");

    const auto packs = rows("SELECT weight_brutto, weight_netto, barcode_value FROM pack");
    ASSERT_EQ(packs.size(), 3u);
    for (const auto& pack : packs) {
        EXPECT_EQ(pack["weight_brutto"], 1.0);
        EXPECT_EQ(fmt::format("{:.3f}", pack["weight_netto"].get<double>()), caption);
        // The demo barcode is the article followed by the label's weight.
        EXPECT_EQ(pack["barcode_value"], "460003" + caption);
    }
    EXPECT_EQ(native_print::test::received_labels(printer, 3).size(), 3u);
}

// A printer that takes connections but never answers its status can be printed to here as on
// the weighing screen, and the screen names its state with the header chip's words.
TEST_F(FixedWeightRuntime, APrinterThatNeverAnswersItsStatusIsPrintedTo) {
    spawn_pack_printer_status(runtime);
    ASSERT_TRUE(tick_until([&] { return !runtime.guards.pack_printer_status.in_flight; }));
    EXPECT_EQ(root.printer_status_text(), u"Принтер: состояние неизвестно"_qs);
    EXPECT_TRUE(root.printer_ready());

    reading(0.500);
    root.fixed_weight_print();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(count("pack"), 1);
    EXPECT_EQ(native_print::test::received_labels(printer, 1).size(), 1u);

    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    reading(0.002);
    reading(0.500);
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && !root.fixed_busy(); }));
    EXPECT_EQ(count("pack"), 2);
    EXPECT_EQ(native_print::test::received_labels(printer, 2).size(), 2u);
}

TEST_F(FixedWeightRuntime, BatchRunsToTheEndShowingItsProgress) {
    QStringList statuses;
    QObject::connect(&root, &weighing::RootState::fixed_statusChanged,
                     [&] { statuses << root.fixed_status(); });
    root.set_fixed_mode(u"batch"_qs);
    root.set_fixed_batch_count(u"3"_qs);
    root.fixed_weight_batch();
    EXPECT_EQ(root.fixed_status(), u"Пакетная печать · 0 из 3"_qs);
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.fixed_status(), u"Тираж завершён · принято 3 из 3 · учтено 3"_qs);
    EXPECT_TRUE(statuses.contains(u"Пакетная печать · 2 из 3"_qs))
        << statuses.join('|').toStdString();
    EXPECT_EQ(root.fixed_batch_printed(), 3);
    EXPECT_EQ(root.fixed_batch_total(), 3);
    EXPECT_FALSE(root.alert_visible());
    EXPECT_EQ(count("pack"), 3);
    EXPECT_EQ(native_print::test::received_labels(printer, 3).size(), 3u);
}

TEST_F(FixedWeightRuntime, BatchStopsOnAPrinterFaultAndSaysWhatWasDone) {
    printer.refuse();
    root.set_fixed_batch_count(u"3"_qs);
    root.fixed_weight_batch();
    ASSERT_TRUE(idle());
    const std::string status = root.fixed_status().toStdString();
    EXPECT_TRUE(status.starts_with("Тираж остановлен с ошибкой · принято 0 из 3 · учтено 1 · "))
        << status;
    EXPECT_TRUE(root.alert_visible());
    // The dialog says why in the window's language; the printer's words are its detail.
    EXPECT_TRUE(root.alert_text().startsWith(
        u"Тираж остановлен с ошибкой · принято 0 из 3 · учтено 1\n"_qs))
        << root.alert_text().toStdString();
    EXPECT_FALSE(root.alert_text().contains(root.alert_detail_text()));
    EXPECT_TRUE(root.fixed_status().endsWith(root.alert_detail_text()));
    EXPECT_FALSE(root.alert_detail_text().isEmpty());
    EXPECT_FALSE(root.printer_ready());
    // The pack whose label failed stays recorded with its one job.
    EXPECT_EQ(count("pack"), 1);
    EXPECT_EQ(count("printer_delivery_jobs"), 1);
}

TEST_F(FixedWeightRuntime, LabelCountsOutsideOneToFiveThousandAreRefused) {
    for (const char* text : {"0", "5001", "-3", "1.5", "", "12a", "+-2"}) {
        root.set_alert_visible(false);
        root.set_fixed_batch_count(QString::fromUtf8(text));
        root.fixed_weight_batch();
        EXPECT_EQ(root.alert_text(), u"Количество этикеток должно быть от 1 до 5000"_qs) << text;
        EXPECT_FALSE(root.fixed_busy()) << text;
    }
    for (const char* text : {" 2 ", "+2"}) {
        root.set_alert_visible(false);
        root.set_fixed_batch_count(QString::fromUtf8(text));
        root.fixed_weight_batch();
        EXPECT_EQ(root.fixed_batch_total(), 2) << text;
        ASSERT_TRUE(idle());
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    }
    EXPECT_EQ(count("pack"), 4);
    // With no run going the stop button changes nothing.
    const QString before = root.fixed_status();
    root.stop_batch();
    EXPECT_EQ(root.fixed_status(), before);
}

TEST_F(FixedWeightRuntime, AStablePackInsideTheWindowPrintsOnceAutomatically) {
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);

    reading(0.530);
    EXPECT_EQ(root.auto_print_status(), u"АВТОПЕЧАТЬ: ВНЕ ДОПУСКА"_qs);
    root.set_fixed_mode(u"batch"_qs);
    reading(0.500);
    EXPECT_EQ(root.auto_print_status(), u"АВТОПЕЧАТЬ: РЕЖИМ ПАРТИИ"_qs);
    EXPECT_EQ(count("pack"), 0);

    root.set_fixed_mode(u"verify"_qs);
    reading(0.500);
    EXPECT_EQ(root.fixed_status(), u"Вес стабилен и в допуске · автопечать…"_qs);
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
    EXPECT_EQ(root.fixed_status(), u"Вес стабилен · этикетка автоматически напечатана"_qs);
    EXPECT_EQ(root.auto_print_status(), u"СНИМИТЕ ТОВАР"_qs);
    for (int i = 0; i < 3; ++i) reading(0.500);
    EXPECT_FALSE(runtime.auto_print.in_flight);
    EXPECT_EQ(count("pack"), 1);
    EXPECT_EQ(native_print::test::received_labels(printer, 1).size(), 1u);
}

// Beside a stopped printer the tile says the automatic print waits on a stopped printer, in the
// chip's word, never that the printer is out of reach; beside one out of reach it says that.
TEST_F(FixedWeightRuntime, TheAutoPrintTileSaysThePrinterStateTheChipSays) {
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    const std::pair<std::pair<const char*, bool>, const char16_t*> cases[] = {
        {{"paused", true}, u"auto_print_printer_stopped_text"},
        {{"paper-out", true}, u"auto_print_printer_stopped_text"},
        {{"unreachable", false}, u"auto_print_printer_unavailable_text"},
    };
    for (const char* language : {"ru", "en", "de"}) {
        root.set_language(QString::fromUtf8(language));
        for (const auto& [state, line] : cases) {
            SCOPED_TRACE(testing::Message() << language << " " << state.first);
            apply_printer_status(root, state.first, state.second);
            ASSERT_FALSE(root.printer_ready());
            reading(0.500);
            EXPECT_EQ(root.auto_print_status(), root.table_text(line));
            // The item in tolerance lies there already: the status does not ask for it.
            EXPECT_EQ(root.fixed_status(), root.fixed_printer_not_ready_text());
            EXPECT_EQ(count("pack"), 0);
        }
    }
    EXPECT_EQ(root.auto_print_status(), u"AUTODRUCK: DRUCKER NICHT ERREICHBAR"_qs);
}

// After its automatic label the load has its pack: the screen says so, and НАПЕЧАТАТЬ ЭТИКЕТКУ on
// that same load asks before it records another, and the question's "record another" does.
TEST_F(FixedWeightRuntime, APressAfterTheAutomaticLabelAsksFirst) {
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    reading(0.500);
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && !root.fixed_busy(); }));
    ASSERT_EQ(count("pack"), 1);
    const auto number = rows("SELECT number FROM pack")[0]["number"].get<std::string>();
    EXPECT_EQ(root.pan_pack_number(), QString::fromStdString(number));
    root.set_alert_visible(false);
    root.fixed_weight_print();
    EXPECT_EQ(root.pan_ask_text(),
              root.table_text(u"pan_pack_ask_text",
                              {QString::fromStdString(number), u"0,500"_qs, u"0,500"_qs}) +
                  u"\n"_qs + root.table_text(u"pan_likely_same_text"));
    EXPECT_FALSE(root.alert_visible());
    EXPECT_FALSE(root.fixed_busy());
    runtime.tick();
    EXPECT_EQ(count("pack"), 1);
    // "Record another" repeats this screen's press.
    root.pan_ask_record();
    EXPECT_EQ(root.pan_ask_text(), QString());
    ASSERT_TRUE(idle());
    ASSERT_TRUE(tick_until([&] { return count("pack") == 2 && !runtime.auto_print.in_flight; }));
    EXPECT_EQ(native_print::test::received_labels(printer, 2).size(), 2u);
}

// A fixed weight's label states its nominal weight, but the question names what the scale read
// when the pack was recorded. A hand that lifts the labelled item and lays another of its weight
// on leaves the panel, the line and the question saying only what the station knows: if it is
// the same item, it has its pack; never to take a labelled item off.
TEST_F(FixedWeightRuntime, APackOnThePanIsToldAsTheStationKnowsIt) {
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    reading(0.0);
    reading(0.490);
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && !root.fixed_busy(); }));
    ASSERT_EQ(count("pack"), 1);
    const QString number = root.pan_pack_number();
    EXPECT_EQ(root.pan_pack_text(), root.table_text(u"fixed_pack_on_pan_text", {number}));
    root.set_alert_visible(false);
    root.fixed_weight_print();
    EXPECT_EQ(root.pan_ask_text(),
              root.table_text(u"pan_pack_ask_text", {number, u"0,490"_qs, u"0,490"_qs}) + u"\n"_qs +
                  root.table_text(u"pan_likely_same_text"));
    root.pan_ask_cancel();
    for (const double kg : {0.41, 0.24, 0.22, 0.3, 0.491}) reading(kg, false);
    reading(0.491);
    for (int i = 0; i < 3; ++i) runtime.tick();
    const QString button = root.fixed_print_label_text();
    EXPECT_EQ(root.auto_print_status(),
              root.table_text(u"auto_print_pack_unknown_text", {number, button}));
    EXPECT_EQ(root.pan_pack_text(), root.table_text(u"fixed_pack_unsure_text", {number, button}));
    root.fixed_weight_print();
    EXPECT_TRUE(root.pan_ask_text().endsWith(root.table_text(u"pan_likely_unknown_text", {number})))
        << root.pan_ask_text().toStdString();
    root.pan_ask_cancel();
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_EQ(count("pack"), 1);
}

// A pack put on while the previous one is still on its way (held at its record here) waits for
// it, and is recorded and labelled once that one ends. The previous item, lifted before its
// record, is not recorded after it left: it is told as lifted without a label.
TEST_F(FixedWeightRuntime, APackPutOnWhileThePreviousOneIsOnItsWayPrintsWhenItEnds) {
    using native_print::PackRoadStage;
    auto latch = std::make_shared<native_test::RoadLatch>();
    runtime.print_state->pack_road_pause = [latch](PackRoadStage stage) { latch->at(stage); };
    const native_test::OpenAtExit open_at_exit{latch};
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);

    latch->arm(PackRoadStage::recording);
    reading(0.500);
    ASSERT_TRUE(latch->wait_arrival());
    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return root.auto_print_status() == u"АВТОПЕЧАТЬ: ГОТОВА"_qs;
    }));
    reading(0.505);
    EXPECT_EQ(root.auto_print_status(), u"АВТОПЕЧАТЬ: ОЖИДАНИЕ"_qs);
    latch->open();
    ASSERT_TRUE(tick_until([&] {
        return count("pack") == 1 && !runtime.auto_print.in_flight && !root.fixed_busy();
    })) << count("pack")
        << " packs";
    for (int i = 0; i < 3; ++i) reading(0.505);
    EXPECT_EQ(count("pack"), 1);
    EXPECT_EQ(native_print::test::received_labels(printer, 1).size(), 1u);
    EXPECT_EQ(root.auto_print_status(), u"СНИМИТЕ ТОВАР"_qs);
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_TRUE(root.notice_text().contains(u"0,500"_qs)) << root.notice_text().toStdString();
}

// A pack put on while the server's new data is read in (the list and the workstation read again)
// waits for the list, and is recorded and labelled once it is in.
TEST_F(FixedWeightRuntime, APackPutOnWhileTheListIsReadAgainPrintsOnceItIsIn) {
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    // Both in one turn of the tick: the pack comes while the read the data asked for runs. The
    // reading comes through the station's sink, as the scale's do: the pan sees it first.
    runtime.sender().send(RuntimeEventMessage{native_ui::EmittedEvent{"data-updated", {}}});
    native_ui::emit_event(*runtime.services->station->events(), "scale-reading",
                          {{"weight", 0.500}, {"stable", true}});
    runtime.tick();
    EXPECT_TRUE(root.fixed_busy());
    ASSERT_TRUE(tick_until([&] {
        return count("pack") == 1 && !runtime.auto_print.in_flight && !root.fixed_busy();
    })) << count("pack")
        << " packs";
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_EQ(count("pack"), 1);
    EXPECT_EQ(native_print::test::received_labels(printer, 1).size(), 1u);
    EXPECT_EQ(root.auto_print_status(), u"СНИМИТЕ ТОВАР"_qs);
}

}  // namespace
}  // namespace native_runtime::test

namespace native_runtime::test {
namespace {

// One open box at a time across the screens: while the fixed-weight screen's box holds a pack,
// a pack of the weighing screen's product is refused before anything is recorded, and the
// question names the box, its product and the screen it belongs to; its ОТМЕНА leaves the
// operator where they stand; the same the other way round once that box is closed. In the
// station's language.
TEST_F(FixedWeightRuntime, AnotherProductsOpenBoxIsNamedWithItsScreenAndNoSecondBoxOpens) {
    reading(0.515);
    root.fixed_weight_print();
    ASSERT_TRUE(idle());
    ASSERT_EQ(count("pack"), 1);
    const auto milk_box = rows("SELECT number FROM boxes WHERE status = 'Open'");
    ASSERT_EQ(milk_box.size(), 1u);
    const QString milk_number = QString::fromStdString(milk_box[0]["number"].get<std::string>());

    // The weighing screen's product 1, pressed by hand on a load of its own.
    runtime.selected_product_id = 1;
    runtime.selected_product_record =
        native_ui::parse_product(
            **native_print::find_product(*runtime.services->station->database(), 1))
            .value();
    root.set_operator_bypass_active(true);
    root.show_weighing_screen();
    for (const char* language : {"ru", "en", "de"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        reading(0.0);
        reading(0.61);
        root.set_alert_visible(false);
        root.print_pack();
        ASSERT_TRUE(
            tick_until([&] { return runtime.print_roads == 0 && !runtime.auto_print.in_flight; }));
        EXPECT_EQ(count("pack"), 1) << "a pack recorded beside the open box";
        EXPECT_EQ(rows("SELECT id FROM boxes WHERE status = 'Open'").size(), 1u);
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        // The demo's milk has no box label template: its box closes without a label, and the
        // words say so; with one, they promise its label.
        for (const bool template_set : {false, true}) {
            exec(template_set ? "UPDATE nomenclature SET templates_box_label = 1 WHERE id = 3"
                              : "UPDATE nomenclature SET templates_box_label = NULL WHERE id = 3");
            root.box_elsewhere_cancel();
            root.set_alert_visible(false);
            reading(0.0);
            reading(0.61);
            root.print_pack();
            ASSERT_TRUE(tick_until(
                [&] { return runtime.print_roads == 0 && !runtime.auto_print.in_flight; }));
            EXPECT_EQ(root.box_elsewhere_text(),
                      root.table_text(template_set ? u"box_elsewhere_question_text"
                                                   : u"box_elsewhere_question_no_label_text",
                                      {milk_number, root.fixed_product_name(), u"1"_qs,
                                       u"Фиксированный вес"_qs}));
        }
        exec("UPDATE nomenclature SET templates_box_label = NULL WHERE id = 3");
        root.box_elsewhere_cancel();
        EXPECT_EQ(root.box_elsewhere_text(), QString());
    }
    root.set_language(u"ru"_qs);
    reading(0.0);
    reading(0.62);
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return !root.box_elsewhere_text().isEmpty(); }));
    root.box_elsewhere_cancel();
    EXPECT_EQ(root.current_page(), 0);
    EXPECT_EQ(root.box_elsewhere_text(), QString());

    // The milk box closed, a pack of product 1 opens its box; the fixed-weight screen's press
    // is then refused, naming the weighing screen.
    exec("UPDATE boxes SET status = 'Closed' WHERE status = 'Open'");
    root.show_weighing_screen();
    reading(0.0);
    reading(0.63);
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return count("pack") == 2 && runtime.print_roads == 0; }));
    root.set_alert_visible(false);
    root.show_fixed_weight_screen();
    ASSERT_TRUE(idle());
    reading(0.0);
    reading(0.515);
    root.fixed_weight_print();
    ASSERT_TRUE(idle());
    EXPECT_EQ(count("pack"), 2);
    EXPECT_TRUE(root.box_elsewhere_text().contains(u"«Весовая станция»"_qs))
        << root.box_elsewhere_text().toStdString();
    root.box_elsewhere_cancel();
    EXPECT_EQ(root.current_page(), 5);
}

// A printer that paused since the chip last asked it: the automatic label goes into it and
// waits there. The screen's status says the printer holds it and prints it once ready, never
// that it was printed, and the chip learns the stop from the printer asked after the label; the
// load has its pack.
TEST_F(FixedWeightRuntime, ALabelAPausedPrinterHoldsIsNotToldPrinted) {
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    ASSERT_TRUE(root.printer_ready());
    printer.answer_status(support::kZplPausedStatus);
    reading(0.500);
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && !root.fixed_busy(); }));
    ASSERT_EQ(count("pack"), 1);
    EXPECT_EQ(root.fixed_status(), root.print_held_paused_text());
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.pan_pack_number().toStdString(),
              rows("SELECT number FROM pack")[0]["number"].get<std::string>());
    EXPECT_TRUE(tick_until([&] {
        reading(0.500);
        return root.printer_status_text() == root.table_text(u"printer_chip_paused_text");
    })) << root.printer_status_text().toStdString();
    EXPECT_EQ(root.fixed_status(), root.print_held_paused_text());
    EXPECT_EQ(count("pack"), 1);
}

// A printed item lifted, the printer paused, the next item put on: no label goes out for it, and
// the status says the printer is not ready, in the window's language, never that this item's
// label was printed.
TEST_F(FixedWeightRuntime, TheNextItemBesideAPausedPrinterIsNotToldPrinted) {
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    reading(0.500);
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && !root.fixed_busy(); }));
    ASSERT_EQ(count("pack"), 1);
    ASSERT_EQ(root.fixed_status(), root.fixed_printed_auto_text());
    apply_printer_status(root, "paused", true);
    reading(0.0);
    reading(0.0);
    reading(0.500);
    reading(0.500);
    EXPECT_EQ(count("pack"), 1);
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        EXPECT_EQ(root.fixed_status(), root.fixed_printer_not_ready_text());
        EXPECT_NE(root.fixed_status(), root.fixed_printed_auto_text());
    }
}

// While an item lies on the scale the status never asks for it: it says what the panel says of
// that item, and asks for the item once the scale is empty again.
TEST_F(FixedWeightRuntime, TheStatusNeverAsksForTheItemThatLiesOnTheScale) {
    ASSERT_EQ(root.fixed_status(), root.fixed_ready_text());
    struct Case {
        double kg;
        bool stable;
        QString status;
    };
    const Case cases[] = {
        {0.500, false, root.fixed_wait_stable_text()},
        {0.530, true, root.fixed_out_of_range_text()},
        {0.500, true, root.table_text(u"fixed_control_passed_text", {root.fixed_label_weight()})},
        {0.0, true, root.fixed_ready_text()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kg);
        reading(c.kg, c.stable);
        EXPECT_EQ(root.fixed_status(), c.status);
    }
}

}  // namespace
}  // namespace native_runtime::test
