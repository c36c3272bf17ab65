// The pallet sheet: the open pallet's contents printed on the pallet printer through the real
// durable queue, then the pallet closed.
#include "native/native_print/pack/pallet_sheet.h"
#include "core/printer/durable/store.h"
#include "native/native_print/pack/reprint.h"
#include "tests/native/native_print/print_fixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace native_print::test {
namespace {

class PalletSheet : public PrintFixture {
  protected:
    void SetUp() override {
        PrintFixture::SetUp();
        set_printer("palletPrinter", loopback_config("pallet"));
        // Every pack fills its box, and the box closes without a label of its own.
        exec("UPDATE nomenclature SET close_box_counter = 1");
        add_template(7, "b sheet", "B {{pallet_number}}");
        add_template(8, "A sheet",
                     "SHEET {{pallet_number}} N={{total_count}} BOXES={{total_boxes}}");
    }

    // A one-text label document of the given type.
    static json::Json sheet_doc(const std::string& text, const std::string& type = "pallet") {
        return one_text_label(text, type);
    }

    void add_template(int id, const std::string& name, const std::string& text,
                      const std::string& type = "pallet") {
        const json::Json doc = sheet_doc(text, type);
        exec("INSERT INTO labels (id, name, structure) VALUES (" + std::to_string(id) + ", '" +
             name + "', '" + doc.dump() + "')");
    }

    void print_packs(int n) {
        for (int i = 0; i < n; ++i) {
            auto printed = print_pack(services_, request(0.5));
            ASSERT_TRUE(printed) << printed.error().text;
        }
    }

    std::string open_pallet_number() {
        auto open = rows("SELECT number FROM pallet WHERE status = 'Open' ORDER BY id DESC");
        return open.empty() ? "" : open[0]["number"].get<std::string>();
    }

