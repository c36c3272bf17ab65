// The weighing screen's actions and the operator login through the runtime's handlers, against
// a real database, durable queue and a loopback printer: each handler starts its worker, the
// result comes back through the channel and the tick shows it.
#include "core/operational/database.h"
#include "core/persisted/printer_config.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/production/status_header.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/native/support/road_latch.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/frame/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

// PIN "1234" as the station server stores it.
constexpr char kPinHash[] =
    "pbkdf2_sha256$1000$mksalt$mBZ3nNPXudYJ/+bDVVc5zzb+7MRnO9NTLphZ4bimzkg=";

class ProductionRoad : public testing::Test {
  protected:
    void SetUp() override {
        auto attached = native_test::attach_backend(runtime, dir.path());
        ASSERT_TRUE(attached) << attached.error().text;
        auto seeded = native_test::seed_demo_station(runtime, printer.port(), true);
        ASSERT_TRUE(seeded) << seeded.error().text;
        const auto& persisted = *runtime.services->station->persisted();
        json::Json config = persisted::load_printer_config(persisted);
        config["autoPrintOnStable"] = false;
        ASSERT_TRUE(persisted::save_printer_config(persisted, config));
        {
            auto lock = runtime.services->station->database()->lock();
            ASSERT_TRUE(lock);
            ASSERT_TRUE((**lock).exec(
                std::string("INSERT INTO operators (uuid, full_name, short_code, pin_hash, "
                            "is_active) VALUES ('op-pin', 'Анна С ПИНом', '07', '") +
                kPinHash + "', 1)"));
            ASSERT_TRUE((**lock).exec("UPDATE station SET number = 7"));
        }
        // The operator chose the first product on the weighing screen before.
        auto listed = native_ui::search_products(*runtime.services, "");
        ASSERT_TRUE(listed && !listed->empty());
        auto snapshot = native_ui::load_workstation_state(*runtime.services, listed->front().id);
        ASSERT_TRUE(snapshot) << snapshot.error().text;
        status_header(runtime, std::move(*snapshot), false, local_today());
        root.set_batch_number(QStringLiteral("B-1"));
        root.set_weight_text(QStringLiteral("0,512"));
    }

    void TearDown() override { native_test::detach_backend(runtime); }

    // The login's bypass: the operator goes on without one, so packs may be recorded.
    void work_without_operator() {
        root.continue_without_operator();
        ASSERT_FALSE(root.operator_login_visible());
    }

    bool tick_until(const std::function<bool()>& done) {
        return native_test::tick_until(runtime, done);
    }

    std::int64_t count(const char* sql) {
        auto lock = runtime.services->station->database()->lock();
        auto rows = operational::query_json_rows(**lock, sql, {});
        return rows ? (*rows)[0]["n"].get<std::int64_t>() : -1;
    }
    std::int64_t live_packs() {
        return count("SELECT count(*) AS n FROM pack WHERE deleted_at IS NULL");
    }

    // Logs "Анна С ПИНом" in with her PIN.
    void log_in() {
        const int row = operator_row("Анна С ПИНом");
        ASSERT_GE(row, 0);
        root.select_operator(row);
        root.submit_operator_pin(row, QStringLiteral("1234"));
        ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
        ASSERT_FALSE(root.operator_login_visible());
    }

    // The product on the weighing screen closes its box after `packs` packs.
    void close_box_after(int packs) {
        auto lock = runtime.services->station->database()->lock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE(
            (**lock).exec("UPDATE nomenclature SET close_box_counter = " + std::to_string(packs) +
                          " WHERE id = " + std::to_string(*runtime.selected_product_id)));
    }

    int operator_row(const char* name) {
        const auto rows = root.operator_rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].toMap().value("name").toString() == QString::fromUtf8(name)) return i;
        return -1;
    }

    support::TempDir dir;
    support::LoopbackPrinter printer;
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
};

TEST_F(ProductionRoad, APackPrintsOnceAndTheCountersOnScreenFollowTheDatabase) {
    work_without_operator();
    ASSERT_TRUE(runtime.selected_product_id.has_value());
    root.print_pack();
    // A second press before the first result only says so.
    root.print_pack();
    EXPECT_EQ(root.toast_text(), QStringLiteral("Печать уже выполняется"));
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(live_packs(), 1);
    ASSERT_TRUE(printer.wait_for_connections(1, 60s));
    EXPECT_EQ(root.box_package_count(), 1);
    EXPECT_EQ(root.session_package_count(), 1);
    EXPECT_NE(root.package_number(), QStringLiteral("—"));
    EXPECT_TRUE(root.last_label_line().startsWith(u'#'));

    // Reprint: no new pack; the button stays dimmed until the result is in.
    root.reprint_last();
    EXPECT_TRUE(root.reprint_busy());
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(live_packs(), 1);

    // Close the box: the box label goes out and the box on screen is empty again.
    root.close_box();
    ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 0; }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(count("SELECT count(*) AS n FROM boxes WHERE status = 'Closed'"), 1);
    EXPECT_EQ(root.boxes_on_pallet(), 1);
}

TEST_F(ProductionRoad, DeletingTheLastPackTakesItOffTheBoxOnScreen) {
    work_without_operator();
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
    ASSERT_EQ(root.box_package_count(), 1);
    root.delete_last_pack();
    EXPECT_TRUE(root.delete_pack_busy());
    ASSERT_TRUE(tick_until([&] { return !root.delete_pack_busy(); }));
    EXPECT_EQ(live_packs(), 0);
    EXPECT_EQ(root.box_package_count(), 0);
    EXPECT_TRUE(root.toast_text().startsWith(QStringLiteral("Упаковка №")));
    // Nothing left: the back end refuses and the screen says why.
    root.delete_last_pack();
    ASSERT_TRUE(tick_until([&] { return !root.delete_pack_busy(); }));
    EXPECT_TRUE(root.alert_text().startsWith(QStringLiteral("Удаление: ")));
}

