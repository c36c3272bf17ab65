// The print queue handlers inside the runtime with the real back end: the durable queue in a
// real data folder, jobs delivered to a loopback printer, results back through the channel
// and the tick. Also the pure parts: the group filter and the counts and status line.
#include "core/persisted/printer_config.h"
#include "native/native_runtime/frame/messages.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/production/device_status.h"
#include "native/native_runtime/queue/print_queue.h"
#include "tests/native/queue/queue_fixture.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <ctime>
#include <functional>
#include <thread>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;
using printer::durable::JobState;

class QueueHandlers : public testing::Test {
  protected:
    void SetUp() override {
        auto attached = native_test::attach_backend(runtime, dir.path());
        ASSERT_TRUE(attached) << attached.error().text;
        root.set_current_page(1);
    }

    void TearDown() override { native_test::detach_backend(runtime); }

    printer::durable::DurableStore& store() {
        return runtime.services->station->printers()->store();
    }

    std::string job(JobState state, std::uint16_t port) {
        std::string id = queue_test::register_label_job(store(), port, "LABEL");
        EXPECT_FALSE(id.empty());
        if (state != JobState::Queued) {
            EXPECT_TRUE(queue_test::move_job(store(), id, state));
        }
        return id;
    }

    bool tick_until(const std::function<bool()>& done) {
        return native_test::tick_until(runtime, done);
    }

    bool idle() {
        return tick_until([&] { return !root.queue_busy(); });
    }

    QVariantMap row_of(const std::string& id) {
        for (const auto& row : root.durable_jobs()) {
            if (row.toMap().value("jobId").toString().toStdString() == id) return row.toMap();
        }
        return {};
    }

    support::TempDir dir;
    support::LoopbackPrinter printer;
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
};

// A pack label's row names its product, pack and weight from the pack record, in the
// window's language; the job id and its route stay on the detail line.
TEST_F(QueueHandlers, PackLabelRowsShowProductPackWeightAndLocalTime) {
    {
        auto locked = store().lock();
        ASSERT_TRUE(locked.connection.exec(
            "PRAGMA foreign_keys=OFF;"
            "INSERT INTO nomenclature(id, name, exp_date) VALUES (9001, 'Сыр «Российский»', 30);"
            "INSERT INTO pack(id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "status) VALUES (77, '01000077', 1, 9001, 0.512, 0.53, 'Active');"
            "PRAGMA foreign_keys=ON;"));
    }
    const auto pack =
        queue_test::register_label_job(store(), printer.port(), "P", 0, "native-pack:77");
    const auto gone =
        queue_test::register_label_job(store(), printer.port(), "G", 0, "native-pack:78");
    const auto other =
        queue_test::register_label_job(store(), printer.port(), "O", 0, "native-pack:77x");
    ASSERT_FALSE(pack.empty() || gone.empty() || other.empty());
    struct Case {
        const char* language;
        const char16_t* label;
        const char16_t* size;
    };
    for (const auto& c : {Case{"ru", u"Сыр «Российский» · упаковка №01000077 · 0.512 кг", u"Б"},
                          Case{"en", u"Сыр «Российский» · pack №01000077 · 0.512 kg", u"B"}}) {
        root.set_language(QString::fromUtf8(c.language));
        root.read_local_queue();
        ASSERT_TRUE(idle());
        EXPECT_EQ(row_of(pack).value("labelText").toString(), QString::fromUtf16(c.label));
        EXPECT_EQ(row_of(gone).value("labelText").toString(), QString());
        EXPECT_EQ(row_of(other).value("labelText").toString(), QString());
        // Local time to the second: no fraction, no zone letter.
        const QString time = row_of(pack).value("timeText").toString();
        EXPECT_TRUE(QRegularExpression(u"^\\d\\d[./]\\d\\d[./]\\d{4} \\d\\d:\\d\\d:\\d\\d$"_qs)
                        .match(time)
                        .hasMatch())
            << time.toStdString();
        EXPECT_TRUE(row_of(pack).value("sizeText").toString().endsWith(QString::fromUtf16(c.size)));
    }
}

