// The fixed-weight and print task models on a real root state: texts, rows, choices and the
// two weight verdicts.
#include "native/native_runtime/fixed_tasks/task_models.h"
#include "native/native_runtime/fixed_tasks/batch_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace native_runtime {
namespace {

using native_print::NativePrintJob;
using native_ui::NativeProduct;

// Checks the functions that turn print jobs, products and scale readings into what the two task
// screens show, by calling them on a real RootState and reading its properties back. Two builders
// make a job and a fixed-weight product, and a test then changes just the fields its case depends
// on. Texts, progress and weight verdicts are checked from tables. The list models run several
// times on one root and one FixedTasksCells, so what a pass leaves there is the next pass's
// starting point and the order of steps in those tests matters.
NativePrintJob job(std::int64_t id, const char* status, double planned = 10, double printed = 0,
                   const char* unit = "pcs") {
    NativePrintJob j;
    j.job_id = id;
    j.id = id;
    // Task N's product is 100 + N; an id too large to add to (the largest one) is its own.
    constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
    // The bound is tested by subtracting from kLargest, since adding first would overflow a signed
    // integer, which is undefined: id 4 gives 104, the largest id skips the addition.
    j.nomenclature_id = id <= kLargest - 100 ? 100 + id : id;
    j.nomenclature_name = "Товар " + std::to_string(id);
    j.status = status;
    j.quantity = planned;
    j.printed_qty = printed;
    j.quantity_unit = unit;
    return j;
}

// Bounds are stored as given, so a case can pass 0 or a negative number for a side without a
// limit. Article, container weight and box count stay at their defaults until a test sets them.
NativeProduct fixed(std::int64_t id, double grams, double min, double max) {
    NativeProduct p;
    p.id = id;
    p.name = "Фикс " + std::to_string(id);
    p.is_fixed_weight = true;
    p.fixed_weight_grams = grams;
    p.min_weight_grams = min;
    p.max_weight_grams = max;
    return p;
}

TEST(TaskModels, QuantityTextsAndProgress) {
    struct Case {
        const char* language;
        double quantity;
        const char* unit;
        const char* text;
    };
    // Pieces are cut down, not rounded: 7.9 gives 7 and 2.9 gives 2. Kilograms keep three
    // decimals, zero included. The unit is matched by case, so "KG" is counted as pieces.
    const Case cases[] = {
        {"ru", 12.5, "kg", "12.500 кг"}, {"ru", 2.9, "kg", "2.900 кг"},
        {"ru", 0, "kg", "0.000 кг"},     {"ru", 7.9, "pcs", "7 шт."},
        {"ru", 2.9, "pcs", "2 шт."},     {"ru", 2.9, "KG", "2 шт."},
        {"en", 12.5, "kg", "12.500 kg"}, {"en", 7.9, "pcs", "7 pcs"},
        {"de", 7.9, "pcs", "7 Stk."},    {"de", 0.5, "kg", "0.500 kg"},
        {"uk", 3, "pcs", "3 шт."},       {"uk", 1.25, "kg", "1.250 кг"},
    };
    weighing::RootState root;
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(quantity_text(root, c.quantity, c.unit), QString::fromUtf8(c.text))
            << c.language << " " << c.quantity << " " << c.unit;
    }
    // A plan of zero gives 0 instead of a division by zero, and printing past the plan stops at 1:
    // 12.5 of 10 is not 1.25.
    EXPECT_EQ(task_progress(5, 0), 0);
    EXPECT_EQ(task_progress(12.5, 10), 1);
    EXPECT_DOUBLE_EQ(task_progress(4, 10), 0.4);
}

TEST(TaskModels, WeightTextsReadACommaAndCountGarbageAsZero) {
    // The whole text has to be a number: "1.2kg" gives 0 rather than 1.2, and even a leading space
    // makes the reading 0.
    const std::pair<const char*, double> cases[] = {{"1,234", 1.234}, {"0.500", 0.5}, {"+0.2", 0.2},
                                                    {"", 0},          {"abc", 0},     {"1.2kg", 0},
                                                    {" 1.0", 0}};
    for (auto [text, kg] : cases)
        EXPECT_DOUBLE_EQ(weight_from_text(QString::fromUtf8(text)), kg) << text;
}