TEST_F(ProductionRoad, ActionsWithoutAProductAreRefusedBeforeAnythingStarts) {
    work_without_operator();
    runtime.selected_product_id.reset();
    struct Case {
        void (weighing::RootState::*press)();
        const char* alert;
    };
    const Case cases[] = {
        {&weighing::RootState::print_pack, "Выберите товар перед печатью"},
        {&weighing::RootState::close_box, "Выберите товар перед закрытием короба"},
        {&weighing::RootState::delete_last_pack, "Выберите товар перед удалением упаковки"},
    };
    for (const auto& c : cases) {
        root.set_alert_visible(false);
        (root.*c.press)();
        EXPECT_TRUE(root.alert_visible());
        EXPECT_EQ(root.alert_text(), QString::fromUtf8(c.alert));
    }
    EXPECT_FALSE(runtime.auto_print.in_flight);
    EXPECT_FALSE(root.delete_pack_busy());
    EXPECT_EQ(live_packs(), 0);
}

TEST_F(ProductionRoad, TheOperatorLogsInWithPinAndCannotLeaveAnOpenBox) {
    EXPECT_TRUE(root.operator_login_visible());
    EXPECT_EQ(root.station_number(), QStringLiteral("07"));
    const int with_pin = operator_row("Анна С ПИНом");
    ASSERT_GE(with_pin, 0);

    root.select_operator(with_pin);
    EXPECT_TRUE(root.pin_dialog_visible());
    EXPECT_EQ(root.selected_operator_name(), QStringLiteral("Анна С ПИНом"));
    root.submit_operator_pin(with_pin, QStringLiteral("0000"));
    EXPECT_TRUE(root.operator_login_busy());
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    EXPECT_EQ(root.pin_error_text(), QStringLiteral("Неверный PIN"));
    EXPECT_TRUE(root.pin_dialog_visible());

    root.submit_operator_pin(with_pin, QStringLiteral("1234"));
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    EXPECT_FALSE(root.pin_dialog_visible());
    EXPECT_FALSE(root.operator_login_visible());
    EXPECT_EQ(root.operator_name(), QStringLiteral("Анна С ПИНом"));

    // A pack in an open box keeps the operator at work.
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
    root.logout_operator();
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    EXPECT_TRUE(root.alert_text().startsWith(QStringLiteral("Смена оператора: закройте короб ")))
        << root.alert_text().toStdString();
    EXPECT_FALSE(root.operator_login_visible());

    root.close_box();
    ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 0; }));
    root.logout_operator();
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    EXPECT_TRUE(root.operator_login_visible());
    EXPECT_EQ(root.operator_name(), QStringLiteral("Без оператора"));
    // The operator who logged in last stands out in the list.
    EXPECT_TRUE(root.operator_rows()[with_pin].toMap().value("current").toBool());
}

// The refused operator change names the box, the screen and the button that close it: КОРОБ on
// the weighing screen, also for a box of the fixed-weight screen's product, whose screen has no
// box button.
TEST_F(ProductionRoad, AnOperatorChangeRefusedForAnOpenBoxNamesTheScreenAndButtonThatCloseIt) {
    log_in();
    const std::int64_t weighed = *runtime.selected_product_id;
    const std::int64_t fixed = weighed == 3 ? 1 : 3;
    runtime.fixed_tasks.selected_fixed_product_id = fixed;
    for (const auto& [product, text] : {std::pair{fixed, u"logout_close_fixed_box_text"},
                                        std::pair{weighed, u"logout_close_box_weighing_text"}}) {
        SCOPED_TRACE(product);
        auto printed = native_print::print_pack({runtime.services->station, runtime.print_state},
                                                {"B-1", "15.01.2026", product, 0.512});
        ASSERT_TRUE(printed) << printed.error().text;
        ASSERT_TRUE(printed->boxNumber);
        for (const char* language : {"ru", "en"}) {
            root.set_language(QString::fromUtf8(language));
            root.set_alert_visible(false);
            root.logout_operator();
            ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
            EXPECT_EQ(root.alert_text(),
                      root.table_text(
                          u"logout_refused_text",
                          {root.table_text(text, {QString::fromStdString(*printed->boxNumber)})}))
                << language;
            EXPECT_FALSE(root.operator_login_visible());
        }
        root.set_language(QStringLiteral("ru"));
        auto lock = runtime.services->station->database()->lock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE((**lock).exec("UPDATE boxes SET status = 'Closed' WHERE status = 'Open'"));
    }
}

// Holds the pack road's worker at the stage it is armed for until opened.
using native_test::RoadLatch;

// A logout pressed while a pack is on its way, at each moment of the road between the gate and
// the record: the pack is recorded in the name of the operator it was let through for, and the
// logout then finds the box that pack opened. A pack pressed meanwhile is refused.
TEST_F(ProductionRoad, ALogoutDuringAPackWaitsForItAndThePackKeepsItsOperator) {
    using native_print::PackRoadStage;
    const int with_pin = operator_row("Анна С ПИНом");
    ASSERT_GE(with_pin, 0);
    root.select_operator(with_pin);
    root.submit_operator_pin(with_pin, QStringLiteral("1234"));
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    ASSERT_FALSE(root.operator_login_visible());

    auto latch = std::make_shared<RoadLatch>();
    runtime.print_state->pack_road_pause = [latch](PackRoadStage stage) { latch->at(stage); };
    const native_test::OpenAtExit open_at_exit{latch};
    const auto store = runtime.services->station->session();
    for (PackRoadStage stage : {PackRoadStage::started, PackRoadStage::recording}) {
        SCOPED_TRACE(static_cast<int>(stage));
        latch->arm(stage);
        root.set_alert_visible(false);
        root.print_pack();
        ASSERT_TRUE(latch->wait_arrival());
        root.logout_operator();
        // The gate is shut from the press on: another pack is refused, nothing starts.
        root.print_pack();
        EXPECT_TRUE(root.alert_visible());
        EXPECT_EQ(root.alert_text(),
                  QStringLiteral("Идёт смена оператора — дождитесь её окончания"));
        root.set_alert_visible(false);
        // Until the pack goes on, the logout either waits for it or (were it not to) is done.
        ASSERT_TRUE(tick_until(
            [&] { return root.operator_login_visible() || session::logout_waiting(*store); }));
        latch->open();
        ASSERT_TRUE(tick_until(
            [&] { return !runtime.auto_print.in_flight && !root.operator_login_busy(); }));
        EXPECT_EQ(count("SELECT count(*) AS n FROM pack WHERE operator_uuid IS NULL OR "
                        "operator_uuid <> 'op-pin' OR operator_name <> 'Анна С ПИНом'"),
                  0);
        EXPECT_EQ(live_packs(), 1);
        // The logout saw the box the pack opened, and the operator stays at work.
        EXPECT_TRUE(
            root.alert_text().startsWith(QStringLiteral("Смена оператора: закройте короб ")))
            << root.alert_text().toStdString();
        EXPECT_FALSE(root.operator_login_visible());
        EXPECT_EQ(root.operator_name(), QStringLiteral("Анна С ПИНом"));

        // The box label the operator closes carries the same name; the next round starts empty.
        root.set_alert_visible(false);
        root.close_box();
        ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 0; }));
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        {
            auto lock = runtime.services->station->database()->lock();
            ASSERT_TRUE((**lock).exec("UPDATE pack SET deleted_at = CURRENT_TIMESTAMP"));
        }
    }
}

