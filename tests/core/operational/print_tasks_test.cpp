/*
 * Drives the print job operations (list, progress, complete, delete) against a fresh database per
 * test. Rows are seeded with plain SQL through the fixture, the operation runs on db(), and the
 * stored state is then mostly read back with SQL, so an answer that disagrees with the table is
 * caught. Error texts are compared whole, so rewording one breaks its test.
 */
#include "core/operational/print_tasks.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

namespace {

using records_test::RecordsTest;

class PrintTasks : public RecordsTest {
  protected:
    // The strings are spliced into the SQL unescaped, so a quote in an argument would break the
    // statement. printed_qty and completed_at are left to the table's defaults.
    void task(int job_id, const char* status, const char* created, double quantity = 10,
              int product = 7) {
        sql("INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity, "
            "status, created_at) VALUES (" +
            std::to_string(job_id) + ", " + std::to_string(product) + ", 'Cheese', " +
            std::to_string(quantity) + ", '" + status + "', '" + created + "')");
    }
    // A failed listing is reported here and yields an empty vector. An id that can't be read
    // becomes -1, which no test expects.
    std::vector<std::int64_t> job_ids(const std::optional<std::string>& filter) {
        auto rows = operational::list_print_jobs(db(), filter);
        EXPECT_TRUE(rows) << rows.error().text;
        std::vector<std::int64_t> ids;
        if (rows) {
            for (const auto& r : *rows) ids.push_back(r.integer("job_id").value_or(-1));
        }
        return ids;
    }
};

TEST_F(PrintTasks, ListOrdersByStatusThenNewestFirst) {
    task(1, "pending", "2025-01-01 08:00:00");
    task(2, "completed", "2025-01-03 08:00:00");
    task(3, "in_progress", "2025-01-01 08:00:00");
    task(4, "pending", "2025-01-02 08:00:00");
    task(5, "paused", "2025-01-01 08:00:00");
    // Status outranks date: paused, in_progress, pending, completed. Job 2 is the newest of the
    // five and still comes last; dates decide only between pending jobs 4 and 1.
    EXPECT_EQ(job_ids(std::nullopt), (std::vector<std::int64_t>{5, 3, 4, 1, 2}));
    // A blank filter means no filter, and surrounding spaces are trimmed. An unknown status gives
    // an empty list, not an error.
    EXPECT_EQ(job_ids("   "), (std::vector<std::int64_t>{5, 3, 4, 1, 2}));
    EXPECT_EQ(job_ids("  pending  "), (std::vector<std::int64_t>{4, 1}));
    EXPECT_EQ(job_ids("unknown"), (std::vector<std::int64_t>{}));
}

TEST_F(PrintTasks, ProgressMovesBetweenInProgressAndCompleted) {
    task(42, "pending", "2025-01-01 08:00:00", 10);
    struct Case {
        double printed;
        const char* status;
    };
    // The steps run in order on the same job of quantity 10: 10 reaches it, 12 exceeds it without
    // being capped, and 3 reopens the completed job.
    const Case cases[] = {
        {4, "in_progress"}, {10, "completed"}, {12, "completed"}, {3, "in_progress"}};
    for (const Case& c : cases) {
        auto r = operational::update_print_job_progress(db(), 42, c.printed);
        ASSERT_TRUE(r) << r.error().text;
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->printed_qty, c.printed);
        EXPECT_EQ(r->quantity, 10.0);
        EXPECT_EQ(text("SELECT status FROM print_jobs WHERE job_id = 42"), c.status);
    }
    // completed_at stays from the last completion when the task goes back in progress.
    EXPECT_EQ(scalar("SELECT completed_at IS NOT NULL FROM print_jobs WHERE job_id = 42"), 1);

    struct Bad {
        std::int64_t job;
        double printed;
        const char* error;
    };
    // The second row breaks both rules and expects the job id message, which fixes the order of
    // the checks.
    const Bad bad[] = {{0, 1, "jobId must be a positive integer"},
                       {0, -1, "jobId must be a positive integer"},
                       {42, -1, "printedQty must be a finite non-negative number"},
                       {99, 1, "Print job #99 not found"}};
    for (const Bad& b : bad) {
        auto r = operational::update_print_job_progress(db(), b.job, b.printed);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, b.error);
    }
}

TEST_F(PrintTasks, CompleteDiscardsEmptyOpenBoxesOfTheProduct) {
    task(1, "in_progress", "2025-01-01 08:00:00");
    // Both boxes are open and empty; they differ only in product, and the job is for product 7.
    sql("INSERT INTO pallet (id, number) VALUES (1, 'P1');"
        "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES "
        "(10, 1, 'B10', 'Open', 7), (11, 1, 'B11', 'Open', 8)");
    auto r = operational::complete_print_job(db(), 1);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->discarded_empty_boxes, 1);
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 10"), "Deleted");
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 11"), "Open");  // another product
    EXPECT_EQ(text("SELECT status FROM print_jobs WHERE job_id = 1"), "completed");

    auto missing = operational::complete_print_job(db(), 42);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Print job #42 not found");
}

TEST_F(PrintTasks, CompleteRefusesWhileAFilledBoxIsOpenAndChangesNothing) {
    task(1, "in_progress", "2025-01-01 08:00:00");
    // Box 9 is empty and could be discarded, but box 10 holds two packs and blocks completion. Its
    // number is stored as ' 7 ' and appears trimmed in the message.
    sql("INSERT INTO pallet (id, number) VALUES (1, 'P1');"
        "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES "
        "(9, 1, 'B9', 'Open', 7), (10, 1, ' 7 ', 'Open', 7);"
        "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, status) "
        "VALUES ('a', 10, 7, 1, 1, 'Printed'), ('b', 10, 7, 1, 1, 'Printed')");
    auto r = operational::complete_print_job(db(), 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "перед завершением задания закройте открытый короб 7");
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 9"), "Open");  // rolled back
    EXPECT_EQ(text("SELECT status FROM print_jobs WHERE job_id = 1"), "in_progress");
}

TEST_F(PrintTasks, DeleteAnswersSuccessAlsoForUnknownIds) {
    task(1, "pending", "2025-01-01 08:00:00");
    EXPECT_TRUE(operational::delete_print_job(db(), 1));
    // The row is already gone here, so repeating a delete is harmless.
    EXPECT_TRUE(operational::delete_print_job(db(), 1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM print_jobs"), 0);
    EXPECT_EQ(operational::delete_print_job(db(), 0).error().text,
              "jobId must be a positive integer");
}

}  // namespace
