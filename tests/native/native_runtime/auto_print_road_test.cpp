// Automatic printing end to end inside the runtime: scale readings arrive on the result
// channel as back-end events, the tick decides, the pack road runs on a pool worker against
// the real database, durable queue and a loopback printer, and its result comes back through
// the channel.
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"
#include "core/printer/transport_state.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/production/status_header.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/native/support/road_latch.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

class AutoPrintRoad : public native_test::BackendFixture {
  protected:
    void SetUp() override {
        BackendFixture::SetUp();
        root.set_printer_ready(false);
        weigh_product_one_automatically();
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
    ASSERT_TRUE(printer.wait_for_connections(1, 60s));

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
    // The station's own refusal says what to do; it stands beneath as the detail.
    EXPECT_EQ(root.alert_text(), QStringLiteral("Этикетка упаковки не напечатана"));
    EXPECT_FALSE(root.alert_detail_text().isEmpty());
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
    // The toast names the label it repeated.
    ASSERT_TRUE(tick_until([&] {
        return root.toast_text().startsWith(
            QStringLiteral("Принтер принял повтор этикетки (упаковка №"));
    })) << root.toast_text().toStdString();
    ASSERT_TRUE(printer.wait_for_connections(1, 60s));

    // The pack's box is still open, so the sheet is refused and the operator is told why.
    root.pallet_sheet();
    EXPECT_EQ(root.toast_text(), QStringLiteral("Формирование паллетного листа…"));
    ASSERT_TRUE(tick_until([&] { return root.alert_visible(); }));
    EXPECT_EQ(
        root.alert_text(),
        QStringLiteral(
            "Паллетный лист не напечатан\nПеред печатью паллетного листа закройте текущий короб"));
    EXPECT_EQ(root.alert_detail_text(), QString());
    EXPECT_EQ(packs(), 1);
}

// The auto-print line and the printer chip speak of one printer: beside "paused" the line says
// the printer is stopped, never "ready", however it came to say ready (the chip's answer, an
// emptied scale), and says ready again once the printer is.
TEST_F(AutoPrintRoad, TheAutoPrintLineNeverSaysReadyBesideAStoppedPrinter) {
    const std::string paused = support::kZplPausedStatus;
    const auto chip_answers = [&](const std::string& status) {
        printer.answer_status(status);
        spawn_pack_printer_status(runtime);
        return tick_until([&] { return !runtime.guards.pack_printer_status.in_flight; });
    };
    for (const char* language : {"ru", "en", "de"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        root.show_text("auto_print_status", u"auto_print_ready_text");
        ASSERT_TRUE(chip_answers(paused));
        EXPECT_EQ(root.printer_status_text(), root.printer_chip_paused_text());
        EXPECT_EQ(root.auto_print_status(), root.auto_print_printer_stopped_text());
        // A load is not printed into the paused printer by itself; a press prints it, and the
        // paused printer holds its label. The emptied scale then arms the next one: still no
        // "ready" beside the paused printer.
        const auto before = packs();
        reading(0.5);
        EXPECT_FALSE(runtime.auto_print.in_flight);
        EXPECT_EQ(packs(), before);
        EXPECT_EQ(root.auto_print_status(), root.auto_print_printer_stopped_text());
        root.print_pack();
        ASSERT_TRUE(tick_until([&] { return idle(); }));
        EXPECT_EQ(root.auto_print_status(), root.auto_print_remove_item_text());
        // The held label is told in the window's language; the printer's own English words
        // would only repeat it beneath.
        EXPECT_TRUE(root.alert_text().startsWith(root.print_held_paused_text()))
            << root.alert_text().toStdString();
        EXPECT_EQ(root.alert_detail_text(), QString());
        root.set_alert_visible(false);
        ASSERT_TRUE(tick_until([&] {
            reading(0.0);
            return !runtime.auto_print.printed_latch &&
                   !runtime.guards.pack_printer_status.in_flight;
        }));
        EXPECT_EQ(root.printer_status_text(), root.printer_chip_paused_text());
        EXPECT_EQ(root.auto_print_status(), root.auto_print_printer_stopped_text());
        ASSERT_TRUE(chip_answers(support::kZplReadyStatus));
        EXPECT_EQ(root.printer_status_text(), root.printer_ready_text());
        EXPECT_EQ(root.auto_print_status(), root.auto_print_ready_text());
    }
    EXPECT_EQ(root.auto_print_printer_stopped_text(),
              QStringLiteral("AUTODRUCK: DRUCKER ANGEHALTEN"));
}

// A printer whose answers cannot prove a label (one answer per chunk, only the first query of a
// connection, every query twice) has its labels judged by its TCP, but what its answers say of
// its state still counts. Ready, it prints the load by itself; then stopped (paused, out of
// paper, open, out of ribbon, in an error state), as its chip tells, the next load waits for a
// press, the press is told held in the stopped printer, and ПОВТОР asks its held-label question
// before a second copy; ready again, the load left on the scale is offered once more.
TEST_F(AutoPrintRoad, APrinterWhoseAnswersCannotProveALabelStillStopsWhenItSaysSo) {
    using Rhythm = support::LoopbackPrinter::Rhythm;
    const auto host_status = [](char paper_out, char paused, char head_open) {
        return std::string(
                   "\x02"
                   "030,") +
               paper_out + "," + paused +
               ",0245,000,0,0,0,000,0,0,0\x03\r\n\x02"
               "000,0," +
               head_open +
               ",0,0,2,4,0,00000000,1,000\x03\r\n\x02"
               "1234,0\x03\r\n";
    };
    struct Stop {
        const char* what;
        std::string status;
        const char16_t* chip;
        const char16_t* told;
    };
    const Stop stops[] = {
        {"paused", host_status('0', '1', '0'), u"printer_chip_paused_text",
         u"print_held_paused_text"},
        {"out of paper", host_status('1', '0', '0'), u"printer_chip_paper_out_text",
         u"print_held_paper_out_text"},
        {"open", host_status('0', '0', '1'), u"printer_chip_head_open_text",
         u"print_held_head_open_text"},
        {"out of ribbon",
         "\x02"
         "030,0,0,0245,000,0,0,0,000,0,0,0\x03\r\n\x02"
         "000,0,0,1,0,2,4,0,00000000,1,000\x03\r\n\x02"
         "1234,0\x03\r\n",
         u"printer_chip_ribbon_out_text", u"print_held_ribbon_out_text"},
        {"over temperature",
         "\x02"
         "030,0,0,0245,000,0,0,0,000,0,0,1\x03\r\n\x02"
         "000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n\x02"
         "1234,0\x03\r\n",
         u"printer_chip_printer_error_text", u"print_held_error_text"},
    };
    const std::pair<const char*, Rhythm> rhythms[] = {{"once per chunk", Rhythm::per_chunk},
                                                      {"only the first query", Rhythm::first_only},
                                                      {"every query twice", Rhythm::twice}};
    const auto labels_at_printer = [&] {
        std::int64_t n = 0;
        for (const auto& c : printer.connections())
            for (auto at = c.find("^XZ"); at != std::string::npos; at = c.find("^XZ", at + 1)) ++n;
        return n;
    };
    const auto chip_answers = [&](const std::string& status) {
        printer.answer_status(status);
        spawn_pack_printer_status(runtime);
        return tick_until([&] { return !runtime.guards.pack_printer_status.in_flight; });
    };
    const auto last_state = [&] {
        const auto found = rows("SELECT state FROM printer_delivery_jobs ORDER BY id DESC LIMIT 1");
        return found.empty() ? std::string() : found[0]["state"].get<std::string>();
    };
    const auto emptied = [&] {
        return tick_until([&] {
            reading(0.0);
            return idle() && !runtime.auto_print.printed_latch && !runtime.auto_print.error_latch;
        });
    };
    std::int64_t jobs = 0;
    for (const auto& [rhythm_name, rhythm] : rhythms) {
        printer.answer_rhythm(rhythm);
        for (const Stop& stop : stops) {
            SCOPED_TRACE(std::string(rhythm_name) + ", " + stop.what);
            root.set_alert_visible(false);
            ASSERT_TRUE(emptied());
            // Ready: the load prints by itself, judged by the printer's TCP.
            ASSERT_TRUE(chip_answers(support::kZplReadyStatus));
            EXPECT_EQ(root.printer_status_text(), root.printer_ready_text());
            reading(0.5);
            ASSERT_TRUE(tick_until([&] { return idle(); }));
            ++jobs;
            EXPECT_EQ(count("printer_delivery_jobs"), jobs);
            EXPECT_EQ(last_state(), "accepted");
            EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
            ASSERT_TRUE(tick_until([&] { return labels_at_printer() == jobs; }));
            ASSERT_TRUE(emptied());

            // Stopped: the chip and the line say so, and the next load is not printed by itself.
            ASSERT_TRUE(chip_answers(stop.status));
            EXPECT_EQ(root.printer_status_text(), root.table_text(stop.chip));
            EXPECT_EQ(root.auto_print_status(), root.auto_print_printer_stopped_text());
            const auto packs_before = packs();
            reading(0.5);
            EXPECT_FALSE(runtime.auto_print.in_flight);
            EXPECT_EQ(packs(), packs_before);
            EXPECT_EQ(count("printer_delivery_jobs"), jobs);
            EXPECT_EQ(root.auto_print_status(), root.auto_print_printer_stopped_text());

            // A press records the pack and sends its label, told as held in the stopped printer.
            root.print_pack();
            ASSERT_TRUE(tick_until([&] { return idle(); }));
            ++jobs;
            EXPECT_EQ(packs(), packs_before + 1);
            EXPECT_EQ(count("printer_delivery_jobs"), jobs);
            EXPECT_EQ(last_state(), "uncertain");
            ASSERT_TRUE(root.alert_visible());
            EXPECT_TRUE(root.alert_text().startsWith(root.table_text(stop.told)))
                << root.alert_text().toStdString();
            EXPECT_NE(root.auto_print_status(), root.success_label_accepted_text());
            ASSERT_TRUE(tick_until([&] { return labels_at_printer() == jobs; }));

            // ПОВТОР asks first; only its "print another" sends a second copy, held like the
            // first.
            root.set_alert_visible(false);
            root.reprint_last();
            // Whether it is a second copy is read below the screen: the question comes back.
            ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
            EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
            EXPECT_TRUE(root.reprint_ask_text().startsWith(
                root.reprint_held_ask_text().section(u'%', 0, 0)))
                << root.reprint_ask_text().toStdString();
            EXPECT_FALSE(root.reprint_busy());
            EXPECT_EQ(count("printer_delivery_jobs"), jobs);
            root.reprint_ask_print();
            EXPECT_EQ(root.reprint_ask_text(), QString());
            ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
            ++jobs;
            EXPECT_EQ(count("printer_delivery_jobs"), jobs);
            EXPECT_EQ(last_state(), "uncertain");
            ASSERT_TRUE(root.alert_visible());
            EXPECT_TRUE(root.alert_text().startsWith(root.table_text(stop.told)))
                << root.alert_text().toStdString();
            ASSERT_TRUE(tick_until([&] { return labels_at_printer() == jobs; }));
            EXPECT_EQ(labels_at_printer(), jobs) << "a copy more than the presses";
            root.set_alert_visible(false);
        }
    }

    // Ready again with a load waiting unlatched on the scale: it is offered and prints by itself.
    ASSERT_TRUE(emptied());
    ASSERT_TRUE(chip_answers(stops[0].status));
    reading(0.5);
    EXPECT_EQ(count("printer_delivery_jobs"), jobs);
    ASSERT_TRUE(chip_answers(support::kZplReadyStatus));
    ASSERT_TRUE(tick_until([&] { return idle() && count("printer_delivery_jobs") == jobs + 1; }));
    EXPECT_EQ(last_state(), "accepted");
}

// A label the printer read part of and then dropped may be on paper: the operator is told so in
// the window's language with the cause beneath, and ПОВТОР asks before it prints it again.
class UnconfirmedLabel : public AutoPrintRoad {
  protected:
    void SetUp() override {
        AutoPrintRoad::SetUp();
        // The operator's presses here are deliberate ones, each after the last has come back:
        // as far apart as the window that keeps a double tap to one copy asks (its own tests
        // take the taps inside it).
        runtime.print_state->repeats = std::make_shared<printer::RepeatWindow>(0ms);
    }
    // The repeat follows the dropped label at once: no fail-fast hold in between.
    support::ScopedEnv hold_{"MORVENKAST_PRINTER_FAIL_FAST_MS", "0"};
};

TEST_F(UnconfirmedLabel, IsToldInTheWindowsLanguageAndItsRepeatAsksFirst) {
    root.set_language(QStringLiteral("en"));
    // The printer answers its status, as the station learns from asking it, and then drops the
    // label after 10 bytes: the query behind the label goes unanswered. (One that never answers
    // its status and resets the connection leaves its label unconfirmed too.)
    printer.answer_status(support::kZplReadyStatus);
    const auto& station = *runtime.services->station;
    auto polled = printer::query_status_for_config_json(
        *station.printers(), persisted::load_printer_config(*station.persisted())["packPrinter"]);
    ASSERT_TRUE(polled) << polled.error().text;
    ASSERT_TRUE(polled->supports_bidirectional_status);
    printer.reset_next_after(10);
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    ASSERT_TRUE(root.alert_visible());
    // The text the operator reads carries no protocol words; they are the detail beneath.
    // The headline names the pack; the line in the window's language says why: the printer
    // dropped the connection.
    const auto first = runtime.print_state->last_print();
    ASSERT_TRUE(first && first->product_name);
    EXPECT_EQ(root.alert_text(), QStringLiteral("The pack label may have been printed: look "
                                                "at the printer before printing it again · ") +
                                     label_name(root, "pack", first->number, *first->product_name) +
                                     QStringLiteral("\nThe printer closed the connection without "
                                                    "confirming the label"))
        << root.alert_text().toStdString() << "\n"
        << root.alert_detail_text().toStdString();
    EXPECT_TRUE(root.alert_detail_text().startsWith(
        QStringLiteral("DELIVERY_UNCERTAIN: TCP printer write: ")))
        << root.alert_detail_text().toStdString();
    EXPECT_EQ(packs(), 1);
    EXPECT_EQ(count("printer_delivery_jobs"), 1);

    root.set_alert_visible(false);
    root.reprint_last();
    // Whether it is a second copy is read below the screen: the question comes back.
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    // The label is named by its kind, number and product: pack 2 and box 2 differ.
    const auto last = runtime.print_state->last_print();
    ASSERT_TRUE(last && last->product_name && !last->product_name->empty());
    EXPECT_TRUE(root.reprint_ask_text().startsWith(
        QStringLiteral("The last label (pack №") +
        QString::fromStdString(last->number + " · " + *last->product_name) + u')'))
        << root.reprint_ask_text().toStdString();
    EXPECT_TRUE(root.reprint_ask_text().contains(QStringLiteral("may already be on paper")));
    // The answer is a button on the question, not a further press of ПОВТОР.
    EXPECT_FALSE(root.reprint_ask_text().contains(QStringLiteral("ПОВТОР")));
    EXPECT_FALSE(root.reprint_busy());
    EXPECT_EQ(count("printer_delivery_jobs"), 1);  // nothing printed on the first press

    // Cancelled, the question is gone and the next press asks again.
    root.reprint_ask_cancel();
    EXPECT_EQ(root.reprint_ask_text(), QString());
    root.reprint_last();
    // Whether it is a second copy is read below the screen: the question comes back.
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_FALSE(root.reprint_ask_text().isEmpty());
    EXPECT_EQ(count("printer_delivery_jobs"), 1);

    root.reprint_ask_print();
    EXPECT_EQ(root.toast_text(), QStringLiteral("Repeating the last label…"));
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_EQ(count("printer_delivery_jobs"), 2);
    // The repeat reached the printer whole (the dropped label's connection has 10 bytes).
    const auto whole_labels = [&] {
        int n = 0;
        for (const auto& c : printer.connections()) n += c.find("^XZ") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(tick_until([&] { return whole_labels() == 1; }));

    // The repeat is on paper now: a further ПОВТОР is a second copy of a printed label, and
    // says so before it prints; its answer prints it.
    root.set_alert_visible(false);
    root.reprint_last();
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.reprint_ask_text(),
              root.table_text(u"reprint_printed_ask_text",
                              {label_name(root, "pack", last->number, *last->product_name)}));
    EXPECT_EQ(count("printer_delivery_jobs"), 2);
    root.reprint_ask_print();
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_EQ(count("printer_delivery_jobs"), 3);
}

// A printer that answers behind the label that it is paused, out of paper or open has the label
// and prints it once it is ready: the operator is told so in the window's language, never that it
// was accepted. ПОВТОР then says the printer holds the label and that a repeat is a second copy
// (a stopped printer shows nothing to look at); only its answer "print another" sends one, and
// what it says names the label in the window's language.
TEST_F(UnconfirmedLabel, APrinterThatHoldsTheLabelIsToldSoAndItsRepeatSaysItIsASecondCopy) {
    const auto host_status = [](char paper_out, char paused, char head_open) {
        return std::string(
                   "\x02"
                   "030,") +
               paper_out + "," + paused +
               ",0245,000,0,0,0,000,0,0,0\x03\r\n"
               "\x02"
               "000,0," +
               head_open +
               ",0,0,2,4,0,00000000,1,000\x03\r\n"
               "\x02"
               "1234,0\x03\r\n";
    };
    struct Case {
        const char* language;
        std::string status;
        QString told;
        QString ask;      // how ПОВТОР's question begins
        QString warning;  // how the repeat's word on the first copy begins
    };
    const Case cases[] = {
        {"en", host_status('0', '1', '0'),
         QStringLiteral("The printer is paused: the label will print when it is ready"),
         QStringLiteral("The printer holds the last label (pack №"),
         QStringLiteral("The first print of the label (pack №")},
        {"ru", host_status('1', '0', '0'),
         QStringLiteral("В принтере нет бумаги: этикетка напечатается, когда принтер будет готов"),
         QStringLiteral("Принтер держит последнюю этикетку (упаковка №"),
         QStringLiteral("Первая печать этикетки (упаковка №")},
        {"de", host_status('0', '0', '1'),
         QStringLiteral("Der Drucker ist offen: das Etikett wird gedruckt, sobald er bereit ist"),
         QStringLiteral("Der Drucker hält das letzte Etikett (Packung Nr. "),
         QStringLiteral("Der erste Druck des Etiketts (Packung Nr. ")},
    };
    // Every label the printer was sent, whole: the status query behind each is no label.
    const auto labels_at_printer = [&] {
        int n = 0;
        for (const auto& c : printer.connections())
            for (auto at = c.find("^XZ"); at != std::string::npos; at = c.find("^XZ", at + 1)) ++n;
        return n;
    };
    std::int64_t jobs = 0;
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        root.set_alert_visible(false);
        printer.answer_status(c.status);  // from the first query the station asks it on
        ASSERT_TRUE(tick_until([&] {
            reading(0.0);
            return idle() && !runtime.auto_print.printed_latch && !runtime.auto_print.error_latch;
        }));
        // Beside the printer's stop, as its chip tells it, the load waits for a press.
        spawn_pack_printer_status(runtime);
        ASSERT_TRUE(tick_until([&] { return !runtime.guards.pack_printer_status.in_flight; }));
        reading(0.5);
        EXPECT_EQ(count("printer_delivery_jobs"), jobs) << c.language << ": printed by itself";
        root.print_pack();
        ASSERT_TRUE(tick_until([&] { return idle(); }));
        ++jobs;
        ASSERT_TRUE(root.alert_visible()) << c.language;
        // The held label is named, as its pack is everywhere ("упаковка №N · product").
        const auto held = runtime.print_state->last_print();
        ASSERT_TRUE(held);
        EXPECT_EQ(root.alert_text(),
                  c.told + u" · "_qs +
                      label_name(root, "pack", held->number, held->product_name.value_or("")))
            << root.alert_text().toStdString();
        EXPECT_EQ(count("printer_delivery_jobs"), jobs);
        ASSERT_TRUE(tick_until([&] { return labels_at_printer() == jobs; }));

        root.set_alert_visible(false);
        root.reprint_last();
        // Whether it is a second copy is read below the screen: the question comes back.
        ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
        const auto last = runtime.print_state->last_print();
        ASSERT_TRUE(last);
        const QString name =
            QString::fromStdString(last->number + " · " + last->product_name.value_or(""));
        EXPECT_TRUE(root.reprint_ask_text().startsWith(c.ask + name + u')'))
            << root.reprint_ask_text().toStdString();
        EXPECT_FALSE(root.reprint_ask_text().contains(QStringLiteral("look at the printer"),
                                                      Qt::CaseInsensitive));
        EXPECT_FALSE(root.reprint_busy());
        EXPECT_EQ(count("printer_delivery_jobs"), jobs) << c.language << ": printed at once";

        // The operator who still wants a copy answers so: one more label, held like the first,
        // and the screen says both come out once the printer is ready.
        root.reprint_ask_print();
        ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
        ++jobs;
        EXPECT_EQ(count("printer_delivery_jobs"), jobs);
        ASSERT_TRUE(tick_until([&] { return labels_at_printer() == jobs; }));
        ASSERT_TRUE(root.alert_visible()) << c.language;
        EXPECT_TRUE(root.alert_text().startsWith(c.told)) << root.alert_text().toStdString();
        EXPECT_TRUE(root.alert_text().contains(c.warning + name + u')'))
            << root.alert_text().toStdString();
        EXPECT_FALSE(root.alert_text().contains(QStringLiteral("Первая печать ") +
                                                QString::fromStdString(last->number) + u' '));

        // Pressed again, ПОВТОР still says the printer holds it: no silent third copy.
        root.set_alert_visible(false);
        root.reprint_last();
        // Whether it is a second copy is read below the screen: the question comes back.
        ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
        EXPECT_TRUE(root.reprint_ask_text().startsWith(c.ask))
            << root.reprint_ask_text().toStdString();
        EXPECT_EQ(count("printer_delivery_jobs"), jobs);
        root.reprint_ask_print();  // answered: the question is not left to the next label
        ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
        ++jobs;
    }
    EXPECT_EQ(labels_at_printer(), jobs);
}

// What ПОВТОР asked and which repeat the printer accepted belong to the label, not to its
// number: after УДАЛИТЬ the next pack takes the deleted one's number, and its own unconfirmed
// label is asked about on the first press, whether the deleted pack's question was answered by a
// repeat or only asked.
TEST_F(UnconfirmedLabel, ALabelOnADeletedPacksNumberIsAskedAboutAgain) {
    printer.answer_status(support::kZplReadyStatus);
    for (const bool repeated : {true, false}) {
        SCOPED_TRACE(repeated ? "repeat accepted" : "only asked");
        const auto unconfirmed_pack = [&] {
            ASSERT_TRUE(tick_until([&] {
                reading(0.0);
                return idle() && !runtime.auto_print.printed_latch &&
                       !runtime.auto_print.error_latch;
            }));
            printer.reset_next_after(10);
            reading(0.5);
            ASSERT_TRUE(tick_until([&] { return idle(); }));
            ASSERT_TRUE(root.alert_visible());
            root.set_alert_visible(false);
        };
        unconfirmed_pack();
        if (HasFatalFailure()) return;
        const auto first = runtime.print_state->last_print();
        ASSERT_TRUE(first && first->uncertain && first->kind == "pack");
        root.reprint_last();
        // Whether it is a second copy is read below the screen: the question comes back.
        ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
        ASSERT_FALSE(root.reprint_ask_text().isEmpty());
        const std::int64_t before = count("printer_delivery_jobs");
        if (repeated) {
            root.reprint_ask_print();
            ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
            ASSERT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
            ASSERT_EQ(count("printer_delivery_jobs"), before + 1);
        }

        root.delete_last_pack();
        ASSERT_TRUE(tick_until([&] { return !root.delete_pack_busy(); }));
        unconfirmed_pack();
        if (HasFatalFailure()) return;
        const auto next = runtime.print_state->last_print();
        ASSERT_TRUE(next && next->uncertain);
        ASSERT_EQ(next->number, first->number) << "the deleted pack's number is used again";

        const std::int64_t jobs = count("printer_delivery_jobs");
        root.reprint_last();
        // Whether it is a second copy is read below the screen: the question comes back.
        ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
        EXPECT_FALSE(root.reprint_ask_text().isEmpty()) << "one press printed at once";
        EXPECT_FALSE(root.reprint_busy());
        EXPECT_EQ(count("printer_delivery_jobs"), jobs);
        root.reprint_ask_cancel();
        // Leaves the box as it found it for the next case.
        root.delete_last_pack();
        ASSERT_TRUE(tick_until([&] { return !root.delete_pack_busy(); }));
    }
}

TEST_F(AutoPrintRoad, NothingIsRecordedWhileTheStationWaitsForItsOperator) {
    const QString refusal =
        QStringLiteral("Выберите оператора или нажмите «ПРОДОЛЖИТЬ БЕЗ ОПЕРАТОРА»");
    struct Case {
        const char* name;
        bool login;
        bool pin;
        bool bypass;  // the operator goes on without one; else the login ends
    };
    const Case cases[] = {{"login screen, then the bypass", true, false, true},
                          {"PIN dialog, then a login", true, true, false},
                          {"PIN dialog alone, then the bypass", false, true, true}};
    std::int64_t printed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.set_operator_login_visible(c.login);
        root.set_pin_dialog_visible(c.pin);
        root.set_alert_visible(false);
        reading(0.777);
        EXPECT_EQ(root.auto_print_status(), QStringLiteral("АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА"));
        EXPECT_FALSE(runtime.auto_print.in_flight);

        // Every button that records a pack or prints a label is refused the same way.
        for (auto press :
             {&weighing::RootState::print_pack, &weighing::RootState::fixed_weight_print,
              &weighing::RootState::fixed_weight_batch, &weighing::RootState::print_by_job,
              &weighing::RootState::reprint_last, &weighing::RootState::close_box,
              &weighing::RootState::pallet_sheet}) {
            root.set_alert_visible(false);
            (root.*press)();
            EXPECT_TRUE(root.alert_visible());
            EXPECT_EQ(root.alert_text(), refusal);
        }
        EXPECT_FALSE(runtime.auto_print.in_flight);
        EXPECT_FALSE(root.fixed_busy());
        EXPECT_FALSE(root.print_tasks_busy());
        EXPECT_FALSE(root.reprint_busy());
        EXPECT_FALSE(root.pallet_sheet_busy());
        runtime.tick();
        EXPECT_EQ(packs(), printed);
        EXPECT_EQ(printer.job_connections().size(), static_cast<std::size_t>(printed));

        // The load already on the scale, reported once, prints once an operator has the
        // station.
        root.set_alert_visible(false);
        if (c.bypass) {
            root.continue_without_operator();
        } else {
            root.set_pin_dialog_visible(false);
            root.set_operator_login_visible(false);
        }
        ASSERT_TRUE(tick_until([&] { return packs() == printed + 1 && idle(); }));
        ++printed;
        EXPECT_TRUE(printer.wait_for_connections(static_cast<std::size_t>(printed), 60s));
        for (int i = 0; i < 3; ++i) runtime.tick();
        EXPECT_EQ(packs(), printed);

        ASSERT_TRUE(tick_until([&] {
            reading(0.0);
            return root.auto_print_status() == QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА");
        }));
    }