// The printer takes each label at once but answers the status query behind it only after a
// while, as a busy printer does: every road that prints stays on its way meanwhile.
constexpr auto kLateAnswer = 1500ms;

class RoadOnItsWay : public ProductionRoad {
  protected:
    void SetUp() override {
        ProductionRoad::SetUp();
        runtime.print_state->pack_road_pause = [latch = latch](native_print::PackRoadStage stage) {
            latch->at(stage);
        };
        printer.answer_status(support::kZplReadyStatus);
        // The box gets a label too, so closing it waits for the printer as a pack does.
        auto lock = runtime.services->station->database()->lock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE(
            (**lock).exec("UPDATE nomenclature SET templates_box_label = "
                          "templates_pack_label"));
    }
    // A failed check must not leave a worker held: the fixture waits for its workers.
    void TearDown() override {
        latch->open();
        ProductionRoad::TearDown();
    }

    void put_on(double kg) { native_test::reading(runtime, kg); }
    // Until the automatic print is ready for the next load.
    void empty_pan() {
        ASSERT_TRUE(tick_until([&] {
            put_on(0.0);
            return root.auto_print_status() == QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА");
        }));
    }
    void print_automatically() {
        runtime.auto_print.enabled = true;
        runtime.auto_print.armed = true;
        root.set_auto_print_enabled(true);
    }
    std::size_t labels() { return native_print::test::zpl_labels(printer.received()).size(); }
    std::int64_t closed_boxes() {
        return count("SELECT count(*) AS n FROM boxes WHERE status = 'Closed'");
    }
    std::int64_t open_pallets() {
        return count(
            "SELECT count(*) AS n FROM pallet p WHERE p.status = 'Open' AND EXISTS (SELECT 1 "
            "FROM boxes b WHERE b.pallete_id = p.id)");
    }
    // The failure told of a pack's label, which needs a pack.
    bool pack_label_failure_told() {
        return root.alert_visible() && root.alert_text().startsWith(root.print_failed_pack_text());
    }

    std::shared_ptr<RoadLatch> latch = std::make_shared<RoadLatch>();
};

