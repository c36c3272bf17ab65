// The pack print road on the real station: a stable weight on the scale becomes one recorded
// pack and one label at a loopback printer, whose barcode (drawn by zpl-renderer-js and read
// by zxing-cpp) is the barcode recorded with the pack.
#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/reprint.h"
#include "native/native_runtime/production/auto_print.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/native/native_raster/decode.h"
#include "tests/support/zpl_renderer.h"

#include <cmath>
#include <functional>

namespace native_print::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PackRoad : public PrintFixture {};

// Decodes the Code 128 symbol of every ZPL label in `bytes`.
std::vector<std::string> decoded_barcodes(const std::string& bytes,
                                          const std::filesystem::path& work) {
    auto node = support::find_node();
    if (!node) return {};
    std::vector<support::ZplRenderJob> jobs;
    for (const auto& zpl : zpl_labels(bytes)) jobs.push_back({zpl, 58, 40, 8});
    auto pictures = support::render_zpl(*node, jobs, work);
    EXPECT_TRUE(pictures) << pictures.error().text;
    std::vector<std::string> out;
    if (!pictures) return out;
    for (const auto& p : *pictures) {
        auto found = native_raster::test::decode_grey(p.grey.data(), p.width, p.height,
                                                      ZXing::BarcodeFormat::Code128);
        out.push_back(found.size() == 1 ? found[0].text
                                        : "<" + std::to_string(found.size()) + " symbols>");
    }
    return out;
}

TEST_F(PackRoad, StableLoadPrintsOnceAndAgainOnlyAfterTheScaleWasEmpty) {
    if (!support::find_node()) GTEST_SKIP() << "node is not installed";
    use_numbered_barcode();
    native_runtime::AutoPrintState state{.enabled = true, .armed = true};
    native_runtime::AutoPrintClock clock;
    int printed = 0;
    const auto reading = [&](double kg, bool stable, Clock::time_point at) {
        const auto d = native_runtime::decide_auto_print(state, clock, kg, stable, true, at);
        if (!d.fire) return;
        auto outcome = print_pack(services_, request(kg));
        ASSERT_TRUE(outcome) << outcome.error().text;
        native_runtime::finish_auto_print(state, true);
        ++printed;
    };
    const auto t0 = Clock::now();
    reading(0.500, false, t0);  // settling: never prints
    reading(0.500, true, t0 + 100ms);
    reading(0.500, true, t0 + 200ms);
    reading(0.501, true, t0 + 300ms);
    EXPECT_EQ(printed, 1);
    // Taken off for 1 s, a touch, off again for 1 s: never 1.5 s in a row, so still latched.
    reading(0.0, true, t0 + 400ms);
    reading(0.0, true, t0 + 1400ms);
    reading(0.200, true, t0 + 1450ms);
    reading(0.0, true, t0 + 1500ms);
    reading(0.0, true, t0 + 2500ms);
    reading(0.500, true, t0 + 2600ms);
    EXPECT_EQ(printed, 1);
    reading(0.0, true, t0 + 2700ms);
    reading(0.0, true, t0 + 4200ms);
    reading(0.750, true, t0 + 4300ms);
    reading(0.750, true, t0 + 4400ms);
    EXPECT_EQ(printed, 2);

    const auto packs =
        rows("SELECT id, number, barcode_value, weight_brutto FROM pack ORDER BY id");
    ASSERT_EQ(packs.size(), 2u);
    const auto jobs = rows("SELECT idempotency_key, state FROM printer_delivery_jobs ORDER BY id");
    ASSERT_EQ(jobs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(jobs[i]["idempotency_key"], "native-pack:" + packs[i]["id"].dump());
        EXPECT_EQ(jobs[i]["state"], "accepted");
    }
    const auto decoded = decoded_barcodes(printer_.print_data(), dir_.path());
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], packs[0]["barcode_value"]);
    EXPECT_EQ(decoded[1], packs[1]["barcode_value"]);
    // Each carries its net weight: the load less the demo's 15 g tray.
    EXPECT_EQ(packs[0]["barcode_value"], "2200000100485");
    EXPECT_EQ(packs[1]["barcode_value"], "2200000200735");
}