    // The sheets received once there are at least `expected` of them (or after 10 s): the
    // printer may still be reading the last one when the road answers.
    std::vector<std::string> sheets(std::size_t expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (true) {
            std::vector<std::string> out;
            for (auto& label : zpl_labels(printer_.received()))
                if (label.find("SHEET") != std::string::npos) out.push_back(label);
            if (out.size() >= expected || std::chrono::steady_clock::now() >= deadline) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TEST_F(PalletSheet, CarriesEveryBoxAndClosesThePallet) {
    print_packs(3);
    const std::string number = open_pallet_number();
    ASSERT_FALSE(number.empty());

    auto sheet = print_pallet_sheet(services_, std::nullopt);
    ASSERT_TRUE(sheet) << sheet.error().text;
    EXPECT_EQ(sheet->kind, "pallet");
    EXPECT_EQ(sheet->number, number);
    EXPECT_FALSE(sheet->packId);
    EXPECT_TRUE(sheet->warnings.empty());
    ASSERT_TRUE(sheet->receipt);
    ASSERT_EQ(sheets(1).size(), 1u);
    EXPECT_NE(sheets(1)[0].find("SHEET " + number + " N=3 BOXES=3"), std::string::npos);
    EXPECT_EQ(rows("SELECT status FROM pallet WHERE number = '" + number + "'")[0]["status"],
              "Closed");
    EXPECT_EQ(rows("SELECT count(*) AS n FROM printer_delivery_jobs WHERE idempotency_key = "
                   "'native-pallet:" +
                   number + "'")[0]["n"],
              1);
    ASSERT_TRUE(services_.print->last_print());
    EXPECT_EQ(services_.print->last_print()->kind, "pallet");
    EXPECT_EQ(services_.print->last_print()->printer_config["documentName"],
              "Morvenkast pallet " + number);

    auto again = print_pallet_sheet(services_, std::nullopt);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "нет открытой паллеты");
}

// Every label of the native road is owed in the ledger both front ends read, from the very
// record that makes it due: each pack's, each box's its pack filled, and the pallet's sheet.
// A label the printer took is settled by that; a sheet that failed stays owed, and a pallet
// closed without its sheet by the operator's choice declines it.
TEST_F(PalletSheet, EveryLabelOfTheRoadIsOwedFromItsRecordUntilAPrinterTakesIt) {
    add_template(9, "box", "BOX {{box_number}}", "box");
    exec("UPDATE nomenclature SET templates_box_label = 9");
    set_printer("boxPrinter", loopback_config("box"));
    print_packs(2);
    const auto ledger = [&](const std::string& kind) {
        return rows(
            "SELECT COALESCE(settled, 'owed') AS settled, origin FROM due_labels WHERE "
            "kind = '" +
            kind + "' ORDER BY id");
    };
    for (const char* kind : {"pack", "box"}) {
        SCOPED_TRACE(kind);
        const auto owed = ledger(kind);
        ASSERT_EQ(owed.size(), 2u);
        for (const auto& row : owed) {
            EXPECT_EQ(row["settled"], "printed");
            EXPECT_EQ(row["origin"], "native");
        }
    }
    const auto pallet = rows("SELECT id FROM pallet WHERE status = 'Open'")[0]["id"].dump();
    printer_.refuse();
    ASSERT_FALSE(print_pallet_sheet(services_, std::nullopt));
    EXPECT_EQ(rows("SELECT COALESCE(settled, 'owed') AS s FROM due_labels WHERE label_key = "
                   "'record-pallet:" +
                   pallet + "'")[0]["s"],
              "owed");
    auto closed = close_pallet_without_sheet(services_);
    ASSERT_TRUE(closed) << closed.error().text;
    EXPECT_EQ(rows("SELECT COALESCE(settled, 'owed') AS s FROM due_labels WHERE label_key = "
                   "'record-pallet:" +
                   pallet + "'")[0]["s"],
              "declined");
}

TEST_F(PalletSheet, RefusesBeforeAnythingPrints) {
    struct Case {
        const char* name;
        const char* setup;  // SQL run after two packs went into closed boxes
        std::optional<std::int64_t> product;
        const char* error;
        bool printer_off = false;
    };
    const Case cases[] = {
        {"no pallet", "UPDATE pallet SET status = 'Closed'", std::nullopt, "нет открытой паллеты"},
        {"open box with a live pack", "UPDATE boxes SET status = 'Open' WHERE id = 1", std::nullopt,
         "перед печатью паллетного листа закройте текущий короб"},
        {"only deleted packs", "UPDATE pack SET status = 'Deleted'", std::nullopt,
         "в открытой паллете нет продукции"},
        {"no pallet template", "UPDATE labels SET structure = 'not json' WHERE id IN (7, 8)",
         std::nullopt, "не назначен шаблон паллетного листа"},
        {"product template missing", "UPDATE nomenclature SET templates_pallet_label = 99", 1,
         "шаблон этикетки #99 не найден"},
        {"printer off", "SELECT 1", std::nullopt, "принтер паллеты выключен в настройках", true},
    };
    print_packs(2);
    const std::string before = printer_.received();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("SAVEPOINT refusal");
        exec(c.setup);
        auto pallet_printer = loopback_config("pallet");
        pallet_printer["active"] = !c.printer_off;
        set_printer("palletPrinter", pallet_printer);
        auto sheet = print_pallet_sheet(services_, c.product);
        ASSERT_FALSE(sheet);
        EXPECT_EQ(sheet.error().text, c.error);
        exec("ROLLBACK TO refusal");
        exec("RELEASE refusal");
    }
    EXPECT_EQ(printer_.received(), before);
    EXPECT_EQ(rows("SELECT count(*) AS n FROM pallet WHERE status = 'Open'")[0]["n"], 1);
}

// A pallet whose sheet cannot be made closes without it: nothing goes to a printer, the print
// log keeps that it closed without a sheet, and it is refused while a box on it is open or
// there is no open pallet.
TEST_F(PalletSheet, APalletClosesWithoutItsSheetOnlyWithItsBoxesClosed) {
    exec("DELETE FROM labels WHERE id IN (7, 8)");
    print_packs(2);
    const std::string number = open_pallet_number();
    ASSERT_FALSE(number.empty());
    const std::string before = printer_.received();

    exec("UPDATE boxes SET status = 'Open' WHERE id = 1");
    auto refused = close_pallet_without_sheet(services_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "перед закрытием паллеты закройте текущий короб");
    exec("UPDATE boxes SET status = 'Closed' WHERE id = 1");

    auto closed = close_pallet_without_sheet(services_);
    ASSERT_TRUE(closed) << closed.error().text;
    EXPECT_EQ(closed->kind, "pallet");
    EXPECT_EQ(closed->number, number);
    EXPECT_FALSE(closed->receipt);
    EXPECT_EQ(rows("SELECT status FROM pallet WHERE number = '" + number + "'")[0]["status"],
              "Closed");
    EXPECT_EQ(rows("SELECT count(*) AS n FROM print_errors WHERE message = 'Паллета " + number +
                   " закрыта без паллетного листа'")[0]["n"],
              1);
    EXPECT_EQ(printer_.received(), before);

    auto again = close_pallet_without_sheet(services_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "нет открытой паллеты");
}

TEST_F(PalletSheet, ProductTemplateWinsAndTheFallbackIsTheFirstByName) {
    add_template(9, "own", "SHEET OWN");
    print_packs(1);
    exec("UPDATE nomenclature SET templates_pallet_label = 9 WHERE id = 1");
    ASSERT_TRUE(print_pallet_sheet(services_, 1));
    print_packs(1);
    exec("UPDATE nomenclature SET templates_pallet_label = 0 WHERE id = 1");
    ASSERT_TRUE(print_pallet_sheet(services_, 1));
    const auto printed = sheets(2);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_NE(printed[0].find("SHEET OWN"), std::string::npos);
    EXPECT_NE(printed[1].find("N=1"), std::string::npos);  // "A sheet" before "b sheet"
}

// A pallet without a number is keyed by its row: it never shares a job with a pallet that is
// literally numbered "pallet", so neither sheet is swallowed as a duplicate of the other.
TEST_F(PalletSheet, PalletWithoutNumberIsKeyedByItsRow) {
    print_packs(1);
    exec("UPDATE pallet SET number = '' WHERE status = 'Open'");
    const auto id = rows("SELECT id FROM pallet WHERE status = 'Open'")[0]["id"].get<int>();
    auto first = print_pallet_sheet(services_, std::nullopt);
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(first->number, "pallet");
    print_packs(2);
    exec("UPDATE pallet SET number = 'pallet' WHERE status = 'Open'");
    auto second = print_pallet_sheet(services_, std::nullopt);
    ASSERT_TRUE(second) << second.error().text;

    const auto printed = sheets(2);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_NE(printed[1].find("N=2"), std::string::npos);
    const auto keys = rows(
        "SELECT idempotency_key AS k FROM printer_delivery_jobs WHERE idempotency_key LIKE "
        "'native-pallet:%' ORDER BY id");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]["k"], "native-pallet:#" + std::to_string(id));
    EXPECT_EQ(keys[1]["k"], "native-pallet:pallet");
}