// A load put on while another road waits for the printer (ПОВТОР, КОРОБ, the previous pack's
// label, a logout waiting for that pack) is recorded and labelled once that road ends, once, and
// no pack's label is said to have failed meanwhile. The previous item, lifted while its pack was
// on its way to its record, is not recorded after it left: it is told as lifted without a label.
TEST_F(RoadOnItsWay, ALoadPutOnMeanwhileIsRecordedAndLabelledWhenItEnds) {
    using native_print::PackRoadStage;
    log_in();
    print_automatically();
    // The first pack, while the printer answers at once: the station learns that it answers.
    put_on(0.400);
    ASSERT_TRUE(tick_until([&] { return live_packs() == 1 && !runtime.auto_print.in_flight; }));
    empty_pan();
    printer.answer_status(support::kZplReadyStatus, kLateAnswer);

    // The previous pack waits at its record, then for its printer; the pan is emptied meanwhile.
    const auto previous_pack = [&] {
        latch->arm(PackRoadStage::recording);
        put_on(0.450);
        ASSERT_TRUE(latch->wait_arrival());
        empty_pan();
    };
    struct Road {
        const char* name;
        std::function<void()> start;
        int labels;           // printed by the road itself
        const char* waiting;  // the line while the load waits
        const char* alert;    // what the road itself tells at its end, if anything
        bool lifted = false;  // the previous item is told as lifted without a label
    };
    const Road roads[] = {
        {"ПОВТОР", [&] { root.reprint_last(); }, 1, "АВТОПЕЧАТЬ: ОЖИДАНИЕ", nullptr},
        {"КОРОБ", [&] { root.close_box(); }, 1, "АВТОПЕЧАТЬ: ОЖИДАНИЕ", nullptr},
        {"the previous pack's label", previous_pack, 0, "АВТОПЕЧАТЬ: ОЖИДАНИЕ", nullptr, true},
        {"a logout waiting for the previous pack",
         [&] {
             previous_pack();
             root.logout_operator();
         },
         0, "АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА", "Смена оператора: закройте короб ", true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        root.set_alert_visible(false);
        const auto packs = live_packs() + 1;
        const auto printed = labels() + road.labels + 1;  // the road's label and the load's
        road.start();
        put_on(0.600);
        EXPECT_EQ(root.auto_print_status(), QString::fromUtf8(road.waiting));
        EXPECT_FALSE(pack_label_failure_told()) << root.alert_text().toStdString();
        latch->open();
        ASSERT_TRUE(tick_until([&] {
            return live_packs() == packs && labels() == printed && !runtime.auto_print.in_flight &&
                   !root.operator_login_busy() && !root.reprint_busy();
        })) << live_packs()
            << " packs, " << labels() << " labels, " << root.alert_text().toStdString();
        for (int i = 0; i < 3; ++i) runtime.tick();
        EXPECT_EQ(live_packs(), packs);
        EXPECT_EQ(labels(), printed);
        EXPECT_EQ(root.auto_print_status(), QStringLiteral("СНИМИТЕ ТОВАР"));
        if (road.alert)
            EXPECT_TRUE(root.alert_text().startsWith(QString::fromUtf8(road.alert)))
                << root.alert_text().toStdString();
        else
            EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        EXPECT_FALSE(root.operator_login_visible());
        if (road.lifted) {
            EXPECT_TRUE(root.notice_text().contains(QStringLiteral("0,450")))
                << root.notice_text().toStdString();
            root.close_notice();
        }
        empty_pan();
    }
}

// A double tap on a print or close button while its road waits for the printer: the second
// press starts nothing and says only that the first still runs.
TEST_F(RoadOnItsWay, EachPrintOrCloseActionTakesOnePressWhileItsRoadRuns) {
    work_without_operator();
    root.print_pack();  // the station learns that the printer answers
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
    printer.answer_status(support::kZplReadyStatus, kLateAnswer);
    const QString wait = root.wait_operation_text();
    struct Tap {
        const char* name;
        void (weighing::RootState::*press)();
        QString second;
        const char* told;  // what the first press's outcome says
        int packs, labels, boxes, pallets;
    };
    const Tap taps[] = {
        {"ПЕЧАТЬ ЭТИКЕТКИ", &weighing::RootState::print_pack,
         QStringLiteral("Печать уже выполняется"), "Принтер принял этикетку", 1, 1, 0, 0},
        // A second ПОВТОР goes below the screen like the first, whose repeat window sends no
        // second copy: its toast is the first's until the answers come.
        {"ПОВТОР", &weighing::RootState::reprint_last, root.reprint_sending_text(),
         "Принтер принял повтор этикетки", 0, 1, 0, 0},
        {"КОРОБ", &weighing::RootState::close_box, wait, "Короб закрыт, этикетка принята принтером",
         0, 1, 1, 0},
        {"the pallet closed without its sheet", &weighing::RootState::close_pallet_without_sheet,
         wait, "закрыта без паллетного листа", 0, 0, 0, 1},
    };
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.name);
        root.set_alert_visible(false);
        const auto packs = live_packs() + tap.packs;
        const auto printed = labels() + tap.labels;
        const auto boxes = closed_boxes() + tap.boxes;
        const auto pallets = open_pallets() - tap.pallets;
        (root.*tap.press)();
        (root.*tap.press)();
        EXPECT_EQ(root.toast_text(), tap.second);
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        ASSERT_TRUE(tick_until([&] {
            return root.toast_text().contains(QString::fromUtf8(tap.told)) &&
                   live_packs() == packs && labels() == printed && closed_boxes() == boxes &&
                   open_pallets() == pallets;
        })) << live_packs()
            << " packs, " << labels() << " labels, " << closed_boxes() << " closed boxes, "
            << open_pallets() << " open pallets, " << root.alert_text().toStdString();
        for (int i = 0; i < 3; ++i) runtime.tick();
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        EXPECT_EQ(live_packs(), packs);
        EXPECT_EQ(labels(), printed);
        EXPECT_EQ(closed_boxes(), boxes);
    }
}

// A pallet printer beside the pack printer and a one-text pallet sheet for the product, so the
// sheet prints; a pack recorded and its box closed, so there is a pallet to close.
class PalletOnItsWay : public RoadOnItsWay {
  protected:
    void SetUp() override {
        RoadOnItsWay::SetUp();
        const auto& persisted = *runtime.services->station->persisted();
        json::Json config = persisted::load_printer_config(persisted);
        config["palletPrinter"] = config["packPrinter"];
        config["palletPrinter"]["id"] = "pallet";
        ASSERT_TRUE(persisted::save_printer_config(persisted, config));
        const json::Json sheet = native_print::test::one_text_label("SHEET {{pallet_number}}");
        {
            auto lock = runtime.services->station->database()->lock();
            ASSERT_TRUE(lock);
            ASSERT_TRUE(
                (**lock).exec("INSERT INTO labels (id, name, structure) VALUES (90, "
                              "'sheet', '" +
                              sheet.dump() + "')"));
            ASSERT_TRUE((**lock).exec("UPDATE nomenclature SET templates_pallet_label = 90"));
        }
        work_without_operator();
        root.print_pack();
        ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
        root.close_box();
        ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 0 && !busy(); }));
        ASSERT_EQ(open_pallets(), 1);
        root.set_alert_visible(false);
    }
    bool busy() { return runtime.print_roads > 0; }
    std::size_t sheets() {
        std::size_t n = 0;
        for (const auto& label : native_print::test::zpl_labels(printer.received()))
            n += label.find("SHEET") != std::string::npos;
        return n;
    }
};

