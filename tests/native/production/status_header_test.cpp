// The workstation snapshot as the weighing screen, the rail and the login show it.
#include "native/native_runtime/production/status_header.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/device_status.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

native_ui::NativeProduct product(std::int64_t id, std::string name, std::string article = "4607") {
    native_ui::NativeProduct p;
    p.id = id;
    p.name = std::move(name);
    p.article = std::move(article);
    p.exp_date = 30;
    p.portion_weight = 15;
    p.close_box_counter = 8;
    return p;
}

native_ui::WorkstationSnapshot snapshot_with(std::vector<native_ui::NativeProduct> products,
                                             std::optional<std::int64_t> selection) {
    native_ui::WorkstationSnapshot s;
    s.products = std::move(products);
    s.selection = selection;
    s.station.station_number = "07";
    s.station.station_uuid = "st";
    s.station.registered = true;
    s.counters.lastPackNumber = "123";
    s.counters.totalUnits = 5;
    s.counters.unitsInBox = 3;
    s.counters.boxesInPallet = 2;
    s.counters.currentBoxNumber = "B-9";
    s.operators = {{"u1", "Иван", "", false}, {"u2", "Анна", "07", true}};
    s.last_operator_id = "u2";
    return s;
}

const auto kToday = std::chrono::year_month_day{year(2026), month(3), day(1)};

class StatusHeader : public testing::Test {
  protected:
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
};

TEST_F(StatusHeader, AReloadKeepsTheChosenProductAndOnlyItsCountersFillTheBox) {
    status_header(runtime, snapshot_with({product(1, "Сыр"), product(2, "Молоко", "")}, 1), false,
                  kToday);
    EXPECT_EQ(root.product_name(), QStringLiteral("Сыр"));
    EXPECT_EQ(root.box_capacity(), 8);
    EXPECT_DOUBLE_EQ(root.product_tare_kg(), 0.015);
    EXPECT_EQ(root.box_package_count(), 3);
    EXPECT_EQ(root.box_number(), QStringLiteral("B-9"));
    EXPECT_EQ(root.last_label_line(), QStringLiteral("#123 · из базы"));
    EXPECT_EQ(root.product_picker_rows()[1].toMap().value("detail").toString(),
              QStringLiteral("без артикула · срок 30 дн."));

    // The open box now belongs to product 2: the operator's choice stays, and the box count
    // of another product is not shown as this one's.
    auto other = snapshot_with({product(1, "Сыр"), product(2, "Молоко")}, 2);
    other.counters.unitsInBox = 9;
    other.counters.boxesInPallet = 4;
    status_header(runtime, other, false, kToday);
    EXPECT_EQ(runtime.selected_product_id, 1);
    EXPECT_EQ(root.product_name(), QStringLiteral("Сыр"));
    EXPECT_EQ(root.box_package_count(), 3);
    EXPECT_EQ(root.boxes_on_pallet(), 4);
    // Asked for, the snapshot's selection wins.
    status_header(runtime, other, true, kToday);
    EXPECT_EQ(runtime.selected_product_id, 2);
    EXPECT_EQ(root.box_package_count(), 9);

    // A chosen product missing from the list keeps its record; one found nowhere says so.
    status_header(runtime, snapshot_with({product(1, "Сыр")}, 1), true, kToday);
    status_header(runtime, snapshot_with({}, std::nullopt), false, kToday);
    EXPECT_EQ(root.product_name(), QStringLiteral("Сыр"));
    runtime.selected_product_record.reset();
    status_header(runtime, snapshot_with({}, std::nullopt), false, kToday);
    EXPECT_EQ(root.product_name(), QStringLiteral("Нет товаров — выполните синхронизацию"));
    EXPECT_EQ(root.product_id(), 0);
    EXPECT_EQ(runtime.selected_product_id, 1);
}