    // A load printed before the login came up is not printed again after it.
    reading(0.8);
    ASSERT_TRUE(tick_until([&] { return packs() == printed + 1 && idle(); }));
    root.set_operator_login_visible(true);
    reading(0.803);  // touched: 3 g
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА"));
    root.continue_without_operator();
    runtime.tick();
    // Three grams off the weight it was labelled at is what a draught does to the item: the
    // line still says to take the labelled item off, never that it is probably another item.
    EXPECT_EQ(root.auto_print_status(), root.auto_print_remove_item_text());
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_FALSE(runtime.auto_print.in_flight);
    EXPECT_EQ(packs(), printed + 1);
}

// A synchronisation that lands just after the pan was emptied reads the printer settings again:
// the line tells the latch the emptied pan still holds, not the weight alone, and the next load,
// put on once the line says ready, is recorded and labelled.
TEST_F(AutoPrintRoad, ASyncJustAfterThePanWasEmptiedTellsTheRealState) {
    const auto& persisted = *runtime.services->station->persisted();
    json::Json config = persisted::load_printer_config(persisted);
    config["autoPrintOnStable"] = true;
    ASSERT_TRUE(persisted::save_printer_config(persisted, config));
    const auto sync = [&] {
        WorkstationLoaded loaded;
        loaded.printer_config = persisted::read_printer_config(persisted).config;
        apply_workstation_loaded(runtime, loaded);
    };
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    ASSERT_EQ(packs(), 1);
    reading(0.0);
    sync();  // well within the 1.5 s the emptied pan waits
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("ВЕСЫ ПУСТЫ · АВТОПЕЧАТЬ ЧЕРЕЗ 1,5 С"));
    ASSERT_TRUE(tick_until(
        [&] { return root.auto_print_status() == QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА"); }));
    sync();
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА"));

    reading(0.7);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 2; }));
    EXPECT_EQ(count("printer_delivery_jobs"), 2);
    ASSERT_TRUE(printer.wait_for_connections(2, 60s));
    sync();
    EXPECT_EQ(root.auto_print_status(), QStringLiteral("СНИМИТЕ ТОВАР"));
    EXPECT_EQ(packs(), 2);
}