// ПАЛЛЕТНЫЙ ЛИСТ or ЗАКРЫТЬ БЕЗ ЛИСТА pressed while a pack's label is on its way: the pallet
// stays open, and an alert (no passing toast) says so and which button closes it once the pack
// is done; the offer to close without the sheet stays up for that press. The pack's own alert
// at its end keeps the unread refusal beneath it.
TEST_F(PalletOnItsWay, APalletCloseRefusedWhileAPackPrintsSaysThePalletIsOpen) {
    latch->arm(native_print::PackRoadStage::recording);
    root.print_pack();
    ASSERT_TRUE(latch->wait_arrival());

    root.pallet_sheet();
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.alert_text(),
              QStringLiteral("Паллета ещё открыта: выполняется другая операция. Когда она "
                             "закончится, нажмите «ПАЛЛЕТНЫЙ ЛИСТ» ещё раз."));
    EXPECT_FALSE(root.pallet_sheet_busy());
    root.set_alert_visible(false);

    const QString offer = QStringLiteral("Паллетный лист не напечатан");
    root.set_pallet_close_offer(offer);
    root.close_pallet_without_sheet();
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.alert_text(),
              QStringLiteral("Паллета ещё открыта: выполняется другая операция. Когда она "
                             "закончится, нажмите «ЗАКРЫТЬ БЕЗ ЛИСТА» ещё раз."));
    EXPECT_EQ(root.pallet_close_offer(), offer);

    // The pack's label finds no printer: its failure comes first, the pallet's word stays
    // beneath.
    printer.refuse();
    latch->open();
    ASSERT_TRUE(tick_until([&] { return !busy() && !runtime.auto_print.in_flight; }));
    EXPECT_FALSE(root.alert_text().startsWith(QStringLiteral("Паллета ещё открыта")))
        << root.alert_text().toStdString();
    EXPECT_TRUE(root.alert_text().endsWith(QStringLiteral("«ЗАКРЫТЬ БЕЗ ЛИСТА» ещё раз.")))
        << root.alert_text().toStdString();
    EXPECT_EQ(open_pallets(), 1);

    EXPECT_EQ(root.pallet_close_offer(), offer);

    // Once the pack is done and its box closed, the offer's press closes the pallet and takes
    // the offer away.
    root.set_alert_visible(false);
    printer.accept_again();
    root.close_box();
    ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 0 && !busy(); }));
    root.set_alert_visible(false);
    root.close_pallet_without_sheet();
    EXPECT_EQ(root.pallet_close_offer(), QString());
    ASSERT_TRUE(tick_until([&] { return !busy(); }));
    EXPECT_EQ(open_pallets(), 0);
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
}

// A double tap on ПАЛЛЕТНЫЙ ЛИСТ: one sheet, one pallet closed, and the second press, coming
// after the pallet closed, says it is closed, never that a sheet was not printed.
TEST_F(PalletOnItsWay, ASecondSheetPressAfterThePalletClosedSaysItIsClosed) {
    root.pallet_sheet();
    ASSERT_TRUE(tick_until([&] {
        return !busy() && root.toast_text().startsWith(root.success_pallet_printed_text());
    })) << root.toast_text().toStdString()
        << " / " << root.alert_text().toStdString();
    ASSERT_TRUE(tick_until([&] { return sheets() == 1; }));
    EXPECT_EQ(open_pallets(), 0);

    root.pallet_sheet();
    ASSERT_TRUE(tick_until([&] { return !busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_TRUE(root.toast_text().startsWith(QStringLiteral("Паллета ")));
    EXPECT_TRUE(root.toast_text().endsWith(QStringLiteral(" уже закрыта")))
        << root.toast_text().toStdString();
    EXPECT_EQ(sheets(), 1u);
}

TEST_F(ProductionRoad, AnOperatorGoneFromTheListIsRefused) {
    const int rows = static_cast<int>(root.operator_rows().size());
    root.set_pin_dialog_visible(true);
    for (int index : {-1, rows}) {
        root.set_alert_visible(false);
        root.submit_operator_pin(index, QStringLiteral("1"));
        EXPECT_EQ(root.alert_text(),
                  QStringLiteral("Оператор больше не доступен — обновите список"));
        EXPECT_FALSE(root.pin_dialog_visible());
        root.set_alert_visible(false);
        root.select_operator(index);
        EXPECT_TRUE(root.alert_visible());
    }
    EXPECT_FALSE(root.operator_login_busy());
}

TEST_F(ProductionRoad, ADatabaseChangedUnderTheStationIsShownAfterTheNextLook) {
    watch_data_files(runtime);  // the first look only remembers the files
    {
        auto lock = runtime.services->station->database()->lock();
        ASSERT_TRUE(
            (**lock).exec("INSERT INTO operators (uuid, full_name, is_active) VALUES "
                          "('op-new', 'Новый оператор', 1)"));
    }
    ASSERT_TRUE(tick_until([&] {
        watch_data_files(runtime);
        return operator_row("Новый оператор") >= 0;
    }));
}

TEST_F(ProductionRoad, ThePrinterChipFollowsThePackPrintersAnswer) {
    // A ZPL printer that reports itself ready: paper in, head closed, nothing paused.
    printer.answer_status(support::kZplReadyStatus);
    spawn_pack_printer_status(runtime);
    ASSERT_TRUE(tick_until([&] { return !runtime.guards.pack_printer_status.in_flight; }));
    EXPECT_TRUE(root.printer_ready()) << root.printer_status_text().toStdString();
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: готов"));
    EXPECT_TRUE(runtime.pack_printer_configured);

    // The printer goes away: the chip turns red.
    printer.refuse();
    spawn_pack_printer_status(runtime);
    ASSERT_TRUE(tick_until([&] { return !runtime.guards.pack_printer_status.in_flight; }));
    EXPECT_FALSE(root.printer_ready());
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: недоступен"));
}

// A print refused before anything went to the printer says why and leaves the printer chip as
// the printer last answered.
TEST_F(ProductionRoad, APrintRefusedOnAnEmptyScaleLeavesThePrinterChipReady) {
    printer.answer_status(support::kZplReadyStatus);
    spawn_pack_printer_status(runtime);
    ASSERT_TRUE(tick_until([&] { return !runtime.guards.pack_printer_status.in_flight; }));
    ASSERT_TRUE(root.printer_ready()) << root.printer_status_text().toStdString();
    work_without_operator();
    root.set_weight_text(QStringLiteral("0,000"));
    root.print_pack();
    ASSERT_TRUE(tick_until([&] {
        return !runtime.auto_print.in_flight && !runtime.guards.pack_printer_status.in_flight;
    }));
    EXPECT_TRUE(root.alert_visible());
    // A refusal, headed as one, with the station's own words beneath, in the window's language.
    EXPECT_EQ(root.alert_text(),
              QStringLiteral("Нажатие отклонено: ничего не записано\nВес брутто должен быть "
                             "больше нуля"));
    EXPECT_EQ(root.alert_detail_text(), QString());
    EXPECT_EQ(live_packs(), 0);
    EXPECT_TRUE(root.printer_ready());
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: готов"));
}

// A press refused before the record says nothing was recorded, never that a pack's label failed,
// in each language; ПОВТОР then asks before it gives a second copy of the label before it, and
// "print another" gives that one copy.
TEST_F(ProductionRoad, ARefusedPressIsToldAsARefusalAndARepeatAfterItAsks) {
    work_without_operator();
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && live_packs() == 1; }));
    ASSERT_EQ(native_print::test::received_labels(printer, 1).size(), 1u);
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        root.set_alert_visible(false);
        root.set_weight_text(QStringLiteral("0,000"));
        root.print_pack();
        ASSERT_TRUE(
            tick_until([&] { return !runtime.auto_print.in_flight && root.alert_visible(); }));
        EXPECT_EQ(root.alert_text(), root.print_refused_pack_text() + u'\n' +
                                         root.table_text(u"refusal_no_gross_weight_text"));
        EXPECT_FALSE(root.alert_text().contains(root.print_failed_pack_text()));
        EXPECT_EQ(live_packs(), 1);
        root.set_alert_visible(false);

        root.reprint_last();
        // Whether it is a second copy is read below the screen: the question comes back.
        ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
        EXPECT_TRUE(root.reprint_ask_text().startsWith(
            root.table_text(u"reprint_after_refusal_ask_text").section(u'(', 0, 0)))
            << root.reprint_ask_text().toStdString();
        EXPECT_FALSE(root.reprint_busy());
    }
    EXPECT_EQ(native_print::test::zpl_labels(printer.received()).size(), 1u);
    root.reprint_ask_print();
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_EQ(native_print::test::received_labels(printer, 2).size(), 2u);
    EXPECT_EQ(live_packs(), 1);
}

