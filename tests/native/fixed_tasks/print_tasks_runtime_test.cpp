// The print tasks screen's handlers and results with the real back end: tasks listed by tab,
// opened, printed to completion in pieces and in kilograms, completed and deleted, with the
// counters on screen read from the database.
#include "core/persisted/printer_config.h"
#include "native/native_print/print_state.h"
#include "native/native_runtime/frame/screen_text.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/native/support/road_latch.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace native_runtime::test {
namespace {

class PrintTasksRuntime : public native_test::BackendFixture {
  protected:
    void SetUp() override {
        BackendFixture::SetUp();
        add_task(7, 1, 2, "pcs", 0, "pending");
        add_task(8, 1, 1, "kg", 0, "in_progress");
        add_task(9, 2, 5, "pcs", 5, "completed");
        root.set_current_page(6);
        load();
    }

    void add_task(int job_id, int product, double quantity, const char* unit, double printed,
                  const char* status) {
        exec(
            fmt::format("INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, "
                        "quantity, quantity_unit, printed_qty, status, batch_number, created_at) "
                        "VALUES ({}, {}, 'Товар {}', {}, '{}', {}, '{}', 'T-1', '2026-01-0{}')",
                        job_id, product, product, quantity, unit, printed, status, job_id - 6));
    }

    void load() {
        root.read_server_jobs();
        ASSERT_TRUE(tick_until([&] { return settled(); }));
    }

    // Opens the task of that job id from the shown list.
    void open(int job_id) {
        const auto rows = root.print_task_rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].toMap()["job_id"].toInt() != job_id) continue;
            root.print_jobs_refresh(i);
            ASSERT_TRUE(tick_until([&] { return settled(); }));
            return;
        }
        FAIL() << "task " << job_id << " is not listed";
    }

    // Prints one pack for the open task and waits for the print and for the reload that its
    // "print-jobs-updated" asks for; the status lines shown meanwhile are kept in `statuses`.
    void print(double kg) {
        // Each pack is an item of its own, put on an emptied pan: a press on the same item
        // would ask first.
        reading(0.0);
        reading(kg);
        ASSERT_TRUE(root.task_weight_ok()) << kg;
        statuses.clear();
        root.print_by_job();
        ASSERT_TRUE(root.print_tasks_busy());
        ASSERT_TRUE(tick_until([&] { return settled(); }));
        ASSERT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    }

    // Task 7 (product 1) printed to its end, which shows task 10 of product 2 next.
    void finish_task_before_another_product() {
        exec("DELETE FROM print_jobs WHERE job_id = 8");
        add_task(10, 2, 3, "pcs", 0, "pending");
        load();
        open(7);
        print(0.5);
        print(0.5);
    }

    // No task operation or reload runs.
    bool settled() { return !root.print_tasks_busy() && !runtime.guards.print_jobs.in_flight; }

    QStringList statuses;
    QMetaObject::Connection watch =
        QObject::connect(&root, &weighing::RootState::production_jobs_statusChanged,
                         [this] { statuses << root.production_jobs_status(); });

    json::Json task(int job_id) {
        auto found = rows(fmt::format("SELECT * FROM print_jobs WHERE job_id = {}", job_id));
        return found.empty() ? json::Json() : found[0];
    }
};

TEST_F(PrintTasksRuntime, TabsListTheirTasksAndTheFirstOpenTaskIsChosen) {
    EXPECT_EQ(root.production_jobs_status(), u"Загружено заданий: 2"_qs);
    const auto rows = root.print_task_rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["job_id"].toInt(), 8);  // in progress first
    EXPECT_EQ(rows[0].toMap()["planned_text"].toString(), u"1.000 кг"_qs);
    EXPECT_EQ(root.task_detail_id(), 8);
    // The server sent no article: the card and the detail name the product's.
    EXPECT_EQ(rows[0].toMap()["article"].toString(), u"460001"_qs);
    EXPECT_EQ(root.task_detail_article(), u"460001"_qs);

    root.set_tasks_show_completed(true);
    load();
    ASSERT_EQ(root.print_task_rows().size(), 1);
    EXPECT_EQ(root.task_detail_id(), 9);
    EXPECT_EQ(root.task_detail_status(), u"completed"_qs);
    EXPECT_EQ(root.task_detail_done(), u"5 шт."_qs);
}