TEST(TaskModels, WeightVerdicts) {
    const NativeProduct window = fixed(1, 500, 480, 520);
    // Neither -5 nor 0 is a bound here, so 9 kg fits. A tiny load is still refused: 0.01 kg fails
    // both verdicts below, though no minimum is set.
    NativeProduct unbounded = fixed(2, 500, -5, 0);
    NativeProduct weighed = fixed(3, 0, 50, 100);
    // Without this flag the fixed-weight verdict is false at both weights tried below, while the
    // task verdict still applies the 50–100 g window: 80 g fits and 300 g does not.
    weighed.is_fixed_weight = false;
    // Copied after the flag is cleared, so it is not a fixed-weight product either. It also keeps
    // id 3, so the trace of its 0.3 kg case reads the same as that of the windowed product.
    NativeProduct unlimited = weighed;
    unlimited.min_weight_grams = 0;
    unlimited.max_weight_grams = 0;
    // A 20 g tray: the task checks the net weight, the fixed-weight screen the reading.
    NativeProduct trayed = fixed(4, 500, 480, 520);
    trayed.portion_weight = 20;
    struct Case {
        const NativeProduct* product;
        double kg;
        bool stable, fixed_ok, task_ok;
    };
    // Both ends of the window belong to it, and the reading is not rounded to whole grams first:
    // 520.4 g fails. An unstable 500 g fails as well. With the 20 g tray, a reading of 530 g is
    // 510 g net, so the task passes and the fixed-weight screen does not; 490 g is 470 g net, and
    // the verdicts swap.
    const Case cases[] = {
        {&window, 0.480, true, true, true},
        {&window, 0.520, true, true, true},
        {&window, 0.5204, true, false, false},
        {&window, 0.479, true, false, false},
        {&window, 0.500, false, false, false},
        {&unbounded, 9.0, true, true, true},
        {&unbounded, 0.01, true, false, false},
        {&weighed, 0.3, true, false, false},
        {&weighed, 0.08, true, false, true},
        {&unlimited, 0.3, true, false, true},
        {&trayed, 0.530, true, false, true},
        {&trayed, 0.490, true, true, false},
        {&window, std::numeric_limits<double>::infinity(), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product->id << " " << c.kg << " " << c.stable);
        EXPECT_EQ(fixed_weight_fits(*c.product, c.kg, c.stable), c.fixed_ok);
        EXPECT_EQ(task_weight_fits(*c.product, c.kg, c.stable), c.task_ok);
    }
    // A task whose product record is absent cannot pass, even with a stable half kilogram.
    EXPECT_FALSE(task_weight_fits(std::nullopt, 0.5, true));
}