// A press on a weight the pan gathered by itself (the empty pan creeping up 4 g at a time, the
// demo's product in a 15 g tray with a least weight of 50 g) is refused, headed as a refusal,
// in words that say to zero the scale or put the item on; nothing is recorded or printed, and
// ПОВТОР then asks before it gives a second copy of the label before it.
TEST_F(ProductionRoad, APressOnAWeightThePanGatheredByItselfIsARefusalAndARepeatAfterItAsks) {
    work_without_operator();
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && live_packs() == 1; }));
    for (const double kg : {0.0, 0.004, 0.008, 0.012, 0.016, 0.02, 0.024})
        native_test::reading(runtime, kg);
    ASSERT_TRUE(tick_until([&] { return root.weight_text() == QStringLiteral("0.024"); }));
    root.set_alert_visible(false);
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight && root.alert_visible(); }));
    EXPECT_EQ(root.alert_text(),
              root.print_refused_pack_text() + u'\n' +
                  root.table_text(u"pan_refused_under_floor_text",
                                  {QStringLiteral("0,009"), QStringLiteral("0,050")}));
    EXPECT_EQ(live_packs(), 1);
    EXPECT_EQ(native_print::test::zpl_labels(printer.received()).size(), 1u);
    root.set_alert_visible(false);
    root.reprint_last();
    // Whether it is a second copy is read below the screen: the question comes back.
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_TRUE(root.reprint_ask_text().startsWith(
        root.table_text(u"reprint_after_refusal_ask_text").section(u'(', 0, 0)))
        << root.reprint_ask_text().toStdString();
}

// A refusal in the attention dialog is a newer outcome than the toast that said the work had
// started: the toast goes, so "working…" never stands under "not printed".
TEST_F(ProductionRoad, ARefusedPalletSheetTakesItsWorkingToastAway) {
    work_without_operator();
    root.pallet_sheet();
    EXPECT_TRUE(root.toast_visible());
    EXPECT_EQ(root.toast_text(), QStringLiteral("Формирование паллетного листа…"));
    ASSERT_TRUE(tick_until([&] { return !root.pallet_sheet_busy(); }));
    ASSERT_TRUE(root.alert_visible());
    EXPECT_FALSE(root.toast_visible()) << root.alert_text().toStdString();
}

TEST_F(ProductionRoad, TheStartUpProbeShowsConnectingUntilItsAnswerArrives) {
    struct Case {
        bool printer_answers;
        const char* chip;
    };
    // The answering printer comes first: a refusing listener does not come back.
    for (const Case& c :
         {Case{true, "Принтер: проверка состояния"}, Case{false, "Принтер: недоступен"}}) {
        SCOPED_TRACE(c.chip);
        if (c.printer_answers) {
            printer.answer_status(support::kZplReadyStatus);
        } else {
            printer.refuse();
        }
        root.set_printer_status_text(QStringLiteral("Принтер: настроен"));
        runtime.pack_printer_configured = true;
        start_printer_readiness(runtime);
        EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: подключение"));
        ASSERT_TRUE(tick_until([&] { return !runtime.guards.printer_readiness.in_flight; }));
        // Only a status answer makes the printer ready, never the probe alone.
        EXPECT_FALSE(root.printer_ready());
        EXPECT_EQ(root.printer_status_text(), QString::fromUtf8(c.chip));
    }
}

