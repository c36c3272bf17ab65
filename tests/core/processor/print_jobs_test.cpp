#include "core/processor/print_jobs.h"
#include "tests/core/processor/processor_fixture.h"

namespace {

using json::Json;

class PrintJobIntake : public fixture::StationDir {};

TEST_F(PrintJobIntake, StoresMinimalJobWithTextIdentifiersAndDefaults) {
    auto job = processor::import_print_job(dir_.path(), Json{{"type", "PRINT_JOB"},
                                                             {"job_id", " 42 "},
                                                             {"nomenclature_id", 7},
                                                             {"quantity", "2.5"}});
    ASSERT_TRUE(job) << job.error().text;
    EXPECT_EQ(job->job_id, 42);
    EXPECT_EQ(job->quantity, 2.5);
    EXPECT_EQ(job->quantity_unit, "pcs");
    EXPECT_EQ(job->nomenclature_name, "");
    EXPECT_FALSE(job->marking_date);
    auto stored = rows(
        "SELECT job_id, nomenclature_id, nomenclature_name, nomenclature_article, "
        "quantity, quantity_unit, batch_number, marking_date, printed_qty, status "
        "FROM print_jobs");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].dump(),
              R"({"batch_number":null,"job_id":42,"marking_date":null,"nomenclature_article":null,)"
              R"("nomenclature_id":7,"nomenclature_name":"","printed_qty":0.0,"quantity":2.5,)"
              R"("quantity_unit":"pcs","status":"pending"})");
}

TEST_F(PrintJobIntake, RefusesMalformedJobsAndStoresNothing) {
    Json good = {{"type", "PRINT_JOB"}, {"job_id", 1}, {"nomenclature_id", 7}, {"quantity", 3}};
    auto with = [&](const char* key, Json value) {
        Json job = good;
        job[key] = std::move(value);
        return job;
    };
    Json no_quantity = good;
    no_quantity.erase("quantity");
    struct Case {
        Json job;
        const char* error;
    } cases[] = {
        {Json::array(), "Invalid print job format: root must be an object"},
        {with("type", "print_job"), "Invalid print job format: expected type PRINT_JOB"},
        {with("job_id", "-42"), "Job missing job_id"},
        {with("job_id", 42.0), "Job missing job_id"},
        {with("job_id", 0), "Job missing job_id"},
        {with("job_id", "4 2"), "Job missing job_id"},
        {with("nomenclature_id", "+7"), "Job missing nomenclature_id"},
        {no_quantity, "Job quantity must be a number"},
        {with("quantity", true), "Job quantity must be a number"},
        {with("quantity", Json::object()), "Job quantity must be a number"},
        {with("quantity", " 2"), "Job quantity must be a number"},
        {with("quantity", 0), "Job quantity must be positive"},
        {with("quantity", -1), "Job quantity must be positive"},
        {with("quantity", "inf"), "Job quantity must be positive"},
        {with("quantity", "1e999"), "Job quantity must be positive"},
    };
    for (const Case& c : cases) {
        auto job = processor::import_print_job(dir_.path(), c.job);
        ASSERT_FALSE(job) << c.job.dump();
        EXPECT_EQ(job.error().text, c.error) << c.job.dump();
    }
    EXPECT_EQ(count("print_jobs"), 0);
    EXPECT_TRUE(processor::import_print_job(dir_.path(), with("job_id", -42)));
}

TEST_F(PrintJobIntake, ResentJobKeepsPrintedQuantityAndCompletedStatus) {
    auto send = [&](int job_id, const char* unit) {
        auto job = processor::import_print_job(dir_.path(), Json{{"type", "PRINT_JOB"},
                                                                 {"job_id", job_id},
                                                                 {"nomenclature_id", 7},
                                                                 {"nomenclature_name", "Сыр"},
                                                                 {"quantity", 50},
                                                                 {"quantity_unit", unit},
                                                                 {"batch_number", "B-1"},
                                                                 {"marking_date", "2024-05-14"}});
        ASSERT_TRUE(job) << job.error().text;
    };
    send(1, "kg");
    send(2, "KG");
    exec(
        "UPDATE print_jobs SET printed_qty = 30, status = 'completed', "
        "completed_at = '2024-05-14 10:00:00' WHERE job_id = 1;"
        "UPDATE print_jobs SET printed_qty = 12, status = 'in_progress' WHERE job_id = 2;");
    auto before = rows("SELECT id FROM print_jobs WHERE job_id = 1");
    send(1, "kg");
    send(2, "pcs");
    auto after = rows(
        "SELECT job_id, printed_qty, status, completed_at, quantity_unit, id "
        "FROM print_jobs ORDER BY job_id");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]["printed_qty"], 30.0);
    EXPECT_EQ(after[0]["status"], "completed");
    EXPECT_TRUE(after[0]["completed_at"].is_null());
    EXPECT_NE(after[0]["id"], before[0]["id"]);
    EXPECT_EQ(after[0]["quantity_unit"], "kg");
    EXPECT_EQ(after[1]["printed_qty"], 12.0);
    EXPECT_EQ(after[1]["status"], "pending");
}

}  // namespace