// A row that waits for the operator says why in the window's language: the job's state tells
// an unconfirmed label, a failed one's stored error tells refused, unreachable or a busy
// database. The stored error itself stays whole as the row's smaller detail. The row also
// names its label by kind, number and product for the retry and cancel questions.
TEST_F(QueueHandlers, WaitingRowsSayWhyInTheWindowsLanguageAndNameTheirLabel) {
    using namespace printer::durable;
    {
        auto locked = store().lock();
        ASSERT_TRUE(locked.connection.exec(
            "PRAGMA foreign_keys=OFF;"
            "INSERT INTO nomenclature(id, name, exp_date) VALUES (9001, 'Молоко 3,2%', 30);"
            "INSERT INTO pack(id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "status) VALUES (2, '2', 5, 9001, 0.718, 0.73, 'Active');"
            "INSERT INTO boxes(id, pallete_id, number, nomenclature_id) VALUES (5, 1, '2', 9001);"
            "PRAGMA foreign_keys=ON;"));
    }
    const auto refused =
        queue_test::register_label_job(store(), printer.port(), "R", 0, "native-pack:2");
    const auto locked =
        queue_test::register_label_job(store(), printer.port(), "L", 0, "native-box:5");
    const auto silent =
        queue_test::register_label_job(store(), printer.port(), "S", 0, "native-pallet:P-7");
    const auto unconfirmed = queue_test::register_label_job(store(), printer.port(), "U");
    // ПОВТОР's copy of pack 2's label names the pack as the label itself does.
    const auto repeat =
        queue_test::register_label_job(store(), printer.port(), "P", 0, "native-repeat:2:r1");
    ASSERT_FALSE(refused.empty() || locked.empty() || silent.empty() || unconfirmed.empty() ||
                 repeat.empty());
    const std::string refused_text =
        "TCP printer connect 127.0.0.1:52103: Connection refused (os error 111)";
    const std::string locked_text = "failed to begin record-pack transaction: database is locked";
    const std::string silent_text = "TCP printer connect 192.0.2.1:9100: connection timed out";
    ASSERT_TRUE(mark_terminal(store(), refused, JobState::Queued, JobState::Failed, refused_text));
    ASSERT_TRUE(mark_terminal(store(), locked, JobState::Queued, JobState::Failed, locked_text));
    ASSERT_TRUE(mark_terminal(store(), silent, JobState::Queued, JobState::Failed, silent_text));
    // An unconfirmed job whose words look like a refusal is still an unconfirmed one.
    ASSERT_TRUE(mark_sending(store(), unconfirmed).value_or(false));
    ASSERT_TRUE(mark_terminal(store(), unconfirmed, JobState::Sending, JobState::Uncertain,
                              "DELIVERY_UNCERTAIN: Connection refused (2671 bytes written, "
                              "phase=flush); automatic replay suppressed"));

    struct Case {
        const char* language;
        const char16_t* refused;
        const char16_t* locked;
        const char16_t* silent;
        const char16_t* unconfirmed;
        const char16_t* pack;
        const char16_t* box;
        const char16_t* pallet;
    };
    const Case cases[] = {
        {"ru", u"Принтер отказал в соединении: проверьте, что он включён, и его адрес в настройках",
         u"База данных станции занята: подождите несколько секунд и повторите",
         u"Принтер недоступен: проверьте кабель, сеть и питание принтера",
         u"Принтер не подтвердил приём: этикетка могла быть напечатана. Посмотрите на принтер, "
         u"прежде чем повторять",
         u"упаковка №2 · Молоко 3,2%", u"короб №2 · Молоко 3,2%", u"паллета №P-7"},
        {"en",
         u"The printer refused the connection: check that it is switched on and its address in "
         u"the settings",
         u"The station’s database is busy: wait a few seconds and try again",
         u"The printer cannot be reached: check its cable, the network and its power",
         u"The printer did not confirm the label: it may be on paper. Look at the printer "
         u"before retrying",
         u"pack №2 · Молоко 3,2%", u"box №2 · Молоко 3,2%", u"pallet №P-7"},
        {"de",
         u"Der Drucker hat die Verbindung abgelehnt: Prüfen Sie, ob er eingeschaltet ist, und "
         u"seine Adresse in den Einstellungen",
         u"Die Datenbank der Station ist belegt: Warten Sie einige Sekunden und versuchen Sie es "
         u"erneut",
         u"Der Drucker ist nicht erreichbar: Prüfen Sie Kabel, Netzwerk und Stromversorgung",
         u"Der Drucker hat das Etikett nicht bestätigt: Es ist möglicherweise gedruckt. Sehen "
         u"Sie am Drucker nach, bevor Sie wiederholen",
         u"Packung Nr. 2 · Молоко 3,2%", u"Karton Nr. 2 · Молоко 3,2%", u"Palette Nr. P-7"},
    };
    root.read_local_queue();
    ASSERT_TRUE(idle());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Rows already read follow the language without another read.
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(row_of(refused).value("reasonText").toString(), QString::fromUtf16(c.refused));
        EXPECT_EQ(row_of(locked).value("reasonText").toString(), QString::fromUtf16(c.locked));
        EXPECT_EQ(row_of(silent).value("reasonText").toString(), QString::fromUtf16(c.silent));
        EXPECT_EQ(row_of(unconfirmed).value("reasonText").toString(),
                  QString::fromUtf16(c.unconfirmed));
        EXPECT_EQ(row_of(refused).value("errorText").toString(),
                  QString::fromStdString(refused_text));
        EXPECT_EQ(row_of(refused).value("nameText").toString(), QString::fromUtf16(c.pack));
        // A repeat names its pack too, as the second copy of its label.
        EXPECT_EQ(row_of(repeat).value("nameText").toString(),
                  root.table_text(u"queue_repeat_name_text", {QString::fromUtf16(c.pack)}));
        EXPECT_EQ(row_of(locked).value("nameText").toString(), QString::fromUtf16(c.box));
        EXPECT_EQ(row_of(silent).value("nameText").toString(), QString::fromUtf16(c.pallet));
        // A job without a record is named by its kind and short id.
        EXPECT_EQ(row_of(unconfirmed).value("nameText").toString(),
                  root.queue_kind_raw_text() + u" #"_qs +
                      QString::fromStdString(unconfirmed.substr(0, 8)));
    }
}