// The tasks already listed change language with the window, and so does the open task's
// detail; the tasks are not read again, so one added meanwhile waits for the next read.
TEST_F(PrintTasksRuntime, ALanguageChangeRewritesTheListedTasksWithoutAnotherRead) {
    open(7);
    add_task(11, 1, 4, "pcs", 0, "pending");
    struct Case {
        const char* language;
        const char16_t* kg_planned;
        const char16_t* kg_state;
        const char16_t* open_planned;
        const char16_t* status;
    };
    const Case cases[] = {
        {"en", u"1.000 kg", u"IN PROGRESS", u"2 pcs", u"Tasks loaded: 2"},
        {"de", u"1.000 kg", u"IN ARBEIT", u"2 Stk.", u"Geladene Aufträge: 2"},
        {"ru", u"1.000 кг", u"В РАБОТЕ", u"2 шт.", u"Загружено заданий: 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_TRUE(settled());
        const auto rows = root.print_task_rows();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].toMap()["job_id"].toInt(), 8);
        EXPECT_EQ(rows[0].toMap()["planned_text"].toString(), QString::fromUtf16(c.kg_planned));
        EXPECT_EQ(rows[0].toMap()["status_label"].toString(), QString::fromUtf16(c.kg_state));
        EXPECT_EQ(root.task_detail_id(), 7);
        EXPECT_EQ(root.task_detail_planned(), QString::fromUtf16(c.open_planned));
        EXPECT_EQ(root.production_jobs_status(), QString::fromUtf16(c.status));
    }
    load();
    EXPECT_EQ(root.print_task_rows().size(), 3);
}

TEST_F(PrintTasksRuntime, ACardTappedWhileTheListReloadsWaitsForIt) {
    ASSERT_EQ(root.task_detail_id(), 8);
    ASSERT_EQ(root.print_task_rows()[1].toMap()["job_id"].toInt(), 7);
    root.read_server_jobs();
    ASSERT_TRUE(root.print_tasks_busy());
    root.set_task_detail_open(true);  // as the card does before it asks
    root.print_jobs_refresh(1);
    EXPECT_EQ(root.task_detail_id(), 8);
    EXPECT_FALSE(root.task_detail_open());
    EXPECT_EQ(root.toast_text(), root.wait_operation_text());
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    EXPECT_EQ(root.task_detail_id(), 8);

    open(7);
    EXPECT_EQ(root.task_detail_id(), 7);
}

TEST_F(PrintTasksRuntime, ATaskArrivingWhileTheScreenIsShownIsListed) {
    add_task(11, 2, 4, "pcs", 0, "pending");
    runtime.sender().send(
        RuntimeEventMessage{native_ui::EmittedEvent{"print-jobs-updated", {{"jobId", 11}}}});
    runtime.tick();
    EXPECT_TRUE(root.print_tasks_busy());
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    EXPECT_EQ(root.print_task_rows().size(), 3);

    // On another screen nothing is reloaded.
    root.set_current_page(0);
    runtime.sender().send(RuntimeEventMessage{native_ui::EmittedEvent{"print-jobs-updated", {}}});
    runtime.tick();
    EXPECT_FALSE(root.print_tasks_busy());
}

// A second press on the task's item that has its pack asks before it records another; the
// question's "record another" records it.
TEST_F(PrintTasksRuntime, ASecondPressOnTheSameItemAsksFirst) {
    open(7);
    print(0.5);
    const auto number = rows("SELECT number FROM pack")[0]["number"].get<std::string>();
    root.print_by_job();
    EXPECT_EQ(root.pan_ask_text(),
              root.table_text(u"pan_pack_ask_text",
                              {QString::fromStdString(number), u"0,500"_qs, u"0,500"_qs}) +
                  u"\n"_qs + root.table_text(u"pan_likely_same_text"));
    EXPECT_FALSE(root.print_tasks_busy());
    EXPECT_EQ(count("pack"), 1);
    // "Record another" repeats the task's press.
    root.pan_ask_record();
    ASSERT_TRUE(tick_until([&] { return settled() && count("pack") == 2; }));
    EXPECT_EQ(task(7)["printed_qty"], 2.0);
}

