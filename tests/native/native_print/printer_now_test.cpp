// A label that failed at its printer prints, once, at the printer its role is set to now: the
// operator who finds the pack printer off or at a wrong address sets it right and prints the
// owed label from the start card, the print queue or ПОВТОР, and it goes there, never back to
// the address it failed at. It stays the one label of its pack: printed once there, it is
// owed no more.
#include "native/native_print/pack/printer_now.h"
#include "native/native_print/pack/owed_labels.h"
#include "native/native_print/pack/reprint.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/support/temp_dir.h"

#include <functional>

namespace native_print::test {
namespace {

class PrinterNow : public PrintFixture {
  protected:
    PrinterNow() { fail_fast_hold_ = std::chrono::milliseconds(1); }

    // The pack printer at the loopback printer, which refuses every connection as a printer
    // switched off does: the pack is recorded and its label fails.
    std::string failed_pack_label() {
        set_printer("packPrinter", loopback_config("pack"));
        auto printed = print_pack(services_, request(1.5));
        EXPECT_FALSE(printed);
        auto job = rows(
            "SELECT job_id, state FROM printer_delivery_jobs WHERE idempotency_key LIKE "
            "'native-pack:%' ORDER BY id DESC LIMIT 1");
        EXPECT_EQ(job.size(), 1u);
        if (job.empty()) return {};
        EXPECT_EQ(job[0]["state"], "failed");
        return job[0]["job_id"].get<std::string>();
    }

    json::Json config_at(const support::LoopbackPrinter& printer, const std::string& protocol) {
        json::Json config = loopback_config("pack-now");
        config["port"] = printer.port();
        config["protocol"] = protocol;
        return config;
    }

    std::string pack_number() {
        return rows("SELECT number FROM pack ORDER BY id DESC LIMIT 1")[0]["number"]
            .get<std::string>();
    }
};

struct Road {
    const char* name;
    bool restarted;  // the station started again since the failure: only the stored bytes
    std::function<common::Result<NativePrintOutcome>(const PrintServices&, const std::string&)>
        print;
};

common::Result<NativePrintOutcome> from_start_card(const PrintServices& services,
                                                   const std::string& job_id) {
    auto owed = owed_labels(services);
    if (!owed) return std::unexpected(owed.error());
    for (const auto& label : owed->labels)
        if (label.job_id == job_id) return print_owed_label(services, label);
    return common::fail("the start lists no owed label of job " + job_id);
}

common::Result<NativePrintOutcome> from_queue(const PrintServices& services,
                                              const std::string& job_id) {
    auto sent = retry_at_printer_now(services, job_id);
    if (!sent) return std::unexpected(common::Error(sent.error()));
    return NativePrintOutcome{.kind = "repeat", .receipt = *sent};
}

common::Result<NativePrintOutcome> from_repeat(const PrintServices& services, const std::string&) {
    return reprint_last(services);
}

const Road kRoads[] = {
    {"start card after a restart", true, from_start_card},
    {"start card in the same run", false, from_start_card},
    {"queue after a restart", true, from_queue},
    {"ПОВТОР in the same run", false, from_repeat},
    {"ПОВТОР after a restart", true, from_repeat},
};

TEST_F(PrinterNow, AFailedLabelPrintsOnceAtThePrinterSetSinceOnEveryRoad) {
    printer_.refuse();
    for (const auto& road : kRoads) {
        SCOPED_TRACE(road.name);
        support::LoopbackPrinter now;
        const std::string job_id = failed_pack_label();
        ASSERT_FALSE(job_id.empty());
        const std::string number = pack_number();
        set_printer("packPrinter", config_at(now, "zpl"));
        if (road.restarted) services_.print = restarted_print_state();

        auto printed = road.print(services_, job_id);
        ASSERT_TRUE(printed) << printed.error().text;
        const auto labels = received_labels(now, 1);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_NE(labels[0].find(number), std::string::npos) << labels[0];
        EXPECT_TRUE(zpl_labels(printer_.received()).empty());

        // Printed once, it is owed no more: the start lists it no longer, and its own key
        // printed it (the pack's one label), or a repeat of it did.
        auto owed = owed_labels(services_);
        ASSERT_TRUE(owed);
        for (const auto& label : owed->labels) EXPECT_NE(label.job_id, job_id);
        auto again = print_owed_label(services_, {.job_id = job_id, .kind = "pack"});
        EXPECT_FALSE(again && !again->alreadySent);
        EXPECT_EQ(zpl_labels(now.received()).size(), 1u);
    }
}

// The printer host override names the pack printer as much as the settings do: an owed label
// goes to the printer it names now, in the same run and after a restart.
TEST_F(PrinterNow, AFailedLabelPrintsAtThePrinterTheHostOverrideNamesNow) {
    printer_.refuse();
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "in the same run");
        support::LoopbackPrinter now;
        const std::string job_id = failed_pack_label();
        ASSERT_FALSE(job_id.empty());
        support::ScopedEnv host("MORVENKAST_PRINTER_HOST", "127.0.0.1");
        support::ScopedEnv port("MORVENKAST_PRINTER_PORT", std::to_string(now.port()).c_str());
        if (restarted) services_.print = restarted_print_state();
        auto printed = from_start_card(services_, job_id);
        ASSERT_TRUE(printed) << printed.error().text;
        EXPECT_EQ(received_labels(now, 1).size(), 1u);
        EXPECT_TRUE(zpl_labels(printer_.received()).empty());
    }
}

// A printer set to another language takes no bytes drawn for the former one: the label the run
// still holds is drawn again for it; one only the store holds is refused in words, and nothing
// goes to either printer.
TEST_F(PrinterNow, APrinterOfAnotherLanguageGetsTheLabelDrawnForItOrNothing) {
    printer_.refuse();
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "in the same run");
        support::LoopbackPrinter now;
        const std::string job_id = failed_pack_label();
        ASSERT_FALSE(job_id.empty());
        set_printer("packPrinter", config_at(now, "tspl"));
        if (restarted) services_.print = restarted_print_state();

        auto printed = from_start_card(services_, job_id);
        if (restarted) {
            ASSERT_FALSE(printed);
            EXPECT_EQ(printed.error().text, kRedrawNeeded);
            auto state =
                rows("SELECT state FROM printer_delivery_jobs WHERE job_id = '" + job_id + "'");
            EXPECT_EQ(state[0]["state"], "failed");
        } else {
            ASSERT_TRUE(printed) << printed.error().text;
            auto drawn = rows(
                "SELECT protocol, hex(payload) AS p FROM printer_delivery_jobs "
                "WHERE job_id = '" +
                job_id + "'");
            EXPECT_EQ(drawn[0]["protocol"], "tspl");
            EXPECT_EQ(drawn[0]["p"].get<std::string>().find("5E5841"), std::string::npos)
                << "ZPL's ^XA in a TSPL printer's job";
        }
        EXPECT_TRUE(zpl_labels(now.received()).empty());
        EXPECT_TRUE(zpl_labels(printer_.received()).empty());
    }
}

}  // namespace
}  // namespace native_print::test