TEST_F(QueueHandlers, ReadingTheQueueFillsCountsRowsAndTheStatusLine) {
    const auto failed = job(JobState::Failed, printer.port());
    job(JobState::Uncertain, printer.port());
    job(JobState::Accepted, printer.port());
    job(JobState::Queued, printer.port());

    root.read_local_queue();
    EXPECT_TRUE(root.queue_busy());
    EXPECT_EQ(root.queue_status(), u"Чтение локальной очереди…"_qs);
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.queue_total_count(), 4);
    EXPECT_EQ(root.queue_attention_count(), 2);
    EXPECT_EQ(root.queue_accepted_count(), 1);
    EXPECT_EQ(root.queue_active_count(), 1);
    EXPECT_TRUE(root.queue_status().startsWith(u"4 задания · обновлено "_qs))
        << root.queue_status().toStdString();
    ASSERT_EQ(root.durable_jobs().size(), 4);
    const QVariantMap row = row_of(failed);
    EXPECT_EQ(row.value("stateText").toString(), u"ОШИБКА"_qs);
    EXPECT_EQ(row.value("errorText").toString(), u"connection refused"_qs);
    EXPECT_EQ(row.value("routeText").toString(), u"ZPL / TCP"_qs);
    EXPECT_EQ(row.value("printerText").toString(), u"Упаковочный"_qs);

    // The shown rows follow the chosen group.
    root.set_queue_group(u"problems"_qs);
    EXPECT_EQ(root.queue_rows_filtered().size(), 2);
    root.set_queue_group(u"all"_qs);
    EXPECT_EQ(root.queue_rows_filtered().size(), 4);
}

