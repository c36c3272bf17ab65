// The label ПОВТОР repeats after a restart is the newest the print store holds of the station's
// own labels, whatever moment the run before stopped at: the pack's job commits with the pack,
// so a run killed before it kept its last label anywhere else still repeats that pack's label,
// never an older one. The web front end's pack labels on the same data folder are the station's
// labels too. An earlier version's "native-last-print.json" counts only while the store holds
// none of the station's labels.
#include "core/operational/counters.h"
#include "core/operational/packs.h"
#include "core/printer/payloads.h"
#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/reprint.h"
#include "tests/native/native_print/print_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace native_print::test {
namespace {

class LastLabel : public PrintFixture {
  protected:
    // The stored bytes of the newest job under `key`, as hex.
    std::string payload(const std::string& key) {
        auto found =
            rows("SELECT hex(payload) AS p FROM printer_delivery_jobs WHERE idempotency_key = '" +
                 key + "' ORDER BY id DESC LIMIT 1");
        return found.empty() ? std::string() : found[0]["p"].get<std::string>();
    }
    std::string newest_repeat() {
        auto found = rows(
            "SELECT hex(payload) AS p FROM printer_delivery_jobs WHERE idempotency_key LIKE "
            "'native-repeat:%' ORDER BY id DESC LIMIT 1");
        return found.empty() ? std::string() : found[0]["p"].get<std::string>();
    }
    std::int64_t newest_pack() {
        return rows("SELECT id FROM pack ORDER BY id DESC LIMIT 1")[0]["id"].get<std::int64_t>();
    }