TEST_F(PackRoad, RefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        PackPrintRequest request;
        std::function<void(PrintFixture&)> setup;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"zero weight", request(0), {}, "вес брутто должен быть больше нуля"},
        {"negative weight", request(-1), {}, "вес брутто должен быть больше нуля"},
        {"NaN weight", request(std::nan("")), {}, "вес брутто должен быть больше нуля"},
        {"no product", request(0.5, 99), {}, "товар #99 не найден в локальной базе"},
        {"bad date", {"", "31.13.2026", 1, 0.5}, {}, "неверный месяц: 13"},
        {"broken extra_data", request(0.5),
         [](PrintFixture& f) { f.exec("UPDATE nomenclature SET extra_data = '{oops'"); },
         "extra_data товара повреждён: "},
        {"shelf life out of range", request(0.5),
         [](PrintFixture& f) { f.exec("UPDATE nomenclature SET exp_date = 9000000"); },
         "срок годности товара (exp_date) вне допустимого диапазона"},
        {"printer off", request(0.5),
         [](PrintFixture& f) {
             f.set_printer("packPrinter", {{"id", "p"},
                                           {"active", false},
                                           {"name", "P"},
                                           {"connection", "tcp"},
                                           {"protocol", "zpl"}});
         },
         "принтер упаковки выключен в настройках"},
        {"no template", request(0.5),
         [](PrintFixture& f) { f.exec("UPDATE nomenclature SET templates_pack_label = 0"); },
         "для товара не назначен шаблон упаковки"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup) c.setup(*this);
        auto outcome = print_pack(services_, c.request);
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().text.starts_with(c.error)) << outcome.error().text;
    }
    EXPECT_TRUE(rows("SELECT id FROM pack").empty());
    EXPECT_TRUE(rows("SELECT id FROM printer_delivery_jobs").empty());
    EXPECT_TRUE(printer_.received().empty());
}

TEST_F(PackRoad, SecondOperationIsRefusedWhileOneRuns) {
    auto held = services_.print->begin_print_operation();
    ASSERT_TRUE(held);
    auto outcome = print_pack(services_, request(0.5));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "другая операция печати или учёта уже выполняется");
    EXPECT_TRUE(rows("SELECT id FROM pack").empty());
}

TEST_F(PackRoad, UnreachablePrinterLeavesThePackWithItsQueuedJob) {
    printer_.refuse();
    auto outcome = print_pack(services_, request(0.5));
    ASSERT_FALSE(outcome);
    const auto packs = rows("SELECT id FROM pack");
    ASSERT_EQ(packs.size(), 1u);
    const auto jobs = rows("SELECT idempotency_key, state FROM printer_delivery_jobs");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]["idempotency_key"], "native-pack:" + packs[0]["id"].dump());
    // Not one byte left the station: failed with its cause, no "may have printed".
    EXPECT_EQ(jobs[0]["state"], "failed");
    const auto errors = rows("SELECT level, message FROM print_errors");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["level"], "ERROR");
    EXPECT_TRUE(errors[0]["message"].get<std::string>().starts_with(
        "pack " + packs[0]["id"].dump() + " transport: "));
    // The label this pack still needs is the one ПОВТОР prints.
    ASSERT_TRUE(services_.print->last_print());
    EXPECT_EQ(services_.print->last_print()->pack_id, packs[0]["id"].get<std::int64_t>());
    EXPECT_FALSE(services_.print->last_print()->uncertain);
}