// What is already on screen changes language with the window: the queue's rows and status
// line from the jobs already read, and the header chips from the states already reported. No
// second read happens: a job added meanwhile shows only after the next one.
TEST_F(QueueHandlers, ALanguageChangeRewritesWhatIsOnScreenWithoutAnotherRead) {
    const auto failed = job(JobState::Failed, printer.port());
    const auto accepted = job(JobState::Accepted, printer.port());
    root.read_local_queue();
    ASSERT_TRUE(idle());
    runtime.sender().send(
        RuntimeEventMessage{native_ui::EmittedEvent{"scale-status", "connected"}});
    runtime.tick();
    apply_printer_status(root, "paper-out", true);
    ASSERT_EQ(row_of(failed).value("stateText").toString(), u"ОШИБКА"_qs);
    ASSERT_EQ(root.scale_status_line(), u"Весы: подключены"_qs);
    const QString read_at = root.queue_status().right(8);  // HH:MM:SS of the read
    job(JobState::Queued, printer.port());

    struct Case {
        const char* language;
        const char16_t* failed_state;
        const char16_t* accepted_state;
        const char16_t* title;
        const char16_t* status;
        const char16_t* scale;
        const char16_t* printer;
    };
    const Case cases[] = {
        {"en", u"FAILED", u"ACCEPTED", u"Label", u"2 jobs · updated ", u"Scales: connected",
         u"Printer: out of paper"},
        {"de", u"FEHLER", u"ANGENOMMEN", u"Etikett", u"2 Aufträge · aktualisiert ",
         u"Waage: verbunden", u"Drucker: kein Papier"},
        {"uk", u"ПОМИЛКА", u"ПРИЙНЯТО", u"Етикетка", u"2 завдання · оновлено ", u"Ваги: підключені",
         u"Принтер: немає паперу"},
        {"ru", u"ОШИБКА", u"ПРИНЯТО", u"Этикетка", u"2 задания · обновлено ", u"Весы: подключены",
         u"Принтер: нет бумаги"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_FALSE(root.queue_busy());
        ASSERT_EQ(root.durable_jobs().size(), 2);
        EXPECT_EQ(row_of(failed).value("stateText").toString(), QString::fromUtf16(c.failed_state));
        EXPECT_EQ(row_of(accepted).value("stateText").toString(),
                  QString::fromUtf16(c.accepted_state));
        EXPECT_EQ(row_of(failed).value("title").toString(), QString::fromUtf16(c.title));
        // The cause from the printer stays as it came.
        EXPECT_EQ(row_of(failed).value("errorText").toString(), u"connection refused"_qs);
        EXPECT_EQ(root.queue_status(), QString::fromUtf16(c.status) + read_at);
        ASSERT_EQ(root.queue_rows_filtered().size(), 2);
        EXPECT_EQ(root.queue_rows_filtered()[0].toMap().value("title").toString(),
                  QString::fromUtf16(c.title));
        EXPECT_EQ(root.scale_status_line(), QString::fromUtf16(c.scale));
        EXPECT_EQ(root.printer_status_text(), QString::fromUtf16(c.printer));
    }

    // A status line written after the read is newer than the rows and keeps its words.
    root.set_queue_status(u"Ошибка чтения очереди"_qs);
    root.set_language(u"en"_qs);
    EXPECT_EQ(root.queue_status(), u"Ошибка чтения очереди"_qs);
    EXPECT_EQ(row_of(failed).value("stateText").toString(), u"FAILED"_qs);

    // The next read says so in the language shown, follows a change meanwhile, and brings the
    // new job.
    root.read_local_queue();
    EXPECT_EQ(root.queue_status(), u"Reading the local queue…"_qs);
    root.set_language(u"de"_qs);
    EXPECT_EQ(root.queue_status(), u"Lokale Warteschlange wird gelesen…"_qs);
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.durable_jobs().size(), 3);
    EXPECT_TRUE(root.queue_status().startsWith(u"3 Aufträge · aktualisiert "_qs))
        << root.queue_status().toStdString();
}

TEST_F(QueueHandlers, RetryPrintsTheStoredJobOnceAndCancelEndsAnother) {
    // A printer that answers its status at once, as the station asks before its first label.
    printer.answer_status(support::kZplReadyStatus);
    const auto failed = job(JobState::Failed, printer.port());
    const auto other = job(JobState::Failed, printer.port());

    root.resend_job(QString::fromStdString(failed));
    EXPECT_TRUE(root.queue_busy());
    EXPECT_EQ(root.queue_status(), u"Повторная отправка задания…"_qs);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.toast_text(), u"Задание повторно отправлено"_qs);
    EXPECT_EQ(row_of(failed).value("state").toString(), u"accepted"_qs);
    ASSERT_TRUE(printer.wait_for_print_data(1, 60s));
    EXPECT_EQ(printer.job_connections().size(), 1u);
    EXPECT_NE(printer.received().find("^FDLABEL^FS"), std::string::npos);

    root.cancel_job(QString::fromStdString(other));
    EXPECT_EQ(root.queue_status(), u"Отмена задания…"_qs);
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.toast_text(), u"Задание отменено"_qs);
    EXPECT_EQ(row_of(other).value("state").toString(), u"cancelled"_qs);
    EXPECT_EQ(row_of(other).value("errorText").toString(), u"cancelled by operator"_qs);
    EXPECT_EQ(root.queue_total_count(), 2);
    // Nothing more reached the printer.
    EXPECT_EQ(printer.job_connections().size(), 1u);
}