// The sheet is on paper when the close fails: the operator is told, the pallet stays open, and
// the next press is the same job, so the sheet is not printed a second time.
TEST_F(PalletSheet, CloseFailureAfterPrintingIsAWarningAndTheRetryPrintsNothingNew) {
    print_packs(2);
    const std::string number = open_pallet_number();
    exec(
        "CREATE TRIGGER no_close BEFORE UPDATE OF status ON pallet BEGIN SELECT RAISE(ABORT, "
        "'pallet is locked'); END");
    auto sheet = print_pallet_sheet(services_, std::nullopt);
    ASSERT_TRUE(sheet) << sheet.error().text;
    ASSERT_EQ(sheet->warnings.size(), 1u);
    EXPECT_TRUE(sheet->warnings[0].starts_with("pallet " + number + " printed; close failed: "))
        << sheet->warnings[0];
    EXPECT_NE(sheet->warnings[0].find("pallet is locked"), std::string::npos);
    EXPECT_EQ(rows("SELECT level FROM print_errors WHERE message LIKE 'pallet %'")[0]["level"],
              "ERROR");
    EXPECT_EQ(open_pallet_number(), number);

    exec("DROP TRIGGER no_close");
    auto retry = print_pallet_sheet(services_, std::nullopt);
    ASSERT_TRUE(retry) << retry.error().text;
    EXPECT_TRUE(retry->warnings.empty());
    EXPECT_EQ(sheets(1).size(), 1u);
    EXPECT_EQ(open_pallet_number(), "");
}

TEST_F(PalletSheet, SecondPressWhileOneRunsIsRefused) {
    print_packs(1);
    auto held = services_.print->begin_print_operation();
    ASSERT_TRUE(held);
    auto sheet = print_pallet_sheet(services_, std::nullopt);
    ASSERT_FALSE(sheet);
    EXPECT_EQ(sheet.error().text, "другая операция печати или учёта уже выполняется");
}

}  // namespace
}  // namespace native_print::test