// A pack printer that never reads the label, or reads one byte and closes, did not confirm it:
// the pack stays recorded, its job is uncertain (not accepted, not replayed), and the road says
// the label may be on paper, with the transport's cause, instead of a label taken or failed.
TEST_F(PackRoad, LabelThePrinterDidNotTakeLeavesItsJobUncertain) {
    for (std::size_t i = 0; i < std::size(support::kUntakingPrinters); ++i) {
        const auto& c = support::kUntakingPrinters[i];
        SCOPED_TRACE(c.name);
        support::LoopbackPrinter peer;  // a printer of its own: no fail-fast from the row before
        c.mode(peer);
        auto config = loopback_config("pack");
        config["port"] = peer.port();
        set_printer("packPrinter", config);
        auto outcome = print_pack(services_, request(0.5));
        ASSERT_TRUE(outcome) << outcome.error().text;
        EXPECT_TRUE(outcome->uncertain);
        EXPECT_FALSE(outcome->receipt);
        EXPECT_TRUE(outcome->uncertainCause.starts_with(
            std::string("DELIVERY_UNCERTAIN: TCP printer write: ") + c.cause))
            << outcome->uncertainCause;
        const auto jobs = rows("SELECT state, last_error FROM printer_delivery_jobs ORDER BY id");
        ASSERT_EQ(jobs.size(), i + 1);
        EXPECT_EQ(jobs[i]["state"], "uncertain");
        EXPECT_EQ(jobs[i]["last_error"], outcome->uncertainCause);
        ASSERT_TRUE(services_.print->last_print());
        EXPECT_EQ(services_.print->last_print()->pack_id, outcome->packId);
        EXPECT_TRUE(services_.print->last_print()->uncertain);
        EXPECT_EQ(rows("SELECT id FROM pack").size(), i + 1);
        EXPECT_LT(peer.print_data().size(), 2u);
    }
}

// ПОВТОР repeats the last label the station tried, whatever became of it: after a pack whose
// label the printer dropped part-way, or whose printer refused the connection, it sends that
// pack's label (the bytes of its own job), never the pack before it.
class PackRepeat : public PrintFixture {
  protected:
    PackRepeat() { fail_fast_hold_ = std::chrono::milliseconds(0); }  // the repeat follows at once

    // `peer` answers its status and the station has asked it once, then it drops the next label
    // after 10 bytes: the query sent behind that label goes unanswered, so the label is
    // unconfirmed. (A printer that never answers its status and resets the connection leaves its
    // label unconfirmed too.)
    void drop_next_label(support::LoopbackPrinter& peer, const json::Json& config) {
        peer.answer_status(support::kZplReadyStatus);
        auto polled = printer::query_status_for_config_json(*services_.station->printers(), config);
        ASSERT_TRUE(polled) << polled.error().text;
        ASSERT_TRUE(polled->supports_bidirectional_status);
        peer.reset_next_after(10);
    }
};

TEST_F(PackRepeat, AfterAnUnconfirmedOrRefusedLabelPrintsThatPacksLabel) {
    struct Case {
        const char* name;
        bool refused;
    };
    for (const Case c : {Case{"read part then closed", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.name);
        set_printer("packPrinter", loopback_config("pack"));
        ASSERT_TRUE(print_pack(services_, request(0.5)));  // the pack before, printed
        support::LoopbackPrinter peer;  // a printer of its own: no fail-fast from the one before
        auto config = loopback_config("pack");
        config["port"] = peer.port();
        if (c.refused)
            peer.refuse();
        else
            drop_next_label(peer, config);
        set_printer("packPrinter", config);
        const auto before = peer.connections().size();
        auto tried = print_pack(services_, request(0.7));
        ASSERT_EQ(tried.has_value(), !c.refused);
        if (!c.refused) {
            EXPECT_TRUE(tried->uncertain) << "the dropped label counts as accepted";
        }
        const auto pack =
            rows("SELECT id FROM pack ORDER BY id DESC LIMIT 1")[0]["id"].get<std::int64_t>();
        const auto payload = [&](const std::string& key) {
            auto found = rows(
                "SELECT hex(payload) AS p FROM printer_delivery_jobs WHERE "
                "idempotency_key = '" +
                key + "' ORDER BY id DESC LIMIT 1");
            return found.empty() ? std::string() : found[0]["p"].get<std::string>();
        };

        auto repeat = reprint_last(services_);
        if (!c.refused) {
            // The unconfirmed label may be on paper: asked first, then sent on the answer.
            ASSERT_TRUE(repeat) << repeat.error().text;
            EXPECT_EQ(repeat->question, RepeatQuestion::may_be_on_paper);
            repeat =
                reprint_last(services_, {.confirmed = label_key(*services_.print->last_print())});
            ASSERT_TRUE(repeat) << repeat.error().text;
        }
        const auto repeated = rows(
            "SELECT hex(payload) AS p FROM printer_delivery_jobs WHERE idempotency_key LIKE "
            "'native-repeat:%' ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(repeated.size(), 1u);
        EXPECT_EQ(repeated[0]["p"], payload("native-pack:" + std::to_string(pack)));
        EXPECT_NE(repeated[0]["p"], payload("native-pack:" + std::to_string(pack - 1)));
        if (!c.refused) {
            EXPECT_EQ(repeat->packId, pack);
            // The printer reads again: it got that pack's label whole.
            ASSERT_TRUE(peer.wait_for_connections(before + 2, 10s));
            EXPECT_EQ(zpl_labels(peer.connections().back()).size(), 1u);
        }
        exec("DELETE FROM printer_delivery_jobs WHERE idempotency_key LIKE 'native-repeat:%'");
    }
}

// The box label likewise: one its printer refused failed and is what ПОВТОР repeats; one its
// printer dropped part-way closed the box, is told unconfirmed, and ПОВТОР repeats it too.
TEST_F(PackRepeat, ABoxLabelRefusedOrUnconfirmedIsTheOneRepeated) {
    exec("UPDATE nomenclature SET close_box_counter = 0, templates_box_label = 1");
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "read part then closed");
        ASSERT_TRUE(print_pack(services_, request(0.5)));
        support::LoopbackPrinter peer;
        auto config = loopback_config("box");
        config["port"] = peer.port();
        if (refused)
            peer.refuse();
        else
            drop_next_label(peer, config);
        set_printer("boxPrinter", config);
        const auto box =
            rows("SELECT number FROM boxes WHERE status = 'Open'")[0]["number"].get<std::string>();
        auto closed = close_box_entry(services_, 1, "B-1", "15.01.2026");
        ASSERT_EQ(closed.has_value(), !refused);
        if (!refused) {
            EXPECT_TRUE(closed->uncertain);
            EXPECT_FALSE(closed->receipt);
            EXPECT_TRUE(closed->uncertainCause.starts_with("DELIVERY_UNCERTAIN: "))
                << closed->uncertainCause;
        }
        ASSERT_TRUE(services_.print->last_print());
        EXPECT_EQ(services_.print->last_print()->kind, "box");
        EXPECT_EQ(services_.print->last_print()->number, box);
        EXPECT_EQ(services_.print->last_print()->uncertain, !refused);
    }
}