// The retry's own job events read the queue again while the retry still waits for its
// printer: the screen stays busy until the retry's own answer, and a press meanwhile waits. The
// printer never reads the label, larger than its window, so the retry waits until the write
// gives up.
TEST_F(QueueHandlers, TheScreenStaysBusyUntilTheActionsOwnAnswer) {
    const auto held = queue_test::register_label_job(store(), printer.port(), "HELD", 64 * 1024);
    ASSERT_TRUE(queue_test::move_job(store(), held, JobState::Failed));
    const auto other = job(JobState::Failed, printer.port());
    ASSERT_TRUE(idle());
    printer.never_read();

    root.resend_job(QString::fromStdString(held));
    ASSERT_TRUE(tick_until([&] { return !printer.connections().empty(); }));
    for (int read = 0; read < 2; ++read) {
        root.read_local_queue();
        ASSERT_TRUE(tick_until([&] { return !runtime.guards.queue_refresh.in_flight; }));
        EXPECT_TRUE(root.queue_busy()) << "read " << read;
    }
    root.cancel_job(QString::fromStdString(other));
    EXPECT_EQ(root.toast_text(), root.wait_operation_text());

    ASSERT_TRUE(idle());
    EXPECT_FALSE(runtime.running_actions.queue);
    // The retry's own answer: the printer never read the label, so it may be on paper, or, of
    // which its TCP window took the start, cut short there.
    EXPECT_TRUE(root.alert_text().startsWith(root.print_uncertain_other_text()) ||
                root.alert_text().startsWith(root.print_partial_other_text()))
        << root.alert_text().toStdString();
    EXPECT_EQ(row_of(other).value("state").toString(), u"failed"_qs);
    // The station's one question whether this printer answers its status, then the label: the
    // printer reads neither, so both count.
    EXPECT_EQ(printer.connections().size(), 2u);
}

// A printer that answers behind a retried label that it is paused holds the label: the retry
// says so, and the card says held (not "may be on paper") in the window's language. A cancel
// lets the queue go of such a job, but no TCP printer gives a label back: the operator is told
// so, for a held label and for one that may only be in the printer; a label that never left the
// station is simply cancelled.
TEST_F(QueueHandlers, AHeldLabelsCardSaysHeldAndItsCancelSaysThePrinterKeepsTheLabel) {
    printer.answer_status(support::kZplPausedStatus);
    const auto paused = job(JobState::Failed, printer.port());
    const auto unconfirmed = job(JobState::Uncertain, printer.port());
    const auto never_sent = job(JobState::Failed, printer.port());
    const auto labels = [&] {
        std::size_t n = 0;
        for (const auto& c : printer.connections()) n += c.find("^FDLABEL^FS") != std::string::npos;
        return n;
    };

    root.resend_job(QString::fromStdString(paused));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(root.alert_visible());
    EXPECT_EQ(root.alert_text(), root.print_held_paused_text());
    // The printer's English words would only repeat the headline beneath it.
    EXPECT_EQ(root.alert_detail_text(), QString());
    ASSERT_TRUE(tick_until([&] { return labels() == 1; }));
    for (const char* language : {"ru", "en", "de"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        const QVariantMap row = row_of(paused);
        EXPECT_EQ(row.value("state").toString(), u"uncertain"_qs);
        EXPECT_TRUE(row.value("held").toBool());
        EXPECT_EQ(row.value("stateText").toString(), root.queue_state_held_text());
        EXPECT_EQ(row.value("reasonText").toString(), root.print_reason_held_text());
        EXPECT_FALSE(row_of(unconfirmed).value("held").toBool());
        EXPECT_EQ(row_of(unconfirmed).value("reasonText").toString(),
                  root.print_reason_unconfirmed_text());
    }
    EXPECT_EQ(root.queue_state_held_text(), u"ANGEHALTEN"_qs);
    // The cancels' answers in English: every word of this road is in the window's language.
    root.set_language(u"en"_qs);

    struct Case {
        const std::string* job;
        QString told;  // empty: a toast, the job simply cancelled
    };
    const Case cases[] = {
        {&paused, root.queue_cancel_held_at_printer_text()},
        {&unconfirmed, root.queue_cancel_left_at_printer_text()},
        {&never_sent, {}},
    };
    for (const auto& c : cases) {
        root.set_alert_visible(false);
        root.cancel_job(QString::fromStdString(*c.job));
        ASSERT_TRUE(idle());
        EXPECT_EQ(row_of(*c.job).value("state").toString(), u"cancelled"_qs);
        if (c.told.isEmpty()) {
            EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
            EXPECT_EQ(root.toast_text(), u"The job is cancelled"_qs);
        } else {
            ASSERT_TRUE(root.alert_visible());
            EXPECT_EQ(root.alert_text(), c.told);
        }
    }
    EXPECT_EQ(labels(), 1u);
}

// One label per pack: after ПОВТОР printed a pack's label, the pack's own job that failed is
// done by it, and its retry sends nothing; the refusal says so in words, with no job's id.
TEST_F(QueueHandlers, RetryOfAPackLabelThatARepeatPrintedSendsNothing) {
    const auto failed = queue_test::register_label_job(store(), printer.port(), "PACK", 0,
                                                       std::string("native-pack:5"));
    ASSERT_TRUE(queue_test::move_job(store(), failed, JobState::Failed));
    const auto repeat = queue_test::register_label_job(store(), printer.port(), "REPEAT", 0,
                                                       std::string("native-repeat:5:r1"));
    ASSERT_TRUE(queue_test::move_job(store(), repeat, JobState::Accepted));

    root.resend_job(QString::fromStdString(failed));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.alert_text(),
              root.queue_retry_failed_text() + u'\n' + root.refusal_no_longer_owed_text());
    EXPECT_EQ(root.alert_detail_text(), QString());
    EXPECT_EQ(row_of(failed).value("state").toString(), u"failed"_qs);
    EXPECT_TRUE(printer.connections().empty());
}