namespace native_print::test {
namespace {

// The printer never answered within the wait: the sheet may still come out, so it is no
// failure. The pallet is done with, the operator is warned, and the reprint button repeats
// this sheet with a duplicate warning, also after a restart.
TEST_F(PalletSheet, AnUnansweredSheetIsUncertainAndItsReprintWarnsOfADuplicate) {
    print_packs(2);
    const std::string number = open_pallet_number();
    const json::Json doc = sheet_doc("SHEET {{pallet_number}}");
    const json::Json data = {{"pallet_number", number}};

    // A sheet that surely never reached the printer failed: the pallet stays open, and the
    // sheet is the last label tried, so ПОВТОР repeats it and not the pack before it.
    auto failed = finish_pallet_sheet(services_, {number, loopback_config("pallet"), doc, data},
                                      common::fail("printer queue is full (capacity 64)"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "printer queue is full (capacity 64)");
    EXPECT_EQ(open_pallet_number(), number);
    EXPECT_EQ(services_.print->last_print()->kind, "pallet");
    EXPECT_FALSE(services_.print->last_print()->uncertain);

    auto sheet =
        finish_pallet_sheet(services_, {number, loopback_config("pallet"), doc, data},
                            printer::delivery_unconfirmed("printer job completion timed out"));
    ASSERT_TRUE(sheet) << sheet.error().text;
    EXPECT_TRUE(sheet->uncertain);
    EXPECT_FALSE(sheet->receipt);
    EXPECT_EQ(sheet->uncertainCause, "printer job completion timed out");
    EXPECT_TRUE(sheet->warnings.empty());  // the screen says it in its own language
    EXPECT_EQ(open_pallet_number(), "");
    const auto logged =
        rows("SELECT message FROM print_errors WHERE message LIKE 'Паллетный лист%'");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0]["message"].get<std::string>().find("лист может быть напечатан"),
              std::string::npos);
    ASSERT_EQ(services_.print->last_print()->kind, "pallet");
    EXPECT_TRUE(services_.print->last_print()->uncertain);
    // After a restart the print store says the same of the sheet's job, which the road left
    // there in the state the printer's silence gave it.
    auto& store = services_.station->printers()->store();
    auto config = printer::parse_device_config(loopback_config("pallet"));
    ASSERT_TRUE(config);
    config->job_idempotency_key = "native-pallet:" + number;
    const printer::PrintAction action = printer::RawAction{{'S'}};
    auto job = printer::durable::register_job(store, *config, printer::physical_key(*config),
                                              printer::job_fingerprint(action), action);
    ASSERT_TRUE(job && job->is_new());
    ASSERT_TRUE(printer::durable::mark_sending(store, job->job_id()));
    ASSERT_TRUE(printer::durable::mark_terminal(
        store, job->job_id(), printer::durable::JobState::Sending,
        printer::durable::JobState::Uncertain, "printer job completion timed out"));
    const auto restarted = restarted_print_state()->last_print();
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->kind, "pallet");
    EXPECT_EQ(restarted->number, number);
    EXPECT_TRUE(restarted->uncertain);

    auto repeat = reprint_last(services_);
    ASSERT_TRUE(repeat) << repeat.error().text;
    // Asked first, nothing sent; the answer sends it.
    EXPECT_EQ(repeat->question, RepeatQuestion::may_be_on_paper);
    EXPECT_TRUE(rows("SELECT id FROM printer_delivery_jobs WHERE idempotency_key LIKE "
                     "'native-repeat:%'")
                    .empty());
    repeat = reprint_last(services_, {.confirmed = label_key(*services_.print->last_print())});
    ASSERT_TRUE(repeat) << repeat.error().text;
    // The repeat names the sheet it sent again and that its first print may be on paper; the
    // screen says so in its own language.
    ASSERT_TRUE(repeat->repeated);
    EXPECT_EQ(repeat->repeated->kind, "pallet");
    EXPECT_EQ(repeat->repeated->number, number);
    EXPECT_TRUE(repeat->repeated->first_uncertain);
    EXPECT_TRUE(repeat->warnings.empty());
    ASSERT_EQ(sheets(1).size(), 1u);
    EXPECT_NE(sheets(1)[0].find("SHEET " + number), std::string::npos);
}

TEST_F(PalletSheet, AConfirmedSheetsReprintCarriesNoWarning) {
    print_packs(1);
    ASSERT_TRUE(print_pallet_sheet(services_, std::nullopt));
    EXPECT_FALSE(services_.print->last_print()->uncertain);
    auto repeat = reprint_last(services_);
    ASSERT_TRUE(repeat) << repeat.error().text;
    EXPECT_TRUE(repeat->warnings.empty());
}

}  // namespace
}  // namespace native_print::test