TEST_F(PrintTasksRuntime, APieceTaskPrintsToCompletionAndLeavesTheActiveTab) {
    open(7);
    EXPECT_EQ(root.task_detail_title(), u"Товар 1"_qs);
    EXPECT_EQ(root.task_detail_planned(), u"2 шт."_qs);
    // No date of its own: the label carries the station's.
    EXPECT_EQ(root.task_detail_marking_date(), root.marking_date());
    print(0.5);
    EXPECT_TRUE(statuses.contains(u"Задание #7 · выполнено 1.000 из 2.000"_qs))
        << statuses.join('|').toStdString();
    EXPECT_EQ(root.task_detail_done(), u"1 шт."_qs);
    EXPECT_DOUBLE_EQ(root.task_detail_progress(), 0.5);
    print(0.6);
    EXPECT_EQ(root.toast_text(), u"Последняя этикетка задания напечатана"_qs);
    EXPECT_EQ(task(7)["status"], "completed");
    EXPECT_EQ(task(7)["printed_qty"], 2.0);
    // The finished task leaves the active tab; the other open task is shown instead.
    EXPECT_EQ(root.print_task_rows().size(), 1);
    EXPECT_EQ(root.task_detail_id(), 8);
    EXPECT_EQ(native_print::test::received_labels(printer, 2).size(), 2u);
    // The counters on screen are the database's.
    auto counters = native_ui::load_counters(*runtime.services, 1);
    ASSERT_TRUE(counters);
    EXPECT_EQ(root.box_package_count(), counters->counters.unitsInBox);
    EXPECT_EQ(root.box_package_count(), 2);
}

// The print's own "print-jobs-updated" reads the list again while the print still waits for
// its printer: the screen stays busy until the print's own answer, and a card tapped meanwhile
// waits for it. The printer never reads the label, larger than its window, so the print waits
// until the write gives up.
TEST_F(PrintTasksRuntime, TheScreenStaysBusyUntilTheTasksOwnPrintAnswers) {
    open(7);
    reading(0.5);
    ASSERT_TRUE(root.task_weight_ok());
    printer.never_read();
    const auto accepted = printer.connections().size();
    root.print_by_job();
    ASSERT_TRUE(tick_until([&] { return printer.connections().size() > accepted; }));
    for (int read = 0; read < 2; ++read) {
        runtime.sender().send(
            RuntimeEventMessage{native_ui::EmittedEvent{"print-jobs-updated", {{"jobId", 7}}}});
        runtime.tick();
        ASSERT_TRUE(tick_until([&] { return !runtime.guards.print_jobs.in_flight; }));
        EXPECT_TRUE(root.print_tasks_busy()) << "read " << read;
    }
    root.print_jobs_refresh(0);
    EXPECT_EQ(root.toast_text(), root.wait_operation_text());

    ASSERT_TRUE(tick_until([&] { return settled(); }));
    EXPECT_FALSE(runtime.running_actions.print_task);
    // The print's own answer: the printer never confirmed the label.
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.task_detail_id(), 7);
}

// The task shown after the last label of another is ready at once: its own product's weight
// check and counters, not those of the finished task's product.
TEST_F(PrintTasksRuntime, TheTaskShownAfterAFinishedOneWeighsAgainstItsOwnProduct) {
    finish_task_before_another_product();
    ASSERT_EQ(task(7)["status"], "completed");
    EXPECT_EQ(root.task_detail_id(), 10);
    EXPECT_EQ(root.task_detail_ref(), 2);
    EXPECT_TRUE(root.task_weight_ok());
    auto counters = native_ui::load_counters(*runtime.services, 2);
    ASSERT_TRUE(counters);
    EXPECT_EQ(root.box_package_count(), counters->counters.unitsInBox);
    EXPECT_EQ(root.box_package_count(), 0);

    print(0.5);
    EXPECT_EQ(task(10)["printed_qty"], 1.0);
    EXPECT_EQ(root.box_package_count(), 1);
}

// The print tasks screen shows its task's box. A reload of the weighing screen's workstation
// that lands meanwhile leaves it so; back on the weighing screen its own product's box shows.
TEST_F(PrintTasksRuntime, EachScreenShowsTheBoxOfItsOwnProduct) {
    // The weighing screen works on the first task's product, whose box holds two packs.
    runtime.selected_product_id = 1;
    finish_task_before_another_product();
    ASSERT_EQ(root.task_detail_ref(), 2);
    print(0.5);
    ASSERT_EQ(root.box_package_count(), 1);
    const auto idle = [&] { return !runtime.guards.workstation_load.in_flight; };
    ASSERT_TRUE(tick_until(idle));
    ASSERT_EQ(runtime.selected_product_id, std::optional<std::int64_t>(1));

    runtime.sender().send(RuntimeEventMessage{native_ui::EmittedEvent{"data-updated", {}}});
    runtime.tick();
    ASSERT_FALSE(idle());
    ASSERT_TRUE(tick_until(idle));
    EXPECT_EQ(root.box_package_count(), 1);

    root.show_weighing_screen();
    ASSERT_FALSE(idle());
    ASSERT_TRUE(tick_until(idle));
    EXPECT_EQ(root.box_package_count(), 2);
}