// Повторить of a station label that failed at a printer since set elsewhere prints it once at
// the pack printer the settings name now, as the same job under the pack's key.
TEST_F(QueueHandlers, RetryOfAStationLabelGoesToThePrinterItsRoleIsSetToNow) {
    support::LoopbackPrinter before;
    before.refuse();
    const auto failed = queue_test::register_label_job(store(), before.port(), "PACK", 0,
                                                       std::string("native-pack:5"));
    ASSERT_TRUE(queue_test::move_job(store(), failed, JobState::Failed));
    const auto& persisted = *runtime.services->station->persisted();
    json::Json config = persisted::load_printer_config(persisted);
    config["packPrinter"] = {{"id", "pack"},           {"active", true},    {"name", "Pack"},
                             {"connection", "tcp"},    {"protocol", "zpl"}, {"ip", "127.0.0.1"},
                             {"port", printer.port()}, {"dpi", 203}};
    ASSERT_TRUE(persisted::save_printer_config(persisted, config));
    printer.answer_status(support::kZplReadyStatus);

    root.resend_job(QString::fromStdString(failed));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(root.alert_visible()) << root.alert_detail_text().toStdString();
    EXPECT_EQ(row_of(failed).value("state").toString(), u"accepted"_qs);
    ASSERT_TRUE(printer.wait_for_print_data(1, 60s));
    EXPECT_EQ(printer.job_connections().size(), 1u);
    EXPECT_NE(printer.received().find("^FDPACK^FS"), std::string::npos);
    EXPECT_EQ(root.queue_total_count(), 1);
}

// "Требуют решения" is what the ledger of owed labels says waits, never a job's state alone: a
// pack whose label ПОВТОР printed since waits for nothing and offers no retry; ОТМЕНА of an owed
// label's job leaves the label owed and waiting, and says so; a label that may be on paper is
// retried only as a second copy, asked, however its last try failed; and an owed label whose job
// is older than the hundred newest is listed all the same.
TEST_F(QueueHandlers, WhatWaitsIsWhatTheLedgerOwesThroughCancelsRepeatsAndAHundredNewerJobs) {
    {
        auto lock = runtime.services->station->database()->lock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE((**lock).exec(
            "INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Cheese', 30); INSERT INTO "
            "pallet (id, number) VALUES (1, 'P-1'); INSERT INTO boxes (id, pallete_id, number, "
            "nomenclature_id) VALUES (1, 1, 'K-1', 1); INSERT INTO pack (id, number, box_id, "
            "nomenclature_id, weight_netto, weight_brutto, status) VALUES (1, 'N-1', 1, 1, 0.5, "
            "0.55, 'Open'), (2, 'N-2', 1, 1, 0.5, 0.55, 'Open'), (3, 'N-3', 1, 1, 0.5, 0.55, "
            "'Open'), (4, 'N-4', 1, 1, 0.5, 0.55, 'Open'); INSERT INTO due_labels (label_key, "
            "kind, item_id, origin) VALUES ('record-pack:1', 'pack', 1, 'native'), "
            "('record-pack:2', 'pack', 2, 'native'), ('record-pack:3', 'pack', 3, 'native'), "
            "('record-pack:4', 'pack', 4, 'native')"));
    }
    const auto keyed = [&](const std::string& key, JobState state) {
        auto id = queue_test::register_label_job(store(), printer.port(), "L", 0, key);
        EXPECT_TRUE(queue_test::move_job(store(), id, state));
        return id;
    };
    const auto oldest = keyed("native-pack:4", JobState::Failed);
    for (int i = 0; i < 100; ++i) job(JobState::Accepted, printer.port());
    const auto cancelled = keyed("native-pack:1", JobState::Failed);
    const auto reprinted = keyed("native-pack:2", JobState::Failed);
    keyed("native-repeat:2:r1", JobState::Accepted);
    const auto on_paper = keyed("native-pack:3", JobState::Uncertain);
    {
        // Its second copy was refused on connect: the label may be on paper all the same.
        auto locked = store().lock();
        ASSERT_TRUE(locked.connection.exec(
            "UPDATE printer_delivery_jobs SET state = 'failed', last_error = 'connection refused' "
            "WHERE job_id = '" +
            on_paper + "'"));
    }

    root.read_local_queue();
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.queue_attention_count(), 3);
    const QVariantMap old_row = row_of(oldest);
    ASSERT_FALSE(old_row.isEmpty()) << "an owed label older than the hundred newest jobs";
    EXPECT_TRUE(old_row.value("waits").toBool());
    ASSERT_FALSE(row_of(reprinted).isEmpty());
    EXPECT_FALSE(row_of(reprinted).value("waits").toBool());
    EXPECT_FALSE(row_of(reprinted).value("failedCancelledOrUncertain").toBool());
    EXPECT_EQ(row_of(reprinted).value("reasonText").toString(), root.refusal_no_longer_owed_text());
    EXPECT_TRUE(row_of(on_paper).value("confirmRetry").toBool());
    EXPECT_TRUE(row_of(cancelled).value("owed").toBool());
    root.set_queue_group(u"problems"_qs);
    EXPECT_EQ(root.queue_rows_filtered().size(), 3);

    root.cancel_job(QString::fromStdString(cancelled));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.toast_text(), root.queue_cancelled_owed_text());
    EXPECT_EQ(row_of(cancelled).value("state").toString(), u"cancelled"_qs);
    EXPECT_TRUE(row_of(cancelled).value("waits").toBool());
    EXPECT_EQ(root.queue_attention_count(), 3);
    EXPECT_EQ(root.queue_rows_filtered().size(), 3);
    EXPECT_TRUE(printer.connections().empty());
}