// A load waits on the scale while the previous pack is on its way (held at its record here). A
// scale that goes away meanwhile says nothing of that load any more: the end of the pack prints
// nothing from its last reading, and the load prints once the scale is back and reports it. The
// previous item, lifted before its record, is not recorded after it left: it is told as lifted
// without a label.
TEST_F(AutoPrintRoad, ALoadWaitingWhenTheScaleGoesAwayPrintsOnlyOnceItIsReportedAgain) {
    using native_print::PackRoadStage;
    auto latch = std::make_shared<native_test::RoadLatch>();
    runtime.print_state->pack_road_pause = [latch](PackRoadStage stage) { latch->at(stage); };
    const native_test::OpenAtExit open_at_exit{latch};
    const auto scale = [&](const char* status) {
        runtime.sender().send(RuntimeEventMessage{native_ui::EmittedEvent{"scale-status", status}});
        runtime.tick();
    };
    latch->arm(PackRoadStage::recording);
    reading(0.5);
    ASSERT_TRUE(latch->wait_arrival());
    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return root.auto_print_status() == QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА");
    }));
    reading(0.6);
    scale("disconnected");
    latch->open();
    ASSERT_TRUE(tick_until([&] {
        return idle() && root.notice_text().contains(QStringLiteral("0,500"));
    })) << root.notice_text().toStdString();
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_EQ(packs(), 0);
    EXPECT_FALSE(runtime.auto_print.in_flight);

    scale("connected");
    reading(0.6);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 1; }));
    EXPECT_EQ(count("printer_delivery_jobs"), 1);
}