TEST_F(ProductionRoad, AnEmptiedScaleThatSaysSoOnceStillLetsTheNextLoadPrint) {
    work_without_operator();
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
    const auto reading = [&](double kg) { native_test::reading(runtime, kg); };
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return live_packs() == 1 && !runtime.auto_print.in_flight; }));
    // A scale publishes a steady weight once: one empty reading, then silence.
    reading(0.0);
    ASSERT_TRUE(tick_until(
        [&] { return root.auto_print_status() == QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА"); }));
    reading(0.6);
    ASSERT_TRUE(tick_until([&] { return live_packs() == 2 && !runtime.auto_print.in_flight; }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
}

TEST_F(ProductionRoad, DataPushedByTheServerReloadsTheOperatorList) {
    {
        auto lock = runtime.services->station->database()->lock();
        ASSERT_TRUE(
            (**lock).exec("INSERT INTO operators (uuid, full_name, is_active) VALUES "
                          "('op-pushed', 'Оператор с сервера', 1)"));
    }
    runtime.sender().send(RuntimeEventMessage{native_ui::EmittedEvent{"data-updated", nullptr}});
    ASSERT_TRUE(tick_until([&] { return operator_row("Оператор с сервера") >= 0; }));
}

// A configured printer is asked at every 5 s run, ready or not, so the chip learns a printer
// that stopped within one run; an unset one every sixth.
TEST(PackPrinterPoll, AsksAConfiguredPrinterAtEveryRun) {
    struct Case {
        bool configured;
        std::vector<int> due;  // runs 0..5 that ask
    };
    const Case cases[] = {{false, {0}}, {true, {0, 1, 2, 3, 4, 5}}};
    for (const auto& c : cases) {
        std::vector<int> due;
        for (int run = 0; run < 6; ++run)
            if (pack_printer_status_due(run, c.configured)) due.push_back(run);
        EXPECT_EQ(due, c.due) << c.configured;
    }
}

// Presses of the operator row while a pack is on its way: one logout waits for it, and the
// screen says so and offers to call it off. Called off, nothing logs the operator out later,
// though the pack then closes its box and leaves nothing open.
TEST_F(ProductionRoad, ALogoutPressedAgainAndAgainDuringAPackWaitsOnceOnScreenAndCanBeCalledOff) {
    using native_print::PackRoadStage;
    log_in();
    close_box_after(1);
    auto latch = std::make_shared<RoadLatch>();
    runtime.print_state->pack_road_pause = [latch](PackRoadStage stage) { latch->at(stage); };
    const native_test::OpenAtExit open_at_exit{latch};
    const auto store = runtime.services->station->session();

    latch->arm(PackRoadStage::recording);
    root.print_pack();
    ASSERT_TRUE(latch->wait_arrival());
    for (int press = 0; press < 4; ++press) {
        root.logout_operator();
        runtime.tick();
    }
    ASSERT_TRUE(tick_until([&] { return root.logout_waiting(); }));
    EXPECT_TRUE(root.operator_login_busy());
    EXPECT_TRUE(session::logout_waiting(*store));
    EXPECT_FALSE(root.operator_login_visible());

    root.cancel_logout();
    EXPECT_FALSE(root.logout_waiting());
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    EXPECT_EQ(root.toast_text(), QStringLiteral("Смена оператора отменена"));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_FALSE(session::logout_waiting(*store));

    // The pack goes on and closes its box; every worker ends, and the operator is still at work.
    latch->open();
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
    EXPECT_EQ(count("SELECT count(*) AS n FROM boxes WHERE status = 'Open'"), 0);
    runtime.stop_workers();
    runtime.tick();
    EXPECT_FALSE(root.operator_login_visible());
    EXPECT_EQ(root.operator_name(), QStringLiteral("Анна С ПИНом"));
    const auto still = session::current_operator(*store);
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->uuid, "op-pin");
}

// A logout pressed while the pack that fills its box waits for the printer (one that never
// reads the label, so each label waits until the write gives up): the logout waits until that
// box has closed, and then finds nothing open. The label, unconfirmed meanwhile, is not laid
// over the login of whoever comes next: the next operator, once logged in, is told of it as a
// past event that names the label.
TEST_F(ProductionRoad, ALogoutJustAfterAPackThatFillsItsBoxFindsTheBoxClosed) {
    log_in();
    close_box_after(1);
    printer.never_read();
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return live_packs() == 1; }));
    root.logout_operator();
    ASSERT_TRUE(
        tick_until([&] { return !root.operator_login_busy() && !runtime.auto_print.in_flight; }));
    EXPECT_FALSE(root.alert_text().startsWith(QStringLiteral("Смена оператора")))
        << root.alert_text().toStdString();
    ASSERT_TRUE(root.operator_login_visible());
    EXPECT_EQ(count("SELECT count(*) AS n FROM boxes WHERE status = 'Closed'"), 1);
    EXPECT_FALSE(root.alert_visible())
        << root.alert_text().toStdString() << " | " << root.alert_detail_text().toStdString();

    log_in();
    ASSERT_TRUE(root.alert_visible());
    const auto number = [&] {
        auto lock = runtime.services->station->database()->lock();
        auto rows = operational::query_json_rows(**lock, "SELECT number FROM pack", {});
        return rows && rows->size() == 1 ? (*rows)[0]["number"].get<std::string>() : "";
    }();
    ASSERT_FALSE(number.empty());
    const QString text = root.alert_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("До смены оператора — этикетка (упаковка №") +
                                QString::fromStdString(number)))
        << text.toStdString();
    // A printer that never reads may still have taken the start of the label into its window.
    EXPECT_TRUE(text.contains(root.print_uncertain_pack_text()) ||
                text.contains(root.print_partial_pack_text()))
        << text.toStdString();
    EXPECT_FALSE(root.alert_detail_text().isEmpty());
}

