// Automatic printing end to end inside the runtime: scale readings arrive on the result
// channel as back-end events, the tick decides, the pack road runs on a pool worker against
// the real database, durable queue and a loopback printer, and its result comes back through
// the channel.
#include "native/native_print/pack/pack_road.h"
#include "tests/native/support/backend_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

class AutoPrintRoad : public native_test::BackendFixture {
  protected:
    void SetUp() override {
        BackendFixture::SetUp();
        root.set_printer_ready(false);
        auto product = native_print::find_product(*runtime.services->station->database(), 1);
        ASSERT_TRUE(product && *product);
        runtime.selected_product_id = 1;
        runtime.selected_product_record = native_ui::parse_product(**product).value();
        runtime.auto_print.enabled = true;
        runtime.auto_print.armed = true;
        root.set_auto_print_enabled(true);
    }

    bool idle() { return !runtime.auto_print.in_flight; }
    std::int64_t packs() { return count("pack"); }
};

TEST_F(AutoPrintRoad, OneLoadPrintsOnceAndAnEmptiedScalePrintsTheNext) {
    reading(0.5);
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("АВТОПЕЧАТЬ…"));
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("СНИМИТЕ ТОВАР"));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(packs(), 1);
    ASSERT_TRUE(printer.wait_for_connections(1, 10s));

    // The same load read again and again, also after a wobble, prints nothing more.
    for (int i = 0; i < 5; ++i) reading(0.5, i != 2);
    EXPECT_FALSE(runtime.auto_print.in_flight);
    EXPECT_EQ(packs(), 1);

    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return root.auto_print_status() == QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА");
    }));
    reading(0.7);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    EXPECT_EQ(packs(), 2);
    EXPECT_EQ(root.weight_text(), QStringLiteral("0.700"));
}

TEST_F(AutoPrintRoad, NoCandidateSaysWhyAndPrintsNothing) {
    struct Case {
        int page;
        bool product;
        const char* status;
    };
    const Case cases[] = {{0, false, "АВТОПЕЧАТЬ: ВЫБЕРИТЕ ТОВАР"},
                          {1, true, "АВТОПЕЧАТЬ: ОЖИДАНИЕ"}};
    for (const auto& c : cases) {
        root.set_current_page(c.page);
        if (!c.product)
            runtime.selected_product_id.reset();
        else
            runtime.selected_product_id = 1;
        reading(0.5);
        EXPECT_EQ(root.auto_print_status(), QString::fromUtf8(c.status));
    }
    runtime.selected_product_id = 2;  // the record still names product 1
    root.set_current_page(0);
    reading(0.5);
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("АВТОПЕЧАТЬ: НЕТ ШАБЛОНА"));
    EXPECT_EQ(packs(), 0);
}

TEST_F(AutoPrintRoad, AFailedPrintLatchesUntilTheScaleIsEmptied) {
    root.set_marking_date(QStringLiteral("not a date"));
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("ОШИБКА ПЕЧАТИ"));
    EXPECT_TRUE(root.alert_visible());
    EXPECT_TRUE(root.alert_text().startsWith(QStringLiteral("Операция auto-pack: ")));
    EXPECT_TRUE(runtime.auto_print.error_latch);
    root.set_marking_date(QStringLiteral("15.01.2026"));
    reading(0.5);
    EXPECT_FALSE(runtime.auto_print.in_flight);
    EXPECT_EQ(packs(), 0);
}

TEST_F(AutoPrintRoad, ReprintAndPalletSheetButtonsReportThroughTheChannel) {
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    root.reprint_last();
    EXPECT_EQ(root.toast_text(), QStringLiteral("Повтор последней этикетки…"));
    ASSERT_TRUE(tick_until([&] {
        return root.toast_text() == QStringLiteral("Этикетка повторно принята принтером");
    }));
    ASSERT_TRUE(printer.wait_for_connections(1, 10s));

    // The pack's box is still open, so the sheet is refused and the operator is told why.
    root.pallet_sheet();
    EXPECT_EQ(root.toast_text(), QStringLiteral("Формирование паллетного листа…"));
    ASSERT_TRUE(tick_until([&] { return root.alert_visible(); }));
    EXPECT_EQ(root.alert_text(),
              QStringLiteral("Операция pallet: перед печатью паллетного листа закройте текущий "
                             "короб"));
    EXPECT_EQ(packs(), 1);
}

}  // namespace
}  // namespace native_runtime