// With no product chosen nothing prints by itself, and the line never says it is ready; once a
// product is chosen on the empty pan it no longer asks for one, and the next load prints.
TEST_F(AutoPrintRoad, TheLineSaysReadyOnlyOnceAProductIsChosen) {
    const auto product = *runtime.selected_product_record;
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 1; }));
    runtime.selected_product_id.reset();
    runtime.selected_product_record.reset();
    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return !runtime.auto_print.printed_latch;
    }));
    runtime.tick();
    EXPECT_EQ(root.auto_print_status(), root.auto_print_choose_product_text());
    native_ui::WorkstationSnapshot snapshot;
    snapshot.selection = product.id;
    snapshot.products = {product};
    status_header(runtime, snapshot, true,
                  std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{1},
                                              std::chrono::day{15}});
    EXPECT_EQ(root.auto_print_status(), root.auto_print_ready_text());
    reading(0.6);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 2; }));
}

// No line about a load stays once the pan reads empty (the simulator's 0.000 after a label):
// within the re-arm delay the line says the pan is empty and the automatic print waits, never to
// remove an item, then that the station is ready.
TEST_F(AutoPrintRoad, NoLineAboutALoadStaysOnAnEmptyPan) {
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 1; }));
    reading(0.0);
    EXPECT_EQ(root.auto_print_status(), root.auto_print_rearming_text());
    reading(0.333);
    for (int i = 0; i < 3; ++i) runtime.tick();
    ASSERT_EQ(root.auto_print_status(),
              root.table_text(u"auto_print_new_load_text", {u"ПЕЧАТЬ ЭТИКЕТКИ"_qs}));
    reading(0.0);
    EXPECT_EQ(root.auto_print_status(), root.auto_print_rearming_text());
    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return root.auto_print_status() == root.auto_print_ready_text();
    }));
    EXPECT_EQ(packs(), 1);
}