TEST_F(PackRoad, FullBoxClosesAfterItsLastPackWithItsLabel) {
    // The demo product closes its box at 8 packs; the box label uses the pack label template.
    exec("UPDATE nomenclature SET close_box_counter = 3, templates_box_label = 1");
    set_printer("boxPrinter", loopback_config("box"));
    for (int i = 0; i < 3; ++i) {
        auto outcome = print_pack(services_, request(0.5));
        ASSERT_TRUE(outcome) << outcome.error().text;
        EXPECT_EQ(outcome->boxClosed, i == 2);
        EXPECT_TRUE(outcome->warnings.empty());
    }
    const auto boxes = rows("SELECT id, status, weight_netto FROM boxes");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["status"], "Closed");
    const auto jobs = rows("SELECT idempotency_key FROM printer_delivery_jobs ORDER BY id");
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[3]["idempotency_key"], "native-box:" + boxes[0]["id"].dump());
    EXPECT_EQ(received_labels(printer_, 4).size(), 4u);
    // The button that repeats the last label now prints the box label.
    ASSERT_TRUE(services_.print->last_print());
    EXPECT_EQ(services_.print->last_print()->kind, "box");
    // The next pack opens a new box.
    ASSERT_TRUE(print_pack(services_, request(0.5)));
    EXPECT_EQ(rows("SELECT id FROM boxes WHERE status = 'Open'").size(), 1u);
}

// The station stopped after the pack that filled a box and before the box closed: the next pack
// closes that box first, with its label, and starts a new box instead of going in over the count.
TEST_F(PackRoad, ABoxLeftFullClosesBeforeTheNextPackGoesIn) {
    exec("UPDATE nomenclature SET close_box_counter = 0, templates_box_label = 1");
    set_printer("boxPrinter", loopback_config("box"));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(print_pack(services_, request(0.5)));
    exec("UPDATE nomenclature SET close_box_counter = 2");
    auto outcome = print_pack(services_, request(0.5));
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_FALSE(outcome->boxClosed);
    EXPECT_TRUE(outcome->warnings.empty());
    EXPECT_EQ(box_fill(), (std::vector<std::string>{"Closed 2", "Open 1"}));
    EXPECT_EQ(received_labels(printer_, 4).size(), 4u);
}