TEST_F(PrintTasksRuntime, AKilogramTaskCountsNetWeightUpToItsQuantity) {
    open(8);
    print(0.6);
    const double first = task(8)["printed_qty"].get<double>();
    EXPECT_GT(first, 0.55);
    EXPECT_LT(first, 0.6);
    EXPECT_EQ(task(8)["status"], "in_progress");
    print(0.6);
    EXPECT_EQ(task(8)["printed_qty"], 1.0);
    EXPECT_EQ(task(8)["status"], "completed");
    EXPECT_TRUE(statuses.contains(u"Задание #8 · выполнено 1.000 из 1.000"_qs))
        << statuses.join('|').toStdString();
}

TEST_F(PrintTasksRuntime, CompletingWaitsForAnEmptyBoxAndDeletingRemovesTheTask) {
    open(7);
    print(0.5);
    root.complete_job();
    EXPECT_EQ(root.alert_text(), QString::fromStdString(fmt::format(
                                     "Перед завершением задания закройте короб {} · 1 упаковок",
                                     root.box_number().toStdString())));
    EXPECT_FALSE(root.print_tasks_busy());
    EXPECT_EQ(task(7)["status"], "in_progress");

    // Task 9's product has no open box.
    root.set_alert_visible(false);
    add_task(10, 2, 3, "pcs", 1, "pending");
    load();
    open(10);
    EXPECT_EQ(root.box_package_count(), 0);
    root.set_task_detail_open(true);
    root.complete_job();
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.toast_text(), u"Задание завершено"_qs);
    EXPECT_EQ(task(10)["status"], "completed");
    EXPECT_FALSE(root.task_detail_open());

    open(8);
    root.delete_job();
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    EXPECT_EQ(root.toast_text(), u"Задание удалено"_qs);
    EXPECT_TRUE(task(8).is_null());
}

TEST_F(PrintTasksRuntime, PrintingNeedsAnOpenTaskAndAnAcceptableWeight) {
    reading(0.005);
    EXPECT_FALSE(root.task_weight_ok());
    root.print_by_job();
    EXPECT_EQ(root.alert_text(), u"Дождитесь стабильного допустимого веса"_qs);
    EXPECT_FALSE(root.print_tasks_busy());
    EXPECT_EQ(count("pack"), 0);
}

// One task's product nested past the JSON reader's limit once kept the whole task list from
// loading; the task now shows without its product and the operator is told.
TEST_F(PrintTasksRuntime, ATaskWhoseProductCannotBeReadStillListsWithAWarning) {
    exec("UPDATE nomenclature SET extra_data = '" + std::string(100000, '[') +
         std::string(100000, ']') + "' WHERE id = 1");
    add_task(10, 2, 3, "pcs", 0, "pending");
    load();
    std::vector<int> listed;
    for (const auto& row : root.print_task_rows()) listed.push_back(row.toMap()["job_id"].toInt());
    EXPECT_NE(std::ranges::find(listed, 10), listed.end());
    // A notice, in the window's language with the line beneath: nothing to answer, nothing held.
    EXPECT_FALSE(root.alert_visible());
    EXPECT_EQ(root.notice_text(), u"Товар не показан: его данные неверны"_qs);
    EXPECT_TRUE(root.notice_detail_text().startsWith(
        u"runtime: product skipped: product #1: extra_data cannot be read"_qs))
        << root.notice_detail_text().toStdString();
}