TEST_F(StatusHeader, TheLoginFollowsTheSessionAndTheStationIdentity) {
    struct Case {
        bool registered;
        bool bypass;
        bool session;
        bool login_visible;
        const char* name;
    };
    const Case cases[] = {
        {true, false, false, true, "Без оператора"},
        {true, true, false, false, "Без оператора"},
        {false, false, false, false, "Без оператора"},
        {true, false, true, false, "Анна"},
    };
    for (const auto& c : cases) {
        root.set_operator_login_visible(false);
        root.set_operator_bypass_active(c.bypass);
        root.set_pin_error_text(QStringLiteral("Неверный PIN"));
        auto s = snapshot_with({}, std::nullopt);
        s.station.registered = c.registered;
        if (c.session) s.session_operator = s.operators[1];
        status_header(runtime, s, false, kToday);
        EXPECT_EQ(root.operator_login_visible(), c.login_visible);
        EXPECT_EQ(root.operator_name(), QString::fromUtf8(c.name));
        if (c.session) {
            EXPECT_EQ(root.pin_error_text(), QString());
        }
        if (!c.registered) {
            EXPECT_EQ(root.sync_status_text(), QStringLiteral("Не настроен"));
        }
    }
    const auto rows = root.operator_rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("name").toString(), QStringLiteral("Иван"));
    EXPECT_FALSE(rows[0].toMap().value("current").toBool());
    EXPECT_TRUE(rows[1].toMap().value("current").toBool());
    EXPECT_TRUE(rows[1].toMap().value("has_pin").toBool());
    EXPECT_EQ(runtime.operator_rows.size(), 2u);
}

// The header's none texts are the station's own words: shown in the window's language and
// following a change of it, while an operator's or product's name stays as it came.
TEST_F(StatusHeader, NoneTextsFollowTheLanguageAndNamesStay) {
    status_header(runtime, snapshot_with({}, std::nullopt), false, kToday);
    struct Case {
        const char* language;
        const char16_t* operator_name;
        const char16_t* product_name;
    };
    const Case cases[] = {
        {"en", u"No operator", u"No products — run a synchronisation"},
        {"de", u"Ohne Bediener", u"Keine Produkte — Synchronisierung ausführen"},
        {"uk", u"Без оператора", u"Немає товарів — виконайте синхронізацію"},
        {"ru", u"Без оператора", u"Нет товаров — выполните синхронизацию"},
    };
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(root.operator_name(), QString::fromUtf16(c.operator_name)) << c.language;
        EXPECT_EQ(root.product_name(), QString::fromUtf16(c.product_name)) << c.language;
    }
    auto s = snapshot_with({product(1, "Сыр")}, 1);
    s.session_operator = s.operators[1];
    status_header(runtime, s, true, kToday);
    root.set_language(u"en"_qs);
    EXPECT_EQ(root.operator_name(), QStringLiteral("Анна"));
    EXPECT_EQ(root.product_name(), QStringLiteral("Сыр"));
}

TEST_F(StatusHeader, DatesAndCountersFallBackToTheirNoneTexts) {
    root.set_marking_date(QStringLiteral("31.02.2026"));
    auto s = snapshot_with({}, std::nullopt);
    s.counters = {};
    s.counters.lastPackNumber = "5";
    s.station.station_number.reset();
    status_header(runtime, s, false, kToday);
    EXPECT_EQ(root.marking_date(), QStringLiteral("01.03.2026"));
    EXPECT_EQ(root.yesterday_date(), QStringLiteral("28.02.2026"));
    EXPECT_EQ(root.last_label_line(), QStringLiteral("—"));  // no units counted
    EXPECT_EQ(root.box_number(), QStringLiteral("—"));
    EXPECT_EQ(root.station_number(), QStringLiteral("--"));
    root.set_marking_date(QStringLiteral("1.9.2026"));
    status_header(runtime, s, false, kToday);
    EXPECT_EQ(root.marking_date(), QStringLiteral("1.9.2026"));

    native_ui::NativeCounters counters;
    counters.lastBoxNumber = "17";
    apply_selection_counters(root, counters, true);
    EXPECT_EQ(root.box_number(), QStringLiteral("17"));
    EXPECT_EQ(root.package_number(), QStringLiteral("—"));
}