TEST_F(QueueHandlers, RefusedActionsSayWhyAndKeepTheJob) {
    const auto accepted = job(JobState::Accepted, printer.port());
    struct Case {
        void (weighing::RootState::*action)(const QString&);
        QString id;
        QString prefix;
    };
    // The headline in the window's language; the store's own words are the detail beneath.
    const Case cases[] = {
        {&weighing::RootState::cancel_job, QString::fromStdString(accepted),
         u"Задание не отменено"_qs},
        {&weighing::RootState::resend_job, QString::fromStdString(accepted),
         u"Повтор печати не выполнен"_qs},
        {&weighing::RootState::resend_job, u"not-a-job"_qs, u"Повтор печати не выполнен"_qs},
        {&weighing::RootState::cancel_job, u""_qs, u"Задание не отменено"_qs},
    };
    for (const auto& c : cases) {
        root.set_alert_visible(false);
        (root.*c.action)(c.id);
        ASSERT_TRUE(idle());
        EXPECT_TRUE(root.alert_visible()) << c.id.toStdString();
        EXPECT_EQ(root.alert_text(), c.prefix) << root.alert_text().toStdString();
        EXPECT_FALSE(root.alert_detail_text().isEmpty());
    }
    root.set_language(u"en"_qs);
    root.set_alert_visible(false);
    root.resend_job(u"not-a-job"_qs);
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.alert_text(), u"The retry was not printed"_qs);
    EXPECT_EQ(row_of(accepted).value("state").toString(), u"accepted"_qs);
    EXPECT_TRUE(printer.connections().empty());
}

TEST_F(QueueHandlers, RequestsDuringAReadFoldIntoOneFollowUpWhileThePageIsShown) {
    for (int i = 0; i < 5; ++i) root.read_local_queue();
    EXPECT_TRUE(runtime.guards.queue_refresh.in_flight);
    EXPECT_TRUE(runtime.guards.queue_refresh.pending);
    // The first result starts exactly one more read, which then ends the series.
    ASSERT_TRUE(tick_until([&] { return !runtime.guards.queue_refresh.pending; }));
    EXPECT_TRUE(runtime.guards.queue_refresh.in_flight);
    EXPECT_TRUE(root.queue_busy());
    ASSERT_TRUE(idle());
    EXPECT_FALSE(runtime.guards.queue_refresh.in_flight);

    // Left the page meanwhile: the follow-up is dropped.
    root.read_local_queue();
    root.read_local_queue();
    root.set_current_page(0);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(runtime.guards.queue_refresh.in_flight);
    EXPECT_FALSE(runtime.guards.queue_refresh.pending);
}