TEST(TaskModels, RowsCarryTheScreensTexts) {
    // More is printed than planned, so the remainder would be -2.5 kg and the progress 1.25; the
    // row has to hold them at 0.000 and 1.
    auto kg_job = job(4, "in_progress", 10, 12.5, "kg");
    kg_job.nomenclature_article = "A-7";
    weighing::RootState root;
    // This row is a snapshot: the marking date set further down shows only in a row built after
    // it.
    const QVariantMap row = print_task_row(root, kg_job);
    EXPECT_EQ(row["planned_text"].toString(), u"10.000 кг"_qs);
    EXPECT_EQ(row["printed_text"].toString(), u"12.500 кг"_qs);
    EXPECT_EQ(row["remaining_text"].toString(), u"0.000 кг"_qs);
    EXPECT_EQ(row["progress"].toDouble(), 1.0);
    EXPECT_EQ(row["status_label"].toString(), u"В РАБОТЕ"_qs);
    // No date of its own: the card shows the station's, which its label carries.
    root.set_marking_date(u"05.03.2026"_qs);
    EXPECT_EQ(print_task_row(root, kg_job)["marking_date"].toString(), u"05.03.2026"_qs);
    // Printing 12.5 of 10 kg does not complete the task while its status is still in_progress.
    EXPECT_FALSE(row["completed"].toBool());
    // A status outside the known ones gets the waiting label instead of an empty one.
    EXPECT_EQ(print_task_row(root, job(5, "odd"))["status_label"].toString(), u"ОЖИДАЕТ"_qs);

    auto product = fixed(7, 500, 495, 510);
    product.article = "A-7";
    EXPECT_EQ(fixed_product_row(root, product)["detail"].toString(),
              u"арт. A-7 · фикс. 0.500 кг · допуск 495–510 г"_qs);
    // No bound is no figure: an operator reads words, not "0–∞".
    EXPECT_EQ(fixed_product_row(root, fixed(8, 1000, -1, 0))["detail"].toString(),
              u"без артикула · фикс. 1.000 кг · допуск любой вес"_qs);
    EXPECT_EQ(fixed_product_row(root, fixed(8, 1000, 980, 0))["detail"].toString(),
              u"без артикула · фикс. 1.000 кг · допуск от 980 г"_qs);
    root.set_language(u"en"_qs);
    EXPECT_EQ(fixed_product_row(root, fixed(8, 1000, 0, 0))["detail"].toString(),
              u"no article · fixed 1.000 kg · tolerance any weight"_qs);
    root.set_language(u"ru"_qs);
    auto huge = job(std::numeric_limits<std::int64_t>::max(), "pending");
    // The row's id must read back as the largest int; plain narrowing of this 64-bit id would give
    // -1.
    EXPECT_EQ(print_task_row(root, huge)["job_id"].toInt(), std::numeric_limits<int>::max());
}

TEST(TaskModels, TaskListFollowsTheTabAndFallsBackToItsFirstTask) {
    weighing::RootState root;
    FixedTasksCells cells;
    native_print::PrintTasksView view;
    view.jobs = {job(1, "completed", 5, 5), job(2, "pending"), job(3, "in_progress")};
    // The view keeps this choice through all three passes, so the changes below come from the tab
    // and the job list.
    view.selected_job_id = 1;
    view.product = fixed(101, 500, 0, 0);  // task 1's product
    view.counters.counters.lastPackNumber = "0";
    view.counters.counters.currentBoxNumber = "0";

    print_jobs_model(root, cells, view);  // the active tab does not hold task 1
    EXPECT_EQ(root.print_task_rows().size(), 2);
    EXPECT_EQ(cells.open_task_id, 2);
    EXPECT_EQ(root.task_detail_id(), 2);
    EXPECT_FALSE(cells.task_product_record) << "a product of another task is dropped";
    EXPECT_FALSE(root.task_detail_fixed_weight());
    EXPECT_EQ(root.task_detail_fixed_weight_text(), u"0.000"_qs);
    EXPECT_EQ(root.production_jobs_status(), u"Загружено заданий: 2"_qs);
    // A pack counter of "0" is shown as a dash, while the same "0" for the box stays a digit.
    EXPECT_EQ(root.package_number(), u"—"_qs);
    EXPECT_EQ(root.box_number(), u"0"_qs);

    // Only the tab changes and the same view goes in again. Task 1 is now listed and its product
    // is 101, so the record dropped in the first pass is kept this time.
    root.set_tasks_show_completed(true);
    print_jobs_model(root, cells, view);
    EXPECT_EQ(cells.open_task_id, 1);
    ASSERT_TRUE(cells.task_product_record);
    EXPECT_TRUE(root.task_detail_fixed_weight());
    EXPECT_EQ(root.task_detail_fixed_weight_text(), u"0.500"_qs);
    EXPECT_EQ(root.task_detail_status(), u"completed"_qs);

    view.jobs = {job(2, "pending")};
    print_jobs_model(root, cells, view);  // the completed tab is empty now
    EXPECT_TRUE(root.print_task_rows().isEmpty());
    EXPECT_FALSE(cells.open_task_id);
    EXPECT_EQ(root.task_detail_title(), u"Выберите задание"_qs);
    EXPECT_EQ(root.task_detail_planned(), u"0"_qs);
    // No task is open, so this is the value of an empty card and not the status of job 2, which
    // merely happens to match.
    EXPECT_EQ(root.task_detail_status(), u"pending"_qs);
    EXPECT_EQ(root.production_jobs_status(), u"Загружено заданий: 0"_qs);
}