// An empty tray set down (the product's portion container) is no pack: nothing prints by itself,
// the line says only the tare lies there, and a press is refused in words that say why. It is the
// start of its load: the product laid into it prints by itself once, its net the product's.
TEST_F(AutoPrintRoad, AnEmptyTrayPrintsNothingAndTheProductLaidIntoItPrintsOnce) {
    const double tray = runtime.selected_product_record->portion_weight / 1000.0;
    ASSERT_GT(tray, 0.01);
    root.set_product_tare_kg(tray);
    reading(0.0);
    reading(tray);
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_TRUE(idle());
    EXPECT_EQ(packs(), 0);
    EXPECT_EQ(root.auto_print_status(), root.auto_print_tare_only_text());
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return idle() && root.alert_visible(); }));
    EXPECT_EQ(packs(), 0);
    EXPECT_TRUE(root.alert_text().contains(root.refusal_no_net_weight_text()))
        << root.alert_text().toStdString();
    root.set_alert_visible(false);
    reading(0.3, false);
    reading(tray + 0.5);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 1; }));
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_EQ(packs(), 1);
    EXPECT_NEAR(rows("SELECT weight_netto FROM pack")[0]["weight_netto"].get<double>(), 0.5, 1e-9);
}

// A damaged scale settings file leaves the station on the simulator: its random weights
// record nothing outside demo mode, and print as before in it.
TEST_F(AutoPrintRoad, TheSimulatorPrintsNothingOutsideDemoMode) {
    const auto& persisted = *runtime.services->station->persisted();
    const auto demo_flag = persisted.file("demo.flag");
    std::filesystem::remove(demo_flag);
    std::ofstream(persisted.file("scale-config.json")) << R"({"type": "tcp", "host": "10.)";
    auto started = runtime.services->station->start_scale(persisted::load_scale_config(persisted));
    ASSERT_TRUE(started) << started.error().text;
    ASSERT_TRUE(tick_until(
        [&] { return root.auto_print_status() == QStringLiteral("АВТОПЕЧАТЬ: СИМУЛЯТОР ВЕСОВ"); }));
    EXPECT_FALSE(runtime.auto_print.in_flight);
    EXPECT_EQ(packs(), 0);

    // The stopped worker's configuration still names the simulator; in demo mode its weights
    // print as before.
    runtime.services->station->stop(station::Stage::scale);
    // The stopped scale watches the pan no more: a load counts as put on once it read empty.
    reading(0.0);
    reading(0.6);
    EXPECT_EQ(packs(), 0);
    std::ofstream(demo_flag) << "1";
    reading(0.6);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    EXPECT_EQ(packs(), 1);
}

