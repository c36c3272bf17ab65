// A label that failed at its printer prints, once, at the printer its role is set to now: the
// operator who finds the pack printer off or at a wrong address sets it right and prints the
// owed label from the start card, the print queue or ПОВТОР, and it goes there, never back to
// the address it failed at. It stays the one label of its pack: printed once there, it is
// owed no more.
#include "native/native_print/pack/printer_now.h"
#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/owed_labels.h"
#include "native/native_print/pack/reprint.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/support/temp_dir.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>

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

    // The box printer at the loopback printer, which refuses: the open box closes and its
    // label fails.
    std::string failed_box_label() {
        exec("UPDATE nomenclature SET close_box_counter = 0, templates_box_label = 1");
        set_printer("boxPrinter", loopback_config("box"));
        (void)print_pack(services_, request(0.8));
        EXPECT_FALSE(close_box_entry(services_, 1, "B-1", "15.01.2026"));
        auto job = rows(
            "SELECT job_id, state FROM printer_delivery_jobs WHERE idempotency_key LIKE "
            "'native-box:%' ORDER BY id DESC LIMIT 1");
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

    // The label as the run that recorded the pack held it (its document and data), drawn for
    // the printer `config`.
    std::string drawn_by_the_run(const json::Json& config) {
        const auto held = services_.print->last_print();
        EXPECT_TRUE(held && !held->document.is_null());
        if (!held || held->document.is_null()) return {};
        auto rendered = render_label(*services_.print, *services_.station->generator(), config,
                                     held->document, held->data);
        EXPECT_TRUE(rendered);
        if (!rendered) return {};
        auto request = build_delivery_request(*rendered, std::nullopt);
        EXPECT_TRUE(request);
        if (!request) return {};
        const auto& raw = std::get<printer::RawAction>(request->action).data;
        return std::string(raw.begin(), raw.end());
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

// The number after `mark` in `label` ("^PW" 812 -> 812), or -1.
long number_after(const std::string& label, const std::string& mark) {
    const auto at = label.find(mark);
    if (at == std::string::npos) return -1;
    return std::strtol(label.c_str() + at + mark.size(), nullptr, 10);
}

std::size_t count_of(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// A printer set otherwise since the label was drawn (another language, another resolution)
// takes no bytes drawn for the former setting: the owed label is drawn again for it, from what
// the run holds of it or, after a restart, from the pack's record, and prints once there as
// the pack's one label, with its number, barcode and weight.
TEST_F(PrinterNow, APrinterSetOtherwiseGetsTheOwedLabelDrawnAgainForIt) {
    printer_.refuse();
    struct Case {
        const char* role;
        const char* protocol;
        int dpi;
        const Road& road;
    };
    const Case cases[] = {
        {"packPrinter", "tspl", 203, kRoads[0]}, {"packPrinter", "tspl", 203, kRoads[1]},
        {"packPrinter", "tspl", 203, kRoads[2]}, {"packPrinter", "zpl", 300, kRoads[0]},
        {"packPrinter", "zpl", 300, kRoads[2]},  {"boxPrinter", "tspl", 203, kRoads[0]},
        {"boxPrinter", "zpl", 300, kRoads[2]},   {"packPrinter", "tspl", 203, kRoads[4]},
        {"packPrinter", "zpl", 300, kRoads[4]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.protocol + " " + std::to_string(c.dpi) + ", " +
                     c.road.name);
        const bool box = std::string_view(c.role) == "boxPrinter";
        support::LoopbackPrinter now;
        const std::string job_id = box ? failed_box_label() : failed_pack_label();
        ASSERT_FALSE(job_id.empty());
        const auto pack = rows(
            "SELECT number, barcode_value, weight_netto FROM pack ORDER BY id "
            "DESC LIMIT 1")[0];
        const std::string stored =
            rows("SELECT CAST(payload AS TEXT) AS p FROM printer_delivery_jobs WHERE job_id = '" +
                 job_id + "'")[0]["p"]
                .get<std::string>();
        json::Json config = config_at(now, c.protocol);
        config["dpi"] = c.dpi;
        const std::string expected = drawn_by_the_run(config);
        ASSERT_FALSE(expected.empty());
        set_printer(c.role, config);
        if (c.road.restarted) services_.print = restarted_print_state();

        auto printed = c.road.print(services_, job_id);
        ASSERT_TRUE(printed) << printed.error().text;
        // The very label the recording run drew, drawn for the printer now: its number,
        // weights, dates and barcode as recorded.
        const std::string received = now.received();
        EXPECT_EQ(count_of(received, expected), 1u) << received;
        if (std::string_view(c.protocol) == "tspl") {
            EXPECT_EQ(count_of(received, "\r\nPRINT "), 1u) << received;
            EXPECT_EQ(received.find("^XA"), std::string::npos) << received;
        } else if (!box) {
            const auto labels = received_labels(now, 1);
            ASSERT_EQ(labels.size(), 1u);
            const std::string& label = labels[0];
            const long was = number_after(stored, "^PW");
            ASSERT_GT(was, 0) << stored;
            EXPECT_NEAR(number_after(label, "^PW"), was * 300.0 / 203.0, 2.0) << label;
            EXPECT_NE(label.find(pack["number"].get<std::string>()), std::string::npos) << label;
            EXPECT_NE(label.find(pack["barcode_value"].get<std::string>()), std::string::npos)
                << label;
            const std::string net = fmt::format("{:.3f}", pack["weight_netto"].get<double>());
            EXPECT_TRUE(label.find(net) != std::string::npos ||
                        label.find(std::string(net).replace(net.find('.'), 1, ",")) !=
                            std::string::npos)
                << net << " in " << label;
        }
        EXPECT_TRUE(printer_.received().empty());
        auto owed = owed_labels(services_);
        ASSERT_TRUE(owed);
        for (const auto& owed_label : owed->labels) EXPECT_NE(owed_label.job_id, job_id);
        const auto keys = rows(
            "SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key = (SELECT "
            "idempotency_key FROM printer_delivery_jobs WHERE job_id = '" +
            job_id + "')");
        EXPECT_EQ(keys[0]["n"], 1);
    }
}

// A label that cannot be drawn for the printer now, because its template or its product left
// the catalogue (the product's open box keeps none of it), is refused in words that say what to do,
// nothing goes to either printer, and it stays owed.
TEST_F(PrinterNow, AnOwedLabelThatCannotBeDrawnAgainIsRefusedInWordsAndStaysOwed) {
    printer_.refuse();
    struct Case {
        const char* name;
        std::string gone;
        const Road& road;
    };
    const Case cases[] = {
        {"template gone", "DELETE FROM labels", kRoads[0]},
        {"template gone", "DELETE FROM labels", kRoads[2]},
        {"product gone",
         "PRAGMA foreign_keys = OFF; DELETE FROM native_box_label_sources; DELETE FROM "
         "nomenclature WHERE id = 1; PRAGMA foreign_keys = ON",
         kRoads[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.road.name);
        support::LoopbackPrinter now;
        const std::string job_id = failed_pack_label();
        ASSERT_FALSE(job_id.empty());
        set_printer("packPrinter", config_at(now, "tspl"));
        services_.print = restarted_print_state();
        exec(c.gone);

        auto printed = c.road.print(services_, job_id);
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().text, kRedrawNeeded);
        auto state =
            rows("SELECT state FROM printer_delivery_jobs WHERE job_id = '" + job_id + "'");
        EXPECT_EQ(state[0]["state"], "failed");
        EXPECT_TRUE(now.received().empty());
        EXPECT_TRUE(printer_.received().empty());
        auto owed = owed_labels(services_);
        ASSERT_TRUE(owed);
        EXPECT_TRUE(
            std::ranges::any_of(owed->labels, [&](const auto& l) { return l.job_id == job_id; }));
    }
}

}  // namespace
}  // namespace native_print::test