TEST(TaskModels, FixedListChoosesItsProductAndAnEmptyListKeepsTheProductFacts) {
    weighing::RootState root;
    FixedTasksCells cells;
    native_ui::FixedWeightProducts result;
    auto product = fixed(7, 500, 495, 510);
    product.exp_date = 12;
    product.portion_weight = 15;
    product.close_box_counter = 6;
    // The chosen product stands second, so a model that simply took the first row would show 6 and
    // fail.
    result.products = {fixed(6, 250, 0, 0), product};
    result.selected_id = 7;
    root.set_weight_text(u"0,505"_qs);
    root.set_weight_stable(true);

    fixed_weight_products_model(root, cells, result);
    EXPECT_EQ(root.fixed_product_rows().size(), 2);
    EXPECT_EQ(root.fixed_product_id(), 7);
    // The label states the net: 500 g less the 15 g container.
    EXPECT_EQ(root.fixed_label_weight(), u"0.485"_qs);
    EXPECT_EQ(root.fixed_min_weight(), u"495"_qs);
    EXPECT_EQ(root.fixed_max_weight(), u"510"_qs);
    EXPECT_EQ(root.product_shelf_life_days(), 12);
    EXPECT_DOUBLE_EQ(root.product_tare_kg(), 0.015);
    EXPECT_EQ(root.box_capacity(), 6);
    // The reading itself is judged: 505 g lies within 495–510, while the net of 490 g would fall
    // below the minimum.
    EXPECT_TRUE(root.fixed_weight_ok());
    // In tolerance beside a printer that is not ready, the status says the label will not
    // print; beside a ready one, the label weight the item passes with: it lies there already.
    EXPECT_FALSE(root.printer_ready());
    EXPECT_EQ(root.fixed_status(), root.fixed_printer_not_ready_text());
    root.set_printer_ready(true);
    fixed_weight_products_model(root, cells, result);
    EXPECT_EQ(root.fixed_status(), u"Контроль пройден — на этикетке будет вес нетто 0.485 кг"_qs);
    root.set_weight_text(u"0,000"_qs);
    fixed_weight_products_model(root, cells, result);
    EXPECT_EQ(root.fixed_status(), u"Товар готов · установите упаковку на весы"_qs);

    // selected_id still names 7, but there is no such row. The name, limits and verdict fall back
    // to those of an empty list, while the shelf life and box capacity of product 7 stay.
    result.products.clear();
    fixed_weight_products_model(root, cells, result);
    EXPECT_EQ(root.fixed_product_name(), u"Нет товаров фиксированного веса"_qs);
    EXPECT_EQ(root.fixed_status(), u"Товары фиксированного веса не найдены"_qs);
    EXPECT_EQ(root.fixed_max_weight(), u"∞"_qs);
    EXPECT_FALSE(root.fixed_weight_ok());
    EXPECT_EQ(root.product_shelf_life_days(), 12);
    EXPECT_EQ(root.box_capacity(), 6);
}

// An empty scale is neither within nor out of tolerance, for a product of any weight as for one
// with a window: only a stable load on the scale is judged out of it.
TEST(TaskModels, AnEmptyScaleIsNeitherWithinNorOutOfTolerance) {
    struct Case {
        double min, max;
        const char16_t* weight;
        bool stable, ok, out;
    };
    // The two flags are never both true here, yet both can be false. A stable 5 g still counts as
    // an empty scale, and 480 g is out of the 495–510 window only once it is stable.
    const Case cases[] = {
        {0, 0, u"0.000", true, false, false},      {0, 0, u"0.005", true, false, false},
        {0, 0, u"0.250", true, true, false},       {0, 0, u"0.250", false, false, false},
        {495, 510, u"0.000", true, false, false},  {495, 510, u"0.480", true, false, true},
        {495, 510, u"0.480", false, false, false}, {495, 510, u"0.500", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.weight).toStdString() + (c.stable ? " stable" : "") +
                     " window " + std::to_string(c.min) + "-" + std::to_string(c.max));
        // A fresh root and fresh cells for each case keep one case's verdict from passing for the
        // next one's.
        weighing::RootState root;
        FixedTasksCells cells;
        native_ui::FixedWeightProducts result;
        result.products = {fixed(6, 250, c.min, c.max)};
        result.selected_id = 6;
        root.set_weight_text(QString::fromUtf16(c.weight));
        root.set_weight_stable(c.stable);
        fixed_weight_products_model(root, cells, result);
        EXPECT_EQ(root.fixed_weight_ok(), c.ok);
        EXPECT_EQ(root.fixed_weight_out(), c.out);
        // The same verdict from a reading on the screen already shown.
        root.set_fixed_weight_ok(!c.ok);
        // Both flags are first turned to the wrong value, so a refresh that left either untouched
        // would fail. It gets no product list and relies on the cells the model filled before.
        root.set_fixed_weight_out(!c.out);
        refresh_weight_limits(root, cells);
        EXPECT_EQ(root.fixed_weight_ok(), c.ok);
        EXPECT_EQ(root.fixed_weight_out(), c.out);
    }
}