// The README's sample has no pallet sheet template: with a pallet printer set, the operator's
// logout asks for the pallet to be closed, the sheet is refused and offers to close the pallet
// without it, and after that the operator logs out.
TEST_F(ProductionRoad, APalletWhoseSheetCannotBeMadeClosesWithoutItAndTheOperatorLeaves) {
    {
        const auto& persisted = *runtime.services->station->persisted();
        json::Json config = persisted::load_printer_config(persisted);
        config["palletPrinter"] = config["packPrinter"];
        config["palletPrinter"]["id"] = "pallet";
        ASSERT_TRUE(persisted::save_printer_config(persisted, config));
    }
    log_in();
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
    root.close_box();
    ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 0; }));
    ASSERT_FALSE(root.alert_visible()) << root.alert_text().toStdString();

    root.logout_operator();
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    EXPECT_TRUE(root.alert_text().startsWith(
        QStringLiteral("Смена оператора: закройте паллету кнопкой «ПАЛЛЕТНЫЙ ЛИСТ»")))
        << root.alert_text().toStdString();
    EXPECT_TRUE(root.alert_text().contains(QStringLiteral("без листа")));
    EXPECT_FALSE(root.operator_login_visible());
    root.set_alert_visible(false);

    root.pallet_sheet();
    ASSERT_TRUE(tick_until([&] { return !root.pallet_sheet_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_TRUE(
        root.pallet_close_offer().contains(QStringLiteral("Не назначен шаблон паллетного листа")))
        << root.pallet_close_offer().toStdString();
    EXPECT_EQ(count("SELECT count(*) AS n FROM pallet WHERE status = 'Open'"), 1);

    root.set_pallet_close_offer(QString());
    root.close_pallet_without_sheet();
    ASSERT_TRUE(tick_until([&] { return !root.pallet_sheet_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_TRUE(root.toast_text().endsWith(QStringLiteral("закрыта без паллетного листа")))
        << root.toast_text().toStdString();
    EXPECT_EQ(count("SELECT count(*) AS n FROM pallet p WHERE p.status = 'Open' AND EXISTS "
                    "(SELECT 1 FROM boxes b WHERE b.pallete_id = p.id)"),
              0);

    root.logout_operator();
    ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_TRUE(root.operator_login_visible());
}

// Russian left on an English or German station: every Cyrillic letter outside the captions the
// weighing screen shows in Russian on every station (quoted where a sentence names them).
bool speaks_russian_outside_fixed_captions(QString text) {
    for (const char16_t* fixed : {u"«ПАЛЛЕТНЫЙ ЛИСТ»", u"«ПРОДОЛЖИТЬ БЕЗ ОПЕРАТОРА»"})
        text.remove(QString::fromUtf16(fixed));
    return std::ranges::any_of(
        text, [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// What the station says to the operator along a working shift, in each of its languages: the
// wrong PIN, a print pressed twice, the printer's acceptance, the logout refused for an open
// box, the pallet sheet refused for it, the box closed (its product has no box template). On an
// English or German station none of it is Russian, and the refusals carry no raw line that only
// repeats them.
TEST_F(ProductionRoad, EveryRefusalAndToastOfTheShiftIsInTheStationsLanguage) {
    struct Said {
        const char* language;
        const char16_t* wrong_pin;
        const char16_t* running;
        const char16_t* accepted;
        const char16_t* pack;  // how the accepted toast names the pack
        const char16_t* logout;
        const char16_t* sheet;
        const char16_t* box;
    };
    const Said cases[] = {
        {"ru", u"Неверный PIN", u"Печать уже выполняется", u"Принтер принял этикетку",
         u"упаковка №", u"Смена оператора: закройте короб ",
         u"Паллетный лист не напечатан\nПеред печатью паллетного листа закройте текущий короб",
         u"Короб закрыт без этикетки: товару не назначен шаблон коробной этикетки"},
        {"en", u"Wrong PIN", u"A print is already running", u"The printer accepted the label",
         u"pack №", u"Operator change: close box ",
         u"The pallet sheet was not printed\nClose the current box before printing the pallet "
         u"sheet",
         u"Box closed without a label: the product has no box label template"},
        {"de", u"Falsche PIN", u"Es läuft bereits ein Druck",
         u"Der Drucker hat das Etikett angenommen", u"Packung Nr. ",
         u"Bedienerwechsel: schließen Sie Karton ",
         u"Das Palettenblatt wurde nicht gedruckt\nSchließen Sie den aktuellen Karton, bevor Sie "
         u"das Palettenblatt drucken",
         u"Karton ohne Etikett geschlossen: dem Produkt ist keine Kartonetikett-Vorlage "
         u"zugewiesen"},
    };
    for (const Said& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        QStringList said;
        const auto hear = [&](const QString& text) {
            said.push_back(text);
            return text;
        };

        const int row = operator_row("Анна С ПИНом");
        ASSERT_GE(row, 0);
        root.select_operator(row);
        root.submit_operator_pin(row, QStringLiteral("0000"));
        ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
        EXPECT_EQ(hear(root.pin_error_text()), QString::fromUtf16(c.wrong_pin));
        root.submit_operator_pin(row, QStringLiteral("1234"));
        ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
        ASSERT_FALSE(root.operator_login_visible());
        hear(root.toast_text());

        root.print_pack();
        root.print_pack();
        EXPECT_EQ(hear(root.toast_text()), QString::fromUtf16(c.running));
        ASSERT_TRUE(tick_until([&] { return !runtime.auto_print.in_flight; }));
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        // The toast names the pack whose label the printer took, and its product (a name from
        // the catalogue, in whatever language it was entered).
        EXPECT_TRUE(root.toast_text().startsWith(
            QString::fromUtf16(c.accepted) + QStringLiteral(" · ") + QString::fromUtf16(c.pack)))
            << root.toast_text().toStdString();
        hear(root.toast_text().section(QStringLiteral(" · "), 0, 1));

        root.logout_operator();
        ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
        EXPECT_TRUE(hear(root.alert_text()).startsWith(QString::fromUtf16(c.logout)))
            << root.alert_text().toStdString();
        root.set_alert_visible(false);

        root.pallet_sheet();
        ASSERT_TRUE(tick_until([&] { return !root.pallet_sheet_busy(); }));
        EXPECT_EQ(hear(root.alert_text()), QString::fromUtf16(c.sheet));
        EXPECT_EQ(root.alert_detail_text(), QString()) << "the refusal says it all already";
        root.set_alert_visible(false);

        root.close_box();
        ASSERT_TRUE(tick_until([&] { return root.box_package_count() == 0; }));
        EXPECT_TRUE(hear(root.toast_text()).startsWith(QString::fromUtf16(c.box)))
            << root.toast_text().toStdString();

        root.logout_operator();
        ASSERT_TRUE(tick_until([&] { return !root.operator_login_busy(); }));
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        ASSERT_TRUE(root.operator_login_visible());
        hear(root.toast_text());
        if (std::string_view(c.language) != "ru") {
            for (const QString& text : said)
                EXPECT_FALSE(speaks_russian_outside_fixed_captions(text)) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace native_runtime
