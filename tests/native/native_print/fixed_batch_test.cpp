// Fixed-weight runs: one recorded pack and one label per label asked for, stopped at the
// first failure with everything done until then kept.
#include "native/native_print/pack/fixed_batch.h"
#include "native/native_runtime/fixed_tasks/batch_result.h"
#include "native/weighing/root_state.h"
#include "tests/native/native_print/print_fixture.h"

#include <chrono>
#include <utility>

namespace native_print::test {
namespace {

using namespace std::chrono_literals;

// The fixed-weight screen's line for a finished run, as a Russian window shows it.
std::string result_line(const FixedBatchOutcome& outcome) {
    const weighing::RootState root;
    const auto line = native_runtime::fixed_batch_result_line(outcome);
    return root.table_text(line.name, line.args).toStdString();
}

class FixedBatch : public PrintFixture {
  protected:
    static constexpr std::int64_t kMilk = 3;  // the demo's fixed-weight product, 1000 g
};

TEST_F(FixedBatch, PrinterFailingAfterTwoLabelsStopsTheRunWithoutRecordingTwice) {
    // The run asks for a stop between its steps; once two labels are accepted the printer goes
    // away, before the third label is sent.
    bool gone = false;
    const auto stop = [&] {
        if (!gone &&
            rows("SELECT id FROM printer_delivery_jobs WHERE state = 'accepted'").size() == 2) {
            gone = true;
            printer_.refuse();
            printer_.close_connections();
            EXPECT_TRUE(printer_.wait_for_closed(1, 60s));
        }
        return false;
    };
    auto outcome = print_fixed_weight_batch(services_, kMilk, 5, "B", "15.01.2026", stop);
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->completed, 2);
    EXPECT_EQ(outcome->requested, 5);
    ASSERT_TRUE(outcome->failure);
    EXPECT_EQ(outcome->failure->stage, "transport");
    // The fourth label, prepared while the third travelled, is thrown away unrecorded.
    EXPECT_EQ(outcome->counters.discarded, 1u);
    EXPECT_FALSE(outcome->cancelled);
    EXPECT_EQ(received_labels(printer_, 2).size(), 2u);

    // Every recorded pack has exactly one label job; the pack whose label failed stays
    // recorded with its job in the queue (not accepted), so nothing is lost or printed twice.
    const auto packs = rows("SELECT id, weight_brutto FROM pack ORDER BY id");
    ASSERT_EQ(static_cast<std::int64_t>(packs.size()), outcome->committed);
    const auto jobs = rows("SELECT idempotency_key, state FROM printer_delivery_jobs ORDER BY id");
    ASSERT_EQ(jobs.size(), packs.size());
    for (std::size_t i = 0; i < packs.size(); ++i) {
        EXPECT_EQ(jobs[i]["idempotency_key"], "native-pack:" + packs[i]["id"].dump());
        EXPECT_EQ(packs[i]["weight_brutto"], 1.0);
        EXPECT_EQ(jobs[i]["state"] == "accepted", i < 2) << jobs[i]["state"];
    }
    EXPECT_EQ(outcome->failure->jobId.has_value(), true);
    EXPECT_EQ(result_line(*outcome), "Тираж остановлен с ошибкой · принято 2 из 5 · учтено " +
                                         std::to_string(outcome->committed) + " · " +
                                         outcome->failure->message);
}

TEST_F(FixedBatch, StopTakesEffectAfterTheLabelInHand) {
    native_ui::BatchControl control;
    // The operator presses stop while the third label is on its way.
    auto outcome = print_fixed_weight_batch(services_, kMilk, 10, "", "15.01.2026", [&] {
        return rows("SELECT id FROM pack").size() >= 3;
    });
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->completed, 3);
    EXPECT_EQ(outcome->committed, 3);
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_EQ(outcome->counters.discarded, 0u) << "nothing is prepared ahead once a stop is asked";
    EXPECT_EQ(result_line(*outcome), "Тираж остановлен · принято 3 из 10 · учтено 3");
}

TEST_F(FixedBatch, RefusalsRecordNothing) {
    struct Case {
        std::int64_t product;
        std::int64_t count;
        const char* error;
    };
    const Case cases[] = {
        {kMilk, 0, "количество этикеток должно быть от 1 до 5000"},
        {kMilk, 5001, "количество этикеток должно быть от 1 до 5000"},
        {1, 1, "выбранный товар не относится к фиксированному весу"},
        {42, 1, "товар #42 не найден в локальной базе"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto outcome =
            print_fixed_weight_batch(services_, c.product, c.count, "", "15.01.2026", {});
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().text, c.error);
    }
    exec("UPDATE nomenclature SET fixed_weight_grams = 'abc' WHERE id = 3");
    auto no_weight = print_fixed_weight_batch(services_, kMilk, 1, "", "15.01.2026", {});
    ASSERT_FALSE(no_weight);
    EXPECT_EQ(no_weight.error().text, "для товара не задан корректный фиксированный вес");
    EXPECT_TRUE(rows("SELECT id FROM pack").empty());
}

TEST_F(FixedBatch, BoxesCloseInsideTheRun) {
    exec("UPDATE nomenclature SET close_box_counter = 2 WHERE id = 3");
    native_ui::BatchControl control;
    auto outcome = run_batch_print(services_, control, kMilk, 5, "", "15.01.2026");
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->completed, 5);
    EXPECT_EQ(outcome->counters.boxBarriers, 2u);
    // The second and fourth labels are prepared while the label before them travels; the third
    // and fifth follow a closed box, so they are prepared afresh with the new box's numbers.
    EXPECT_EQ(outcome->counters.prefetched, 2u);
    EXPECT_EQ(outcome->counters.prepared, 5u);
    EXPECT_EQ(outcome->counters.discarded, 0u);
    std::vector<std::pair<std::int64_t, bool>> preparing;
    for (const auto& event : events_->events())
        if (event.name == "native-pack-preparing")
            preparing.emplace_back((*event.payload)["index"].get<std::int64_t>(),
                                   (*event.payload)["preparedAhead"].get<bool>());
    const std::vector<std::pair<std::int64_t, bool>> expected = {
        {0, false}, {1, true}, {2, false}, {3, true}, {4, false}};
    EXPECT_EQ(preparing, expected);
    EXPECT_EQ(rows("SELECT id FROM boxes WHERE status = 'Closed'").size(), 2u);
    EXPECT_EQ(rows("SELECT id FROM boxes WHERE status = 'Open'").size(), 1u);
    EXPECT_FALSE(control.running);
    EXPECT_EQ(result_line(*outcome), "Тираж завершён · принято 5 из 5 · учтено 5");
}

// A box left full before the run (the station stopped before closing it) closes first; the
// run's labels start a new box.
TEST_F(FixedBatch, ABoxLeftFullClosesBeforeTheRun) {
    exec("UPDATE nomenclature SET close_box_counter = 0 WHERE id = 3");
    native_ui::BatchControl control;
    ASSERT_TRUE(run_batch_print(services_, control, kMilk, 2, "", "15.01.2026"));
    exec("UPDATE nomenclature SET close_box_counter = 2 WHERE id = 3");
    auto outcome = run_batch_print(services_, control, kMilk, 1, "", "15.01.2026");
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->completed, 1);
    EXPECT_EQ(box_fill(), (std::vector<std::string>{"Closed 2", "Open 1"}));
}

}  // namespace
}  // namespace native_print::test