TEST_F(StatusHeader, TheHeaderAndRailFollowTheBackEndsEvents) {
    struct Case {
        const char* name;
        nlohmann::json payload;
        bool scale, server;
        const char* scale_line;
        const char* sync_line;
    };
    const Case cases[] = {
        {"scale-status", "connected", true, false, "Весы: подключены", "Локальные данные"},
        {"scale-status", "reconnecting", false, false, "Весы: подключение", "Локальные данные"},
        {"scale-status", 5, false, false, "Весы: отключены", "Локальные данные"},
        {"server-status-updated",
         {{"status", "connected"}},
         false,
         true,
         "Весы: отключены",
         "Сервер: подключен"},
        {"server-status-updated",
         {{"status", "offline"}},
         false,
         false,
         "Весы: отключены",
         "Сервер: недоступен"},
        // A push from anywhere is no word on the configured server.
        {"server-status-updated",
         {{"source", "ingress"}, {"status", "connected"}},
         false,
         false,
         "Весы: отключены",
         "Сервер: недоступен"},
        // The errors of a scale that is away already (its reconnection attempts) leave the chip
        // saying it is away: it does not flicker between the two.
        {"scale-error", "port gone", false, false, "Весы: отключены", "Сервер: недоступен"},
        {"scale-status", "connected", true, false, "Весы: подключены", "Сервер: недоступен"},
        {"scale-error", "port gone", false, false, "Весы: ошибка", "Сервер: недоступен"},
        {"scale-status", "reconnecting", false, false, "Весы: подключение", "Сервер: недоступен"},
        {"scale-error", "port gone", false, false, "Весы: подключение", "Сервер: недоступен"},
    };
    for (const auto& c : cases) {
        root.set_weight_text(QStringLiteral("0.733"));
        runtime.sender().send(RuntimeEventMessage{native_ui::EmittedEvent{c.name, c.payload}});
        runtime.tick();
        EXPECT_EQ(root.scale_connected(), c.scale) << c.name << c.payload.dump();
        EXPECT_EQ(root.server_online(), c.server) << c.name << c.payload.dump();
        EXPECT_EQ(root.scale_status_line(), QString::fromUtf8(c.scale_line)) << c.payload.dump();
        EXPECT_EQ(root.sync_status_text(), QString::fromUtf8(c.sync_line)) << c.payload.dump();
        // A scale away shows no weight, not its last one.
        const std::string name = c.name;
        if (!c.scale && name.starts_with("scale-")) {
            EXPECT_EQ(root.weight_text(), QStringLiteral("—")) << name << c.payload.dump();
        }
    }
    // The scale's error holds nothing up: a notice in the window's language, its words beneath.
    EXPECT_FALSE(root.alert_visible());
    EXPECT_EQ(root.notice_text(), root.table_text(u"notice_scale_text"));
    EXPECT_EQ(root.notice_detail_text(), QStringLiteral("port gone"));

    root.set_printer_ready(true);
    runtime.sender().send(RuntimeEventMessage{
        native_ui::EmittedEvent{"printer-status-update", {{"status", "busy"}}}});
    runtime.tick();
    EXPECT_TRUE(root.printer_ready());
    runtime.sender().send(RuntimeEventMessage{
        native_ui::EmittedEvent{"printer-status-update", {{"status", "unreachable"}}}});
    runtime.tick();
    EXPECT_FALSE(root.printer_ready());
    EXPECT_EQ(root.alert_text(), QStringLiteral("Ошибка транспорта принтера"));
}

// A failed delivery paints the chip at once, and an answer to a status query that was asked
// before it arrives later without painting it ready again: the chip under one failed label
// reads the same in every run. Only an answer asked after the failure is shown.
TEST_F(StatusHeader, AStatusAnswerAskedBeforeAFailedDeliveryDoesNotRepaintTheChip) {
    const std::uint64_t asked_before = runtime.printer_chip.take();
    runtime.sender().send(RuntimeEventMessage{
        native_ui::EmittedEvent{"printer-status-update", {{"id", "pack"}, {"status", "error"}}}});
    runtime.tick();
    ASSERT_FALSE(root.printer_ready());
    ASSERT_EQ(root.printer_status_text(), QStringLiteral("Принтер: ошибка"));
    runtime.sender().send(PackPrinterStatus{PackPrinterState{"ready", true}, asked_before});
    runtime.tick();
    EXPECT_FALSE(root.printer_ready());
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: ошибка"));
    runtime.sender().send(
        PackPrinterStatus{PackPrinterState{"ready", true}, runtime.printer_chip.take()});
    runtime.tick();
    EXPECT_TRUE(root.printer_ready());
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: готов"));
}

// A printer known to answer that stopped is told: beneath the alert of the label that found it,
// or on its own when none is shown.
TEST_F(StatusHeader, APrinterThatStoppedAnsweringIsToldBeneathTheLabelsAlertOrAlone) {
    const auto lost = [&] {
        runtime.sender().send(RuntimeEventMessage{native_ui::EmittedEvent{
            "printer-status-answers-lost", {{"id", "pack"}, {"name", "Zebra"}}}});
        runtime.tick();
    };
    root.set_alert_visible(false);
    lost();
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.alert_text(), root.printer_answers_lost_text());
    show_alert(root, AttentionText{u"label"_qs, u"cause"_qs});
    lost();
    EXPECT_EQ(root.alert_text(), u"label"_qs);
    EXPECT_EQ(root.alert_detail_text(), u"cause\n"_qs + root.printer_answers_lost_text());
}