// A load with its pack, printed by itself here, is said to have it, and a press on that same load
// asks first: a question whose buttons answer it, in the window's language and naming the pack
// as every text does ("упаковка №N"). Cancel records nothing and the next press asks again;
// "record another" records another pack. The emptied pan forgets the pack.
TEST_F(AutoPrintRoad, APressOnALoadThatHasItsPackAsksFirst) {
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    ASSERT_EQ(packs(), 1);
    const auto number = rows("SELECT number FROM pack")[0]["number"].get<std::string>();
    EXPECT_EQ(root.pan_pack_number(), QString::fromStdString(number));
    // The question names the pack, the gross it was recorded at and the weight now, in the
    // window's language, and says which item it probably is.
    const std::pair<const char*, QString> questions[] = {
        {"en",
         u"The scale was not emptied after pack №%1 (0.500\u00a0kg, now 0.500\u00a0kg). Record "
         u"a new pack?\nThis is probably the same item."_qs},
        {"de",
         u"Die Waage wurde nach Packung Nr. %1 nicht leer (0,500\u00a0kg, jetzt 0,500\u00a0kg). "
         u"Neue Packung erfassen?\nDas ist wahrscheinlich dieselbe Ware."_qs},
        {"ru",
         u"Весы не опустели после упаковки №%1 (0,500\u00a0кг, сейчас 0,500\u00a0кг). Записать "
         u"новую упаковку?\nВероятно, это тот же товар."_qs}};
    for (const auto& [language, question] : questions) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        root.print_pack();
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        EXPECT_EQ(root.pan_ask_text(), question.arg(QString::fromStdString(number)));
        EXPECT_FALSE(runtime.auto_print.in_flight);
        runtime.tick();
        EXPECT_EQ(packs(), 1);
        root.pan_ask_cancel();
        EXPECT_EQ(root.pan_ask_text(), QString());
        runtime.tick();
        EXPECT_EQ(packs(), 1);
    }
    // Cancelled, the question comes again on the next press; its "record another" records.
    root.print_pack();
    ASSERT_NE(root.pan_ask_text(), QString());
    root.pan_ask_record();
    EXPECT_EQ(root.pan_ask_text(), QString());
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 2; }));
    ASSERT_TRUE(printer.wait_for_connections(2, 60s));
    const QString second = root.pan_pack_number();
    EXPECT_NE(second, QString::fromStdString(number));
    // A second press while asked records too, as the question's button would.
    root.print_pack();  // asks
    ASSERT_NE(root.pan_ask_text(), QString());
    root.set_pan_ask_text(QString());
    root.print_pack();  // and records another
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 3; }));
    ASSERT_TRUE(printer.wait_for_connections(3, 60s));
    EXPECT_NE(root.pan_pack_number(), second);
    reading(0.0);
    EXPECT_EQ(root.pan_pack_number(), QString());
    reading(0.12);  // put on again without the pan seen empty long: a new load all the same
    root.set_auto_print_enabled(false);
    runtime.auto_print.enabled = false;
    root.print_pack();
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 4; }));
    EXPECT_EQ(root.pan_ask_text(), QString());
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
}

// The next item put on before the printed one was lifted (swapped, laid beside, a scrap left
// after the lift): the pan was never seen empty, so it is the same load, whatever it weighs.
// Nothing prints by itself. A load heavier than the item recorded is probably another item; a
// lighter one after a hand was at it may be the same item or not, and the line and the question
// say only that, if it is, it has its pack; both name the button as the screen draws it.
// ПЕЧАТЬ ЭТИКЕТКИ asks first, naming the pack, the gross it was recorded at and the weight now,
// and its "record a new one" records. Put on within the re-arm delay after a lift (the pan seen
// empty), a new item is another load, and the line says it has no label yet.
TEST_F(AutoPrintRoad, AnItemSwappedWithoutAnEmptyPanIsAskedAboutNeverRecordedUnasked) {
    struct Case {
        const char* how;
        double first, next;
        const char16_t* first_kg;
        const char16_t* next_kg;
        bool heavier;
    };
    const Case cases[] = {{"swapped", 0.422, 0.625, u"0,422", u"0,625", true},
                          {"laid beside", 0.422, 1.047, u"0,422", u"1,047", true},
                          {"a scrap left", 0.422, 0.052, u"0,422", u"0,052", false}};
    const QString button = u"ПЕЧАТЬ ЭТИКЕТКИ"_qs;
    std::int64_t expected = 0;
    reading(0.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        reading(c.first);
        ASSERT_TRUE(tick_until([&] { return idle() && packs() == expected + 1; }));
        ++expected;
        EXPECT_EQ(root.auto_print_status(), root.auto_print_remove_item_text());
        const QString number = root.pan_pack_number();
        EXPECT_FALSE(number.isEmpty());
        reading(c.next + 0.2, false);
        reading(c.next);
        for (int i = 0; i < 3; ++i) runtime.tick();
        EXPECT_EQ(root.auto_print_status(),
                  root.table_text(
                      c.heavier ? u"auto_print_pack_other_text" : u"auto_print_pack_unknown_text",
                      {number, button}));
        EXPECT_EQ(root.pan_pack_number(), number);
        EXPECT_EQ(packs(), expected);
        root.set_alert_visible(false);
        root.print_pack();
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        EXPECT_EQ(root.pan_ask_text(),
                  u"Весы не опустели после упаковки №%1 (%2\u00a0кг, сейчас %3\u00a0кг). Записать "
                  u"новую упаковку?\n"_qs.arg(number, QString::fromUtf16(c.first_kg),
                                              QString::fromUtf16(c.next_kg)) +
                      (c.heavier ? u"Вероятно, это другой товар."_qs
                                 : u"Если это тот же товар, у него уже есть упаковка №%1."_qs.arg(
                                       number)));
        for (int i = 0; i < 3; ++i) runtime.tick();
        EXPECT_EQ(packs(), expected);
        root.pan_ask_record();
        ASSERT_TRUE(tick_until([&] { return idle() && packs() == expected + 1; }));
        ++expected;
        ASSERT_TRUE(tick_until([&] {
            reading(0.0);
            return root.auto_print_status() == root.auto_print_ready_text();
        }));
    }
    ASSERT_TRUE(printer.wait_for_connections(static_cast<std::size_t>(expected), 60s));

    // Lifted, and the next item put on at once: the re-arm delay holds the automatic print, and
    // the line says the item has no label yet rather than to remove it.
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == expected + 1; }));
    ++expected;
    reading(0.0);
    reading(0.333);
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_EQ(root.auto_print_status(), root.table_text(u"auto_print_new_load_text", {button}));
    EXPECT_EQ(packs(), expected);
}

