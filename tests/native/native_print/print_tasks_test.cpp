// Printing against print tasks and the control weight of fixed-weight packs.
#include "native/native_print/pack/print_tasks.h"
#include "native/native_print/pack/fixed_batch.h"
#include "tests/native/native_print/print_fixture.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <string>

namespace native_print::test {
namespace {

class PrintTasks : public PrintFixture {
  protected:
    // Inserts the row directly, so a test can start a task at any progress. The unit decides what
    // a print adds to printed_qty: one for "pcs", the net weight for "kg". The batch is fixed at
    // T-1, which the pack printed for the task should then carry.
    void add_task(int job_id, int product, double quantity, const char* unit, double printed,
                  const char* status = "pending") {
        exec(
            fmt::format("INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, "
                        "quantity, quantity_unit, printed_qty, status, batch_number) VALUES "
                        "({}, {}, 'p', {}, '{}', {}, '{}', 'T-1')",
                        job_id, product, quantity, unit, printed, status));
    }
};

TEST_F(PrintTasks, PieceTaskCountsToItsQuantityThenRefuses) {
    // Starts one short of the quantity: the first press takes 9 to 10 and completes the task, so
    // the second must be refused.
    add_task(7, 1, 10, "pcs", 9);
    auto printed = print_by_job(services_, 7, 0.5, pan::Asked::press);
    ASSERT_TRUE(printed) << printed.error().text;
    EXPECT_EQ(printed->printed_qty, 10);
    const auto tasks = rows("SELECT status, printed_qty FROM print_jobs WHERE job_id = 7");
    EXPECT_EQ(tasks[0]["status"], "completed");
    auto again = print_by_job(services_, 7, 0.5, pan::Asked::press);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "задание #7 уже завершено");
    // Two presses but one pack, so the refused one recorded nothing.
    EXPECT_EQ(rows("SELECT id FROM pack").size(), 1u);
    EXPECT_EQ(rows("SELECT batch FROM pack")[0]["batch"], "T-1");
}

TEST_F(PrintTasks, KilogramTaskAddsNetWeightAndRefusesAPackThatCountsNothing) {
    add_task(8, 1, 5.0, "kg", 4.8);
    auto printed = print_by_job(services_, 8, 0.4, pan::Asked::press);
    ASSERT_TRUE(printed) << printed.error().text;
    // The 0.4 kg passed in is gross, while the task grows by 0.2 kg net: 4.8 + 0.2 = 5.0. The sum
    // is floating point, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(printed->printed_qty, 5.0);

    // A tray heavier than the pack: nothing may be printed or recorded for it.
    add_task(9, 2, 5.0, "kg", 0);
    // Container weights are in grams: 600 g against 0.5 kg gross would leave -0.1 kg, which is
    // refused with the zero net weight message.
    exec("UPDATE container SET weight = 600 WHERE id = 1");
    // The first print of this test already left a pack, so the check compares counts instead of
    // expecting an empty table.
    const auto packs_before = rows("SELECT id FROM pack").size();
    auto zero = print_by_job(services_, 9, 0.5, pan::Asked::press);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().text, "чистый вес упаковки равен нулю");
    EXPECT_EQ(rows("SELECT id FROM pack").size(), packs_before);
    EXPECT_EQ(rows("SELECT printed_qty FROM print_jobs WHERE job_id = 9")[0]["printed_qty"], 0.0);
}

TEST_F(PrintTasks, RefusalsBeforePrinting) {
    add_task(1, 1, 3, "pcs", 0);
    struct Case {
        std::int64_t job;
        double kg;
        const char* error;
    };
    // Job 99 was not added, while job 1 exists, so its rows get as far as the weight check. The
    // limit itself, 0.010 kg, is refused. NaN needs its own row because every ordered comparison
    // with it is false, so a plain "too small" test would let it through.
    const Case cases[] = {
        {99, 0.5, "задание #99 не найдено"},
        {1, 0.01, "контрольный вес должен быть больше 0.010 кг"},
        {1, std::nan(""), "контрольный вес должен быть больше 0.010 кг"},
    };
    for (const auto& c : cases) {
        auto r = print_by_job(services_, c.job, c.kg, pan::Asked::press);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, c.error);
    }
    EXPECT_TRUE(rows("SELECT id FROM pack").empty());
}

// The list shows a task's article; one the server left out is its product's article.
TEST_F(PrintTasks, ATaskWithoutArticleShowsItsProducts) {
    // Tasks 1 and 2 share a product, so one article has to reach both of them.
    add_task(1, 2, 3, "pcs", 0);
    add_task(2, 2, 3, "pcs", 0);
    add_task(3, 1, 3, "pcs", 0);
    exec("UPDATE print_jobs SET nomenclature_article = 'SRV-3' WHERE job_id = 3");
    add_task(4, 99, 3, "pcs", 0);  // no such product
    auto jobs = job_list_query(*services_.station->database(), std::nullopt);
    ASSERT_TRUE(jobs) << jobs.error().text;
    // Fills the queried list in place. Task 3 keeps the article it came with, and task 4 stays
    // empty because no product 99 supplies one.
    fill_product_articles(*services_.station->database(), *jobs);
    std::map<std::int64_t, std::string> shown;
    for (const auto& job : *jobs) shown[job.job_id] = job.nomenclature_article;
    EXPECT_EQ(shown, (std::map<std::int64_t, std::string>{
                         {1, "460002"}, {2, "460002"}, {3, "SRV-3"}, {4, ""}}));
}

TEST(ControlWeight, LimitsInclusiveAndUnboundedAbove) {
    struct Case {
        double min, max, kg;
        const char* error;  // "" passes
    };
    // Limits are in grams and the weight in kilograms, so 0.480 is compared as 480. A maximum of 0
    // means no upper limit: 9 kg passes with {-5, 0}, and the message for {100, 0} shows ∞. The
    // last row shows that the general minimum of 0.010 kg still applies when neither limit is set.
    const Case cases[] = {
        {490, 510, 0.500, ""},
        {490, 510, 0.490, ""},
        {490, 510, 0.510, ""},
        {490, 510, 0.480, "контрольный вес 480 г вне диапазона 490–510 г"},
        {-5, 0, 9.0, ""},
        {100, 0, 0.05, "контрольный вес 50 г вне диапазона 100–∞ г"},
        {0, 0, 0.010, "контрольный вес должен быть больше 0.010 кг"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kg);
        auto s = control_weight_check(c.min, c.max, c.kg);
        // A pass is turned into an empty string, so one comparison covers both outcomes.
        EXPECT_EQ(s ? std::string() : s.error().text, c.error);
    }
}

TEST_F(PrintTasks, FixedWeightPackIsRecordedAtItsFixedWeight) {
    exec("UPDATE nomenclature SET min_weight_grams = 990, max_weight_grams = 1010 WHERE id = 3");
    // 0.95 kg is 950 g, below the 990 g minimum set above.
    auto outside = fixed_weight_print(services_, 3, 0.95, "", "15.01.2026", pan::Asked::press);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().text, "контрольный вес 950 г вне диапазона 990–1010 г");
    auto printed = fixed_weight_print(services_, 3, 1.004, "", "15.01.2026", pan::Asked::press);
    ASSERT_TRUE(printed) << printed.error().text;
    // The reading of 1.004 kg lies within 990–1010 g and serves only as a check; the pack is
    // stored at 1.0 kg.
    EXPECT_EQ(rows("SELECT weight_brutto FROM pack")[0]["weight_brutto"], 1.0);
}

}  // namespace
}  // namespace native_print::test