TEST_F(QueueHandlers, ADurableJobChangeReReadsTheQueueOnlyOnItsPage) {
    ASSERT_TRUE(idle());
    job(JobState::Failed, printer.port());
    runtime.sender().send(
        RuntimeEventMessage{native_ui::EmittedEvent{"printer-durable-job-update", {}}});
    runtime.tick();
    EXPECT_TRUE(root.queue_busy());
    ASSERT_TRUE(idle());
    EXPECT_EQ(root.queue_total_count(), 1);

    root.set_current_page(0);
    runtime.sender().send(
        RuntimeEventMessage{native_ui::EmittedEvent{"printer-durable-recovery", {}}});
    runtime.tick();
    EXPECT_FALSE(root.queue_busy());
    EXPECT_FALSE(runtime.guards.queue_refresh.in_flight);
}

TEST(QueueWithoutBackEnd, ReadsSayNotAttachedAndActionsAlert) {
    weighing::RootState root;
    NativeRuntime runtime(root, nullptr, Switches{});
    runtime.mode = Mode::ui_only;
    install_handlers(runtime);
    root.set_queue_busy(true);
    root.read_local_queue();
    EXPECT_FALSE(root.queue_busy());
    EXPECT_EQ(root.queue_status(), QString::fromUtf8(kNotAttached));
    root.set_queue_status(u"Очередь ещё не загружена"_qs);
    root.resend_job(u"x"_qs);
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.alert_text(), QString::fromUtf8(kNotAttached));
    EXPECT_FALSE(root.queue_busy());
    EXPECT_EQ(root.queue_status(), u"Очередь ещё не загружена"_qs);
}

TEST(QueueFilter, GroupsKeepTheirStatesInOrder) {
    QVariantList rows;
    for (const char* state : {"queued", "failed", "sending", "accepted", "uncertain", "rendering",
                              "cancelled", "Failed"}) {
        rows.push_back(QVariantMap{{"state", QString::fromUtf8(state)}});
    }
    auto states = [&](const QString& group) {
        QStringList out;
        for (const auto& row : filter_queue_rows(rows, group))
            out << row.toMap().value("state").toString();
        return out.join(',');
    };
    EXPECT_EQ(states(u"active"_qs), u"queued,sending,rendering"_qs);
    EXPECT_EQ(states(u"problems"_qs), u"failed,uncertain"_qs);
    EXPECT_EQ(states(u"accepted"_qs), u"accepted"_qs);
    for (const auto& group : {u"all"_qs, u""_qs, u"Active"_qs})
        EXPECT_EQ(filter_queue_rows(rows, group).size(), rows.size()) << group.toStdString();
}

TEST(QueueCounts, GroupsSaturateAndTheStatusGivesTheLocalTimeOfDay) {
    struct Case {
        printer::durable::DurableSummary summary;
        const char* language;
        std::int64_t now_ms;
        std::uint64_t waiting;
        int active, attention, accepted, total;
        const char16_t* status;
    };
    printer::durable::DurableSummary huge;
    huge.queued = 1ull << 40;
    huge.failed = 3;
    huge.uncertain = 4;
    huge.total = 1ull << 41;
    // What waits for the operator is the ledger's count, not the failed and uncertain jobs.
    printer::durable::DurableSummary one;
    one.cancelled = 1;
    one.total = 1;
    const Case cases[] = {
        {huge, "ru", 86'400'000 + 9 * 3'600'000 + 5 * 60'000 + 7'999, 1ull << 40, 2147483647,
         2147483647, 0, 2147483647, u"2199023255552 задания · обновлено 14:05:07"},
        {one, "ru", -5, 5, 0, 5, 0, 1, u"1 задание · обновлено 05:00:00"},
        {one, "en", 0, 0, 0, 0, 0, 1, u"1 job · updated 05:00:00"},
    };
    // The station's clock is local: five hours east of UTC here, without summer time.
    const QByteArray zone_before = qgetenv("TZ");
    qputenv("TZ", "Asia/Yekaterinburg");
    tzset();
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        QueueLoad load{c.summary, {}};
        load.waiting = c.waiting;
        apply_print_queue(root, load, c.now_ms);
        EXPECT_EQ(root.queue_active_count(), c.active);
        EXPECT_EQ(root.queue_attention_count(), c.attention);
        EXPECT_EQ(root.queue_accepted_count(), c.accepted);
        EXPECT_EQ(root.queue_total_count(), c.total);
        EXPECT_EQ(root.queue_status(), QString::fromUtf16(c.status));
        EXPECT_TRUE(root.durable_jobs().isEmpty());
    }
    zone_before.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone_before);
    tzset();
}

}  // namespace
}  // namespace native_runtime