// A hand lifts the labelled item (the reading swings at about half its weight, never under 10 g)
// and lays another within a division of it on: the station cannot tell whether that one has its
// label, and every word of the screen says only what it knows (the line, which the header chip
// shows too, the fixed-weight panel's words and the press's question), never to take a labelled
// item off; nothing prints by itself.
TEST_F(AutoPrintRoad, ANearEqualItemSwappedInByHandIsNeverToldItHasItsLabel) {
    const QString button = u"ПЕЧАТЬ ЭТИКЕТКИ"_qs;
    reading(0.0);
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 1; }));
    ASSERT_EQ(root.auto_print_status(), root.auto_print_remove_item_text());
    const QString number = root.pan_pack_number();
    ASSERT_EQ(root.pan_pack_text(), root.table_text(u"fixed_pack_on_pan_text", {number}));
    for (const double kg : {0.43, 0.26, 0.24, 0.31, 0.501}) reading(kg, false);
    reading(0.501);
    for (int i = 0; i < 3; ++i) runtime.tick();
    const QString unsure = root.table_text(u"auto_print_pack_unknown_text", {number, button});
    EXPECT_EQ(root.auto_print_status(), unsure);
    EXPECT_EQ(root.pan_pack_text(),
              root.table_text(u"fixed_pack_unsure_text", {number, root.fixed_print_label_text()}));
    // The latch's own line, shown again (a print's end, a setting read again), says the same.
    show_auto_print_state(runtime);
    EXPECT_EQ(root.auto_print_status(), unsure);
    root.print_pack();
    EXPECT_EQ(root.pan_ask_title_text(), u"Новая упаковка?"_qs);
    EXPECT_EQ(
        root.pan_ask_text(),
        u"Весы не опустели после упаковки №%1 (0,500\u00a0кг, сейчас 0,501\u00a0кг). "
        u"Записать новую упаковку?\nЕсли это тот же товар, у него уже есть упаковка №%1."_qs.arg(
            number));
    root.pan_ask_cancel();
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_EQ(packs(), 1);
    EXPECT_EQ(root.auto_print_status(), unsure);
}

// An item that settled where the automatic print would have labelled it and left the pan with no
// pack (put on before the print re-armed after the last one, or lifted while a question stood
// over the screen) is told as a notice that stays until the operator closes it, naming its
// weight; nothing is recorded for it. An item labelled, or one weighed with the automatic print
// off, is not told.
TEST_F(AutoPrintRoad, AnItemLiftedBeforeItCouldBeLabelledIsToldUntilClosed) {
    const auto told = [&] { return root.notice_log().size(); };
    reading(0.0);
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 1; }));
    reading(0.0);
    EXPECT_EQ(told(), 0);
    // The next item at once, within the re-arm delay: it waits, and is lifted.
    reading(0.3, false);
    reading(0.532);
    for (int i = 0; i < 3; ++i) runtime.tick();
    reading(0.0);
    EXPECT_EQ(root.notice_text(), u"Товар 0,532 кг снят с весов без этикетки"_qs);
    EXPECT_EQ(root.notice_detail_text(), root.pan_lifted_unlabelled_detail_text());
    EXPECT_EQ(packs(), 1);
    // It stays while the next items come and go, and is told once.
    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return root.auto_print_status() == root.auto_print_ready_text();
    }));
    reading(0.61);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 2; }));
    EXPECT_EQ(root.notice_text(), u"Товар 0,532 кг снят с весов без этикетки"_qs);
    EXPECT_EQ(told(), 1);
    root.close_notice();
    EXPECT_EQ(root.notice_text(), QString());

    // Lifted while a question stands over the screen.
    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return root.auto_print_status() == root.auto_print_ready_text();
    }));
    root.set_dialog_open(true);
    reading(0.447);
    for (int i = 0; i < 3; ++i) runtime.tick();
    reading(0.0);
    root.set_dialog_open(false);
    runtime.tick();
    EXPECT_EQ(root.notice_text(), u"Товар 0,447 кг снят с весов без этикетки"_qs);
    EXPECT_EQ(packs(), 2);
    root.close_notice();

    // The automatic print off: nothing would have labelled it by itself.
    root.set_auto_print_enabled(false);
    runtime.auto_print.enabled = false;
    reading(0.0);
    reading(0.39);
    for (int i = 0; i < 3; ++i) runtime.tick();
    reading(0.0);
    runtime.tick();
    EXPECT_EQ(root.notice_text(), QString());
    EXPECT_EQ(told(), 2);
    EXPECT_EQ(packs(), 2);
}

// An item put on while the operator is on another screen (the settings, the queue, the print
// tasks) is recorded by itself when the weighing screen comes back: the pan saw the pan empty.
TEST_F(AutoPrintRoad, AnItemPutOnWhileAnotherScreenIsShownPrintsWhenTheWeighingScreenIsBack) {
    reading(0.0);
    for (const int page : {3, 1, 6}) {
        SCOPED_TRACE(page);
        const auto before = packs();
        root.set_current_page(page);
        runtime.tick();
        reading(0.6);
        for (int i = 0; i < 3; ++i) runtime.tick();
        EXPECT_EQ(packs(), before);
        root.set_current_page(0);
        ASSERT_TRUE(tick_until([&] { return idle() && packs() == before + 1; }));
        EXPECT_EQ(root.auto_print_status(), root.auto_print_remove_item_text());
        ASSERT_TRUE(tick_until([&] {
            reading(0.0);
            return root.auto_print_status() == root.auto_print_ready_text();
        }));
    }
}

// Under the question a load is left alone and the line says it waits. A load put on and lifted
// again meanwhile is gone once the question closes on the empty pan: the line says what the
// station does now, not that a load waits, and the next load prints by itself.
TEST_F(AutoPrintRoad, AQuestionClosedOnAnEmptyPanLeavesTheLineSayingWhatTheStationDoes) {
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    ASSERT_EQ(packs(), 1);
    root.print_pack();
    ASSERT_NE(root.pan_ask_text(), QString());
    root.set_dialog_open(true);  // as the window says while the question is up
    runtime.tick();
    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return !runtime.auto_print.printed_latch;
    }));
    reading(0.6);
    EXPECT_EQ(root.auto_print_status(), root.auto_print_waiting_text());
    reading(0.0);
    for (int i = 0; i < 3; ++i) runtime.tick();
    root.pan_ask_cancel();
    root.set_dialog_open(false);
    runtime.tick();
    EXPECT_EQ(root.auto_print_status(), root.auto_print_ready_text());
    EXPECT_EQ(packs(), 1);
    reading(0.7);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 2; }));
}