// A batch as long as the server cares to send is cut on the screen like every server text, but
// the box closed for the task is labelled with the batch whole.
TEST_F(PrintTasksRuntime, ALongBatchShowsCutAndTheTasksBoxLabelCarriesItWhole) {
    std::string batch = "П-";
    while (batch.size() < 900) batch += "2026-01-15/";
    exec("UPDATE print_jobs SET batch_number = '" + batch + "' WHERE job_id = 7");
    auto& persisted = *runtime.services->station->persisted();
    json::Json printers = persisted::load_printer_config(persisted);
    printers["boxPrinter"] = printers["packPrinter"];
    printers["boxPrinter"]["id"] = "box";
    ASSERT_TRUE(persisted::save_printer_config(persisted, printers));
    exec("UPDATE nomenclature SET templates_box_label = 1 WHERE id = 1");
    load();
    open(7);

    const QString shown = root.task_detail_batch();
    EXPECT_EQ(shown, screen_text(batch));
    EXPECT_EQ(shown.size(), static_cast<qsizetype>(kScreenTextChars));
    EXPECT_TRUE(QString::fromStdString(batch).startsWith(shown.chopped(1)));

    print(0.5);
    root.close_box();
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    ASSERT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    const auto label = runtime.print_state->last_print();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->kind, "box");
    EXPECT_EQ(label->data["batch_number"], batch);
}

// A second press of the task's print while the first is on its way (held at its record here)
// starts nothing and says only that the first still runs: one pack, one label.
TEST_F(PrintTasksRuntime, ASecondPressWhileTheTasksPrintRunsPrintsNothing) {
    using native_print::PackRoadStage;
    auto latch = std::make_shared<native_test::RoadLatch>();
    runtime.print_state->pack_road_pause = [latch](PackRoadStage stage) { latch->at(stage); };
    const native_test::OpenAtExit open_at_exit{latch};
    open(7);
    reading(0.5);
    ASSERT_TRUE(root.task_weight_ok());
    latch->arm(PackRoadStage::recording);
    root.print_by_job();
    ASSERT_TRUE(latch->wait_arrival());
    root.print_by_job();
    EXPECT_EQ(root.toast_text(), root.wait_operation_text());
    runtime.tick();
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    latch->open();
    ASSERT_TRUE(tick_until([&] { return settled() && count("pack") == 1; }));
    for (int i = 0; i < 3; ++i) runtime.tick();
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(count("pack"), 1);
    EXPECT_EQ(task(7)["printed_qty"], 1.0);
    EXPECT_EQ(native_print::test::received_labels(printer, 1).size(), 1u);
}

// A task's marking date that is no date (a word, a day the month lacks) leaves the task on the
// station's date: today as the picker starts, or the day the operator picked. Its card and detail
// show the date the label carries, and it prints with it; a task's real date is its own.
TEST_F(PrintTasksRuntime, ATaskWhoseMarkingDateIsNoDatePrintsWithTheStationsDate) {
    struct Case {
        const char* stored;
        const char* shown;       // null: the station's date
        const char* production;  // the pack's production date
    };
    const Case cases[] = {
        {"текущая дата", nullptr, "2026-01-15"},
        {"31.02.2026", nullptr, "2026-01-15"},
        {"2026-03-04", "2026-03-04", "2026-03-04"},
    };
    int job = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        root.set_marking_date(QStringLiteral("15.01.2026"));
        exec("DELETE FROM print_jobs");
        add_task(job, 1, 3, "pcs", 0, "pending");
        exec(fmt::format("UPDATE print_jobs SET marking_date = '{}' WHERE job_id = {}", c.stored,
                         job));
        load();
        open(job);
        const QString station = root.marking_date();
        const QString shown = c.shown ? QString::fromUtf8(c.shown) : station;
        EXPECT_EQ(root.task_detail_marking_date(), shown);
        EXPECT_EQ(root.print_task_rows()[0].toMap()["marking_date"].toString(), shown);
        const auto packs = count("pack");
        print(0.5);
        ASSERT_EQ(count("pack"), packs + 1);
        EXPECT_EQ(
            rows("SELECT production_date FROM pack ORDER BY id DESC LIMIT 1")[0]["production_date"],
            c.production);
        EXPECT_EQ(task(job)["printed_qty"], 1.0);

        // The date picker's choice is the date of the next label of a task without its own.
        root.set_marking_date(QStringLiteral("20.01.2026"));
        EXPECT_EQ(root.task_detail_marking_date(), c.shown ? shown : u"20.01.2026"_qs);
        print(0.6);
        EXPECT_EQ(
            rows("SELECT production_date FROM pack ORDER BY id DESC LIMIT 1")[0]["production_date"],
            c.shown ? c.production : "2026-01-20");
        ++job;
    }
}

}  // namespace
}  // namespace native_runtime::test