// The fixed-weight screen's status lines are the station's words: in the window's language and
// following a change of it; a failure's cause stays as it came.
TEST(FixedWeightStatus, LinesFollowTheLanguageAndKeepTheirCause) {
    weighing::RootState root;
    FixedTasksCells cells;
    native_ui::FixedWeightProducts none;
    // The model runs once, before any language is set; the loop below changes only the language,
    // so the status and name must follow it without another pass.
    fixed_weight_products_model(root, cells, none);

    native_print::FixedBatchOutcome failed;
    // Three different numbers, so a line that swapped accepted, requested and recorded would show
    // it: 2 of 5 accepted, 3 recorded.
    failed.requested = 5;
    failed.completed = 2;
    failed.committed = 3;
    // The message appears unchanged in all four languages, and the stage name in none of the
    // lines.
    failed.failure = native_print::BatchFailure{"transport", "tcp 127.0.0.1:9100: refused", {}};
    native_print::FixedBatchOutcome stopped;
    stopped.requested = 10;
    stopped.completed = stopped.committed = 3;
    // Cancelled with no failure set: the line is the plain stopped one and ends without a cause.
    stopped.cancelled = true;

    struct Case {
        const char* language;
        const char16_t* status;
        const char16_t* product;
        const char16_t* failed;
        const char16_t* stopped;
    };
    const Case cases[] = {
        {"ru", u"Товары фиксированного веса не найдены", u"Нет товаров фиксированного веса",
         u"Тираж остановлен с ошибкой · принято 2 из 5 · учтено 3 · tcp 127.0.0.1:9100: refused",
         u"Тираж остановлен · принято 3 из 10 · учтено 3"},
        {"en", u"No fixed-weight products found", u"No fixed-weight products",
         u"Run stopped by an error · 2 of 5 accepted · 3 recorded · tcp 127.0.0.1:9100: refused",
         u"Run stopped · 3 of 10 accepted · 3 recorded"},
        {"de", u"Keine Festgewichtsprodukte gefunden", u"Keine Festgewichtsprodukte",
         u"Auflage mit Fehler angehalten · 2 von 5 angenommen · 3 erfasst · tcp 127.0.0.1:9100: "
         u"refused",
         u"Auflage angehalten · 3 von 10 angenommen · 3 erfasst"},
        {"uk", u"Товари фіксованої ваги не знайдено", u"Немає товарів фіксованої ваги",
         u"Тираж зупинено з помилкою · прийнято 2 з 5 · враховано 3 · tcp 127.0.0.1:9100: refused",
         u"Тираж зупинено · прийнято 3 з 10 · враховано 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(root.fixed_status(), QString::fromUtf16(c.status));
        EXPECT_EQ(root.fixed_product_name(), QString::fromUtf16(c.product));
        for (const auto& [outcome, text] : {std::pair{&failed, c.failed}, {&stopped, c.stopped}}) {
            // The line carries a text name and its arguments, not finished words, so one outcome
            // can be told in whatever language the root has when table_text is called.
            const TableLine line = fixed_batch_result_line(*outcome);
            EXPECT_EQ(root.table_text(line.name, line.args), QString::fromUtf16(text));
        }
    }
}

}  // namespace
}  // namespace native_runtime