// An item whose pack was recorded and labelled stays on the pan while the station stops, cleanly
// or with no shutdown at all (the pack of the load is kept as it is recorded). After the start
// every trigger that offers the load on the pan again prints nothing by itself, and the line says
// the load was there before the start, naming its pack; only the emptied pan arms the next load.
TEST_F(AutoPrintRoad, AnItemLeftOnThePanAcrossARestartIsNeverRecordedAgainByItself) {
    reading(0.5);
    ASSERT_TRUE(tick_until([&] { return idle(); }));
    ASSERT_EQ(packs(), 1);
    ASSERT_TRUE(printer.wait_for_connections(1, 60s));
    struct Run {
        weighing::RootState root;
        NativeRuntime runtime{root, nullptr, Switches{}};
    };
    std::vector<std::unique_ptr<Run>> runs;
    NativeRuntime* last = &runtime;
    for (const bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "a clean stop" : "a stop without the station's shutdown");
        const auto kept = last->services->station->pan()->view().pack;
        ASSERT_TRUE(kept);
        if (clean)
            native_test::detach_backend(*last);
        else
            last->stop_workers();
        auto& run = *runs.emplace_back(std::make_unique<Run>());
        auto& again = run.root;
        auto& restarted = run.runtime;
        auto attached = native_test::attach_backend(restarted, dir.path(), false);
        ASSERT_TRUE(attached) << attached.error().text;
        last = &restarted;
        restarted.selected_product_id = runtime.selected_product_id;
        restarted.selected_product_record = runtime.selected_product_record;
        restarted.auto_print.enabled = restarted.auto_print.armed = true;
        again.set_auto_print_enabled(true);
        again.set_operator_bypass_active(true);
        again.set_printer_ready(true);
        again.set_batch_number(QStringLiteral("B-1"));
        again.set_marking_date(QStringLiteral("15.01.2026"));
        // Known again once the item settles at the weight its pack was recorded at.
        EXPECT_FALSE(restarted.services->station->pan()->view().pack);
        native_test::reading(restarted, 0.5);
        EXPECT_EQ(restarted.services->station->pan()->view().pack, kept);
        const auto scale_status = [&](const char* status) {
            native_ui::emit_event(*restarted.services->station->events(), "scale-status", status);
            restarted.tick();
        };
        const std::function<void()> triggers[] = {
            [&] { native_test::reading(restarted, 0.5); },
            [&] { native_test::reading(restarted, 0.502); },  // touched: 2 g
            [&] {                                             // a login
                again.set_operator_login_visible(true);
                restarted.tick();
                again.continue_without_operator();
                restarted.tick();
            },
            [&] { end_print_road(restarted, true); },  // a road (КОРОБ) ends
            [&] {  // a synchronisation: the printer settings are read again
                WorkstationLoaded loaded;
                loaded.printer_config =
                    persisted::read_printer_config(*restarted.services->station->persisted())
                        .config;
                apply_workstation_loaded(restarted, loaded);
            },
            [&] {  // the fixed-weight screen opened, then the weighing screen again
                again.set_current_page(5);
                offer_last_reading(restarted);
                again.set_current_page(0);
                offer_last_reading(restarted);
            },
            [&] {  // the scale reconnects
                scale_status("reconnecting");
                scale_status("connected");
                native_test::reading(restarted, 0.5);
            },
        };
        const auto before = packs();
        const auto labels = printer.job_connections().size();
        for (const auto& trigger : triggers) {
            trigger();
            for (int i = 0; i < 3; ++i) restarted.tick();
            EXPECT_FALSE(restarted.auto_print.in_flight);
            // The pan keeps the pack of the load it had: the line names it, and says where the
            // load was found (at the start; the last trigger, on the scale's return).
            const bool returned = &trigger == &triggers[std::size(triggers) - 1];
            EXPECT_EQ(again.auto_print_status(),
                      again.table_text(returned ? u"auto_print_scale_return_pack_text"
                                                : u"auto_print_before_start_pack_text",
                                       {QString::fromStdString(kept->number)}));
        }
        EXPECT_EQ(packs(), before);
        EXPECT_EQ(printer.job_connections().size(), labels);

        // The emptied pan arms the next load, which prints by itself once.
        ASSERT_TRUE(native_test::tick_until(restarted, [&] {
            native_test::reading(restarted, 0.0);
            return again.auto_print_status() == again.auto_print_ready_text();
        }));
        EXPECT_FALSE(restarted.services->station->pan()->view().pack);
        native_test::reading(restarted, 0.5);
        ASSERT_TRUE(native_test::tick_until(
            restarted, [&] { return !restarted.auto_print.in_flight && packs() == before + 1; }));
        ASSERT_TRUE(printer.wait_for_connections(labels + 1, 60s));
    }
    native_test::detach_backend(*last);
}

// The scale tells a reading only when it changes, so a load that settled during the start's
// short wait is told once, before the automatic print may fire. The end of the wait offers it:
// put on after the pan was seen empty it prints once; found on the pan (the scale just back)
// it stays for a press and the line says why.
TEST_F(AutoPrintRoad, ALoadThatSettledDuringTheStartsWaitPrintsOnceTheWaitEnds) {
    const auto scale_status = [&](const char* status) {
        native_ui::emit_event(*runtime.services->station->events(), "scale-status", status);
        runtime.tick();
    };
    reading(0.0);
    runtime.auto_print.armed = false;
    root.show_text("auto_print_status", u"auto_print_preparing_text");
    reading(0.5);
    for (int i = 0; i < 3; ++i) runtime.tick();
    ASSERT_EQ(packs(), 0);
    arm_auto_print(runtime);
    ASSERT_TRUE(tick_until([&] { return idle() && packs() == 1; }));
    ASSERT_TRUE(printer.wait_for_connections(1, 60s));
    arm_auto_print(runtime);  // offered again, it is the same load
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_TRUE(idle());
    EXPECT_EQ(packs(), 1);

    ASSERT_TRUE(tick_until([&] {
        reading(0.0);
        return root.auto_print_status() == root.auto_print_ready_text();
    }));
    scale_status("reconnecting");
    scale_status("connected");
    runtime.auto_print.armed = false;
    reading(0.6);
    arm_auto_print(runtime);
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_TRUE(idle());
    EXPECT_EQ(packs(), 1);
    // Found when the scale came back, not at a start; the line names the button as drawn.
    EXPECT_EQ(root.auto_print_status(),
              root.table_text(u"auto_print_scale_return_text", {u"ПЕЧАТЬ ЭТИКЕТКИ"_qs}));
}

}  // namespace
}  // namespace native_runtime