    // Records a pack with its label job and stops there, as a run killed after the commit
    // does: nothing is sent and nothing else is kept.
    void record_and_die(double kg) {
        auto product = find_product(*services_.station->database(), 1);
        ASSERT_TRUE(product && *product);
        auto prepared = prepare_pack_label(services_, request(kg), **product);
        ASSERT_TRUE(prepared) << prepared.error().text;
        auto counters = operational::get_latest_counters(*services_.station->database(), 1);
        ASSERT_TRUE(counters);
        auto job = build_pack_job(services_, *prepared, *counters);
        ASSERT_TRUE(job) << job.error().text;
        ASSERT_TRUE(record_pack_with_label(services_, *prepared, *job));
    }
};

TEST_F(LastLabel, ARestartRepeatsTheNewestLabelTheStoreHolds) {
    exec("UPDATE nomenclature SET close_box_counter = 0, templates_box_label = 1");
    set_printer("boxPrinter", loopback_config("box"));
    struct Expected {
        std::string kind, number, key;
        bool uncertain = false;
        printer::PrinterHold held = printer::PrinterHold::none;
    };
    struct Case {
        const char* name;
        std::function<Expected()> run;
    };
    const auto pack_label = [&](bool uncertain) {
        const auto id = newest_pack();
        const auto number =
            rows("SELECT number FROM pack WHERE id = " + std::to_string(id))[0]["number"];
        return Expected{"pack", number.get<std::string>(), "native-pack:" + std::to_string(id),
                        uncertain};
    };
    const Case cases[] = {
        {"two packs printed",
         [&] {
             EXPECT_TRUE(print_pack(services_, request(0.4)));
             EXPECT_TRUE(print_pack(services_, request(0.6)));
             return pack_label(false);
         }},
        {"killed after the pack's commit, before its label went anywhere",
         [&] {
             EXPECT_TRUE(print_pack(services_, request(0.4)));
             record_and_die(0.7);
             // Its job waits in the queue for the next start: it may yet print.
             return pack_label(true);
         }},
        {"a pack whose label a paused printer holds",
         [&] {
             EXPECT_TRUE(print_pack(services_, request(0.4)));
             auto held = pack_label(true);
             held.held = printer::PrinterHold::paused;
             // As the delivery leaves it when the printer answers behind the label.
             exec(
                 "UPDATE printer_delivery_jobs SET state = 'uncertain', last_error = 'the "
                 "printer is paused: the label will print when it is ready' WHERE "
                 "idempotency_key = '" +
                 held.key + "'");
             return held;
         }},
        {"a box closed after a pack",
         [&] {
             EXPECT_TRUE(print_pack(services_, request(0.4)));
             const auto box = rows("SELECT id, number FROM boxes WHERE status = 'Open'")[0];
             EXPECT_TRUE(close_box_entry(services_, 1, "B-1", "15.01.2026"));
             return Expected{"box", box["number"].get<std::string>(),
                             "native-box:" + box["id"].dump(), false};
         }},
        {"the web front end labelled packs after the native station",
         [&] {
             EXPECT_TRUE(print_pack(services_, request(0.4)));
             // As the web front end records a pack and prints its label on this data folder.
             std::string number;
             for (const char* label : {"0114", "0115"}) {
                 operational::RecordPackPayload pack;
                 pack.number = std::string("WEB") + label;
                 pack.box_number = "WEBBOX";
                 pack.nomenclature_id = 1;
                 pack.weight_netto = 0.5;
                 pack.weight_brutto = 0.5;
                 auto recorded =
                     operational::record_pack(*services_.station->database(), pack, std::nullopt);
                 EXPECT_TRUE(recorded) << recorded.error().text;
                 if (!recorded) return Expected{};
                 json::Json config = loopback_config("pack");
                 config["jobIdempotencyKey"] = "record-pack:" + std::to_string(recorded->pack_id);
                 const std::string zpl = std::string("^XA^FDweb pack ") + label + "^FS^XZ";
                 auto sent = printer::submit_raw_bytes(*services_.station->printers(),
                                                       services_.station->events(), config,
                                                       printer::Bytes(zpl.begin(), zpl.end()));
                 EXPECT_TRUE(sent) << sent.error().text;
                 number = pack.number;
             }
             return Expected{"pack", number, "record-pack:" + std::to_string(newest_pack())};
         }},
        {"an earlier version's file holds an older label",
         [&] {
             EXPECT_TRUE(print_pack(services_, request(0.4)));
             auto older = services_.print->last_print();
             EXPECT_TRUE(print_pack(services_, request(0.6)));
             if (older) {
                 older->job_id.reset();
                 std::ofstream(dir_.path() / kLastPrintFile) << stored_print_json(*older).dump();
             }
             return pack_label(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected expected = c.run();
        if (HasFailure()) return;
        services_.print = restarted_print_state();
        const auto last = services_.print->last_print();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->kind, expected.kind);
        EXPECT_EQ(last->number, expected.number);
        EXPECT_EQ(last->uncertain, expected.uncertain);
        EXPECT_EQ(last->held, expected.held);
        auto repeat = reprint_last(services_);
        ASSERT_TRUE(repeat) << repeat.error().text;
        // One that may be on paper is asked first and nothing is sent; the answer sends it.
        EXPECT_EQ(repeat->question.has_value(), expected.uncertain);
        if (repeat->question) {
            const auto before = newest_repeat();
            repeat = reprint_last(services_, {.confirmed = label_key(*last)});
            ASSERT_TRUE(repeat) << repeat.error().text;
            EXPECT_FALSE(repeat->question);
            EXPECT_NE(newest_repeat(), before);
        }
        EXPECT_EQ(repeat->number, expected.number);
        // Byte for byte the label its job holds.
        EXPECT_EQ(newest_repeat(), payload(expected.key));
    }
}

TEST_F(LastLabel, AnEarlierVersionsFileCountsOnlyWhileTheStoreHoldsNoLabel) {
    auto first = print_pack(services_, request(0.4));
    ASSERT_TRUE(first) << first.error().text;
    auto kept = services_.print->last_print();
    ASSERT_TRUE(kept);
    // The data folder as an earlier version left it: its file, and no label in the store.
    kept->job_id.reset();
    std::ofstream(dir_.path() / kLastPrintFile) << stored_print_json(*kept).dump();
    exec("DELETE FROM printer_delivery_jobs");
    services_.print = restarted_print_state();
    ASSERT_TRUE(services_.print->last_print());
    EXPECT_EQ(services_.print->last_print()->number, first->number);
    ASSERT_TRUE(reprint_last(services_));
    auto labels = received_labels(printer_, 2);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1], labels[0]) << "the file's label, drawn again";

    // The first label this version tries makes the file useless: it is gone, and a restart
    // repeats the store's label.
    auto next = print_pack(services_, request(0.6));
    ASSERT_TRUE(next) << next.error().text;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kLastPrintFile));
    services_.print = restarted_print_state();
    ASSERT_TRUE(services_.print->last_print());
    EXPECT_EQ(services_.print->last_print()->pack_id, next->packId);
}

}  // namespace
}  // namespace native_print::test