TEST_F(PackRoad, BoxPrinterSwitchedOffKeepsTheBoxOpenAndWarnsThePack) {
    exec("UPDATE nomenclature SET close_box_counter = 1, templates_box_label = 1");
    set_printer("boxPrinter", {{"id", "box"},
                               {"active", false},
                               {"name", "Box"},
                               {"connection", "tcp"},
                               {"protocol", "zpl"}});
    auto outcome = print_pack(services_, request(0.5));
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_FALSE(outcome->boxClosed);
    EXPECT_EQ(outcome->boxCloseError, "принтер короба выключен в настройках");
    ASSERT_EQ(outcome->warnings.size(), 1u);
    EXPECT_EQ(rows("SELECT id FROM boxes WHERE status = 'Open'").size(), 1u);
    auto manual = close_box_entry(services_, 1, "", "15.01.2026");
    ASSERT_FALSE(manual);
    EXPECT_EQ(manual.error().text, "принтер короба выключен в настройках");
}

TEST_F(PackRoad, LastPrintSurvivesARestart) {
    auto outcome = print_pack(services_, request(0.5));
    ASSERT_TRUE(outcome) << outcome.error().text;
    const auto reloaded = restarted_print_state();
    ASSERT_TRUE(reloaded->last_print());
    EXPECT_EQ(reloaded->last_print()->kind, "pack");
    EXPECT_EQ(reloaded->last_print()->pack_id, outcome->packId);
    EXPECT_EQ(reloaded->last_print()->number, outcome->number);
    EXPECT_FALSE(reloaded->last_print()->uncertain);
    // What the repeat sends is the label as it was first sent, weight and all.
    services_.print = reloaded;
    ASSERT_TRUE(reprint_last(services_));
    const auto labels = received_labels(printer_, 2);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1], labels[0]);
    EXPECT_NE(labels[0].find("0.485"), std::string::npos) << labels[0];  // 0.5 kg less the tray
}

}  // namespace
}  // namespace native_print::test

namespace native_print::test {
namespace {

// Another pack was recorded between building this label and recording it: the label's number
// would repeat the other pack's, so the recording is refused, the label built again from the
// current counters and recorded with the next number.
TEST_F(PackRoad, CountersThatMovedBeforeRecordingRebuildTheLabelOnce) {
    auto product = find_product(*services_.station->database(), 1);
    ASSERT_TRUE(product && *product);
    auto prepared = prepare_pack_label(services_, request(0.5), **product);
    ASSERT_TRUE(prepared) << prepared.error().text;
    auto counters = operational::get_latest_counters(*services_.station->database(), 1);
    ASSERT_TRUE(counters);
    auto job = build_pack_job(services_, *prepared, *counters);
    ASSERT_TRUE(job) << job.error().text;
    const std::string stale_number = job->pack_number;

    auto other = print_pack(services_, request(0.6));
    ASSERT_TRUE(other) << other.error().text;
    EXPECT_EQ(other->number, stale_number);

    auto recorded = record_pack_with_label(services_, *prepared, *job);
    ASSERT_TRUE(recorded) << recorded.error().text;
    EXPECT_EQ(recorded->retries, 1);
    EXPECT_NE(job->pack_number, stale_number);
    EXPECT_EQ(rows("SELECT count(*) AS n FROM pack")[0]["n"], 2);
    EXPECT_EQ(rows("SELECT count(DISTINCT number) AS n FROM pack")[0]["n"], 2);
    EXPECT_EQ(rows("SELECT number FROM pack WHERE id = " +
                   std::to_string(recorded->pack_id))[0]["number"],
              job->pack_number);
    EXPECT_EQ(job->data["pack_number"], job->pack_number);

    // Counters that stay current record at the first attempt.
    auto fresh = operational::get_latest_counters(*services_.station->database(), 1);
    auto next = build_pack_job(services_, *prepared, *fresh);
    ASSERT_TRUE(next);
    auto again = record_pack_with_label(services_, *prepared, *next);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(again->retries, 0);
}

}  // namespace
}  // namespace native_print::test