TEST(DeviceStatus, ThePrinterChipIsReadyForAReachablePrinterThatCanTakeLabels) {
    struct Case {
        const char* language;
        const char* status;
        bool reachable;
        bool ready;
        const char* chip;
        const char* word;
    };
    const Case cases[] = {
        {"ru", "ready", true, true, "Принтер: готов", "ГОТОВ"},
        {"ru", "ready", false, false, "Принтер: недоступен", "ГОТОВ"},
        {"ru", "printing", true, true, "Принтер: печатает", "ПЕЧАТЬ"},
        {"ru", "paper-out", true, false, "Принтер: нет бумаги", "НЕТ БУМАГИ"},
        {"ru", "unconfigured", true, false, "Принтер: не настроен", "НЕ НАСТРОЕН"},
        // A state the station cannot read takes labels as one that never answers: the weighing
        // and fixed-weight screens print to it alike.
        {"ru", "Ready", true, true, "Принтер: состояние неизвестно", "ОТВЕТ ПОЛУЧЕН"},
        {"en", "ready", true, true, "Printer: ready", "READY"},
        {"en", "ready", false, false, "Printer: unavailable", "READY"},
        {"en", "busy", true, false, "Printer: waiting for an operation to end", "WAITING"},
        {"en", "Ready", true, true, "Printer: state unknown", "ANSWERED"},
        {"de", "paper-jam", true, false, "Drucker: Papierstau", "PAPIERSTAU"},
        {"de", "unconfigured", true, false, "Drucker: nicht eingerichtet", "NICHT EINGERICHTET"},
        {"de", "offline", true, false, "Drucker: nicht verfügbar", "OFFLINE"},
        {"uk", "printing", true, true, "Принтер: друкує", "ДРУК"},
        {"uk", "head-open", true, false, "Принтер: відкрита кришка", "КРИШКА ВІДКРИТА"},
        {"uk", "unknown", true, true, "Принтер: стан невідомий", "СТАН НЕВІДОМИЙ"},
        {"ru", "unknown", false, false, "Принтер: недоступен", "СТАТУС НЕИЗВЕСТЕН"},
    };
    weighing::RootState root;
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        apply_printer_status(root, c.status, c.reachable);
        EXPECT_EQ(root.printer_ready(), c.ready) << c.language << " " << c.status;
        EXPECT_EQ(root.printer_status_text(), QString::fromUtf8(c.chip))
            << c.language << " " << c.status;
        EXPECT_EQ(printer_state_word(root, c.status), QString::fromUtf8(c.word))
            << c.language << " " << c.status;
    }
}

// Every printer status has its chip and card word in each language, and no two languages
// share a chip line unless the language writes it the same way.
TEST(DeviceStatus, EveryPrinterStatusReadsInEachLanguage) {
    const char* statuses[] = {"ready",        "reachable",  "printing",   "busy",
                              "paused",       "offline",    "error",      "unreachable",
                              "unconfigured", "unknown",    "head-open",  "paper-out",
                              "paper-jam",    "ribbon-out", "buffer-full"};
    const std::pair<const char*, const char*> prefixes[] = {
        {"ru", "Принтер: "}, {"en", "Printer: "}, {"de", "Drucker: "}, {"uk", "Принтер: "}};
    weighing::RootState root;
    for (const char* status : statuses) {
        QStringList chips;
        for (const auto& [language, prefix] : prefixes) {
            root.set_language(QString::fromUtf8(language));
            const auto line = printer_status_line(root, status, true);
            EXPECT_TRUE(line.text.startsWith(QString::fromUtf8(prefix)))
                << language << " " << status << " " << line.text.toStdString();
            EXPECT_GT(line.text.size(), QString::fromUtf8(prefix).size()) << language << status;
            EXPECT_FALSE(printer_state_word(root, status).isEmpty()) << language << status;
            chips << line.text;
        }
        // English and German never fall back to the Russian line.
        EXPECT_NE(chips[1], chips[0]) << status;
        EXPECT_NE(chips[2], chips[0]) << status;
    }
}

// The chip of every printer state that holds a label is a stopped chip, in every language: beside
// it nothing prints by itself and the auto-print line says the printer is stopped, and a label
// held in that state is told in words of its own. Every other state stops nothing.
TEST(DeviceStatus, EveryStateThatHoldsALabelStopsTheChipInEachLanguage) {
    const std::pair<const char*, printer::PrinterHold> states[] = {
        {"paused", printer::PrinterHold::paused},
        {"paper-out", printer::PrinterHold::paper_out},
        {"head-open", printer::PrinterHold::head_open},
        {"ribbon-out", printer::PrinterHold::ribbon_out},
        {"paper-jam", printer::PrinterHold::paper_jam},
        {"error", printer::PrinterHold::error},
        {"buffer-full", printer::PrinterHold::buffer_full},
        {"ready", printer::PrinterHold::none},
        {"printing", printer::PrinterHold::none},
        {"busy", printer::PrinterHold::none},
        {"offline", printer::PrinterHold::none},
        {"unknown", printer::PrinterHold::none},
        {"unconfigured", printer::PrinterHold::none},
    };
    weighing::RootState root;
    for (const char* language : {"ru", "en", "de", "uk"}) {
        root.set_language(QString::fromUtf8(language));
        QStringList told;
        for (const auto& [status, hold] : states) {
            SCOPED_TRACE(std::string(language) + " " + status);
            const bool holds = hold != printer::PrinterHold::none;
            root.show_text("auto_print_status", u"auto_print_ready_text");
            apply_printer_status(root, status, true);
            EXPECT_EQ(printer_chip_stopped(root), holds);
            EXPECT_EQ(root.auto_print_status() == root.auto_print_printer_stopped_text(), holds);
            if (!holds) continue;
            EXPECT_FALSE(root.printer_ready());
            const QString text = print_held_text(root, hold);
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(told.contains(text));
            told << text;
        }
        // A failed delivery's chip stops nothing: the printer's next answer tells its state.
        root.show_text("printer_status_text", u"printer_chip_error_text");
        EXPECT_FALSE(printer_chip_stopped(root)) << language;
        apply_printer_status(root, "error", true);
        EXPECT_NE(root.printer_status_text(), root.table_text(u"printer_chip_error_text"))
            << language;
    }
}

// Beside a scale that is not set up nothing prints by itself: the automatic print's line never
// says it is ready, whatever the printer answers, and it is a warning, not the green of ready.
TEST(DeviceStatus, WithoutAScaleTheAutoPrintIsNeverReady) {
    weighing::RootState root;
    root.set_scale_configured(false);
    for (const char* status : {"ready", "paused", "unknown"}) {
        SCOPED_TRACE(status);
        apply_printer_status(root, status, true);
        show_auto_print_ready(root);
        EXPECT_EQ(root.auto_print_status(), root.auto_print_no_scale_text());
        EXPECT_TRUE(root.auto_print_warns(root.auto_print_status()));
    }
    root.set_scale_configured(true);
    apply_printer_status(root, "ready", true);
    show_auto_print_ready(root);
    EXPECT_EQ(root.auto_print_status(), root.auto_print_ready_text());
}

TEST(DeviceStatus, TheHostOverrideReplacesTheStoredPackPrinter) {
    const nlohmann::json stored = {{"packPrinter", {{"id", "stored"}}}};
    struct Case {
        std::optional<std::string> host, port;
        nlohmann::json ip, port_number;
    };
    const Case cases[] = {
        {"", "+9100", "", 9100},
        {"10.0.0.5", "65536", "10.0.0.5", 9100},
        {"h", " 9100", "h", 9100},
        {"h", "9200", "h", 9200},
    };
    for (const auto& c : cases) {
        const EnvRead env = [&](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "MORVENKAST_PRINTER_HOST") return c.host;
            if (std::string_view(name) == "MORVENKAST_PRINTER_PORT") return c.port;
            return std::nullopt;
        };
        const auto config = pack_printer_config(stored, env);
        EXPECT_EQ(config["ip"], c.ip);
        EXPECT_EQ(config["port"], c.port_number);
        EXPECT_EQ(config["protocol"], "zpl");
    }
    const EnvRead none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(pack_printer_config(stored, none)["id"], "stored");
    EXPECT_TRUE(pack_printer_config(nlohmann::json::object(), none).is_null());
}

}  // namespace
}  // namespace native_runtime
