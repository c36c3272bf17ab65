// The native station's labels where a tap, a refusal or a stop comes between the operator and
// the printer, against the real back end, a real database and loopback printers for the packs
// and the boxes: ПОВТОР tapped twice or three times makes one copy at the printer its label
// went to; the refusal beside another product's open box leads to a way out that closes that
// box with its label, also once a synchronisation has withdrawn its product, and the item is
// then packed; a label a kill cut on its way, or one that failed, is named at the next start
// and printed again only on the operator's answer.
#include "core/operational/database.h"
#include "core/persisted/printer_config.h"
#include "core/processor/import.h"
#include "core/sqlite/connection.h"
#include "core/transfer/demo.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/production/owed_labels.h"
#include "platform/process/process.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;
using native_print::test::zpl_labels;

constexpr std::int64_t kCheese = 1;  // the demo's weighed products
constexpr std::int64_t kSausage = 2;

// A station on a data folder with the demo catalogue, its pack printer and its box printer each
// a loopback printer of its own; every product has a box label. Printing on a stable weight is
// off unless a test turns it on. start() and stop() are a start and a clean stop of the station.
class StationLabels : public testing::Test {
  protected:
    void SetUp() override {
        start();
        if (HasFatalFailure()) return;
        auto seeded = native_test::seed_demo_station(*runtime, pack_printer.port(), true);
        ASSERT_TRUE(seeded) << seeded.error().text;
        const auto& persisted = *runtime->services->station->persisted();
        json::Json config = persisted::load_printer_config(persisted);
        config["boxPrinter"]["port"] = box_printer.port();
        config["autoPrintOnStable"] = false;
        ASSERT_TRUE(persisted::save_printer_config(persisted, config));
        exec("UPDATE nomenclature SET templates_box_label = templates_pack_label");
        choose(kCheese);
    }
    void TearDown() override { stop(); }

    void start() {
        root = std::make_unique<weighing::RootState>();
        runtime.emplace(*root, nullptr, Switches{});
        auto attached = native_test::attach_backend(*runtime, dir.path());
        ASSERT_TRUE(attached) << attached.error().text;
        root->set_operator_bypass_active(true);
        root->set_batch_number(QStringLiteral("B-1"));
        root->set_marking_date(QStringLiteral("15.01.2026"));
        QObject::connect(root.get(), &weighing::RootState::toast_textChanged, root.get(),
                         [this] { toasts.push_back(root->toast_text()); });
    }
    void stop() {
        if (runtime) native_test::detach_backend(*runtime);
        runtime.reset();
        root.reset();
    }

    // The product the weighing screen works on.
    void choose(std::int64_t product) {
        auto row = native_print::find_product(*runtime->services->station->database(), product);
        ASSERT_TRUE(row && *row);
        runtime->selected_product_id = product;
        runtime->selected_product_record = native_ui::parse_product(**row).value();
    }
    void set_pack_printer(int port) {
        const auto& persisted = *runtime->services->station->persisted();
        json::Json config = persisted::load_printer_config(persisted);
        config["packPrinter"]["port"] = port;
        ASSERT_TRUE(persisted::save_printer_config(persisted, config));
    }
    void print_automatically() {
        runtime->auto_print.enabled = true;
        runtime->auto_print.armed = true;
        root->set_auto_print_enabled(true);
    }

    void reading(double kg) { native_test::reading(*runtime, kg); }
    bool tick_until(const std::function<bool()>& done) {
        return native_test::tick_until(*runtime, done);
    }
    bool idle() {
        return tick_until(
            [&] { return runtime->print_roads == 0 && !runtime->auto_print.in_flight; });
    }
    // Ticks for `gap`, as the station's timer would while the operator's finger is in the air.
    void tick_for(std::chrono::milliseconds gap) {
        const auto until = std::chrono::steady_clock::now() + gap;
        while (std::chrono::steady_clock::now() < until) {
            runtime->tick();
            std::this_thread::sleep_for(5ms);
        }
    }

    // An item of `kg` on the emptied pan, pressed: its pack and its label.
    void press_item(double kg) {
        reading(0.0);
        reading(kg);
        const auto before = count("SELECT count(*) AS n FROM pack");
        root->print_pack();
        ASSERT_TRUE(idle());
        ASSERT_EQ(count("SELECT count(*) AS n FROM pack"), before + 1)
            << root->alert_text().toStdString();
    }

    // A station in a process of its own records a pack (whose label, or with `box` the label of
    // the box it fills, the printer takes and never answers behind) and is killed while that
    // label is on its way; the station of this test is stopped meanwhile and not started again.
    void cut_a_label(bool box) {
        namespace proc = platform::process;
        exec(std::string("UPDATE nomenclature SET close_box_counter = ") + (box ? "1" : "0") +
             " WHERE id = 1");
        stop();
        auto& cut = box ? box_printer : pack_printer;
        const auto ready = dir.path() / ("ready-" + std::to_string(++children));
        auto child = proc::spawn(NATIVE_PRINT_CRASH_CHILD,
                                 {.args = {"one", dir.path().string(), ready.string(),
                                           (dir.path() / "announced").string()}});
        ASSERT_TRUE(child) << child.error().text;
        ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(ready); }))
            << "the child never started";
        // From now on the printer takes the label and answers behind it only long after.
        cut.answer_status(support::kZplReadyStatus, 600s);
        const std::size_t copies = labels_at(cut);
        std::ofstream(ready.string() + ".go") << "go";
        const std::string on_its_way =
            std::string(
                "SELECT count(*) AS n FROM printer_delivery_jobs WHERE state = 'sending' AND "
                "idempotency_key LIKE ") +
            (box ? "'native-box:%'" : "'native-pack:%'");
        // Read from the file: the station that writes it runs in the child.
        const auto on_its_way_now = [&] {
            auto db =
                sqlite::Connection::open(dir.path() / "client_data.db", sqlite::OpenMode::ReadOnly);
            if (!db) return false;
            auto found = operational::query_json_rows(*db, on_its_way, {});
            return found && !found->empty() && (*found)[0]["n"].get<std::int64_t>() == 1;
        };
        ASSERT_TRUE(wait_for(on_its_way_now)) << "the label never went on its way";
        ASSERT_TRUE(wait_for([&] { return labels_at(cut) == copies + 1; }));
        ASSERT_TRUE(child->kill());
        ASSERT_TRUE(child->wait_for(10s));
        cut.answer_status(support::kZplReadyStatus);
    }
    // A start of the station on the same folder that reads what it owes.
    void start_and_look() {
        start();
        if (HasFatalFailure()) return;
        choose(kCheese);
        look_for_owed_labels(*runtime);
        ASSERT_TRUE(tick_until([&] { return runtime->owed_labels_read; }));
        runtime->tick();
    }

    void exec(const std::string& sql) {
        auto lock = runtime->services->station->database()->lock();
        ASSERT_TRUE(lock);
        auto done = (**lock).exec(sql);
        ASSERT_TRUE(done) << done.error().text;
    }
    std::vector<json::Json> rows(const std::string& sql) {
        auto lock = runtime->services->station->database()->lock();
        auto out = operational::query_json_rows(**lock, sql, {});
        EXPECT_TRUE(out) << out.error().text;
        return out ? *out : std::vector<json::Json>{};
    }
    std::int64_t count(const std::string& sql) {
        const auto found = rows(sql);
        return found.empty() ? -1 : found[0]["n"].get<std::int64_t>();
    }
    static std::size_t labels_at(const support::LoopbackPrinter& printer) {
        return zpl_labels(printer.print_data()).size();
    }
    // Polls `done` with no station of this process running; the bound only keeps a broken
    // build from hanging.
    static bool wait_for(const std::function<bool()>& done) {
        for (int i = 0; i < 30000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }
    bool told(const QString& text) const {
        return std::find(toasts.begin(), toasts.end(), text) != toasts.end();
    }

    support::TempDir dir;
    support::LoopbackPrinter pack_printer;
    support::LoopbackPrinter box_printer;
    std::unique_ptr<weighing::RootState> root;
    std::optional<NativeRuntime> runtime;
    std::vector<QString> toasts;
    int children = 0;
};

// Whether the printers answer the status query behind each label (a ready printer), or never
// answer one, as the README's stand-in printer (socat) does.
class RepeatTaps : public StationLabels, public testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            pack_printer.answer_status(support::kZplReadyStatus);
            box_printer.answer_status(support::kZplReadyStatus);
        }
        StationLabels::SetUp();
    }
};

// One tap, one copy: taps on ПОВТОР 0.05 to 0.6 s apart, while the repeat is on its way or
// within a second after it, make one copy of the pack's or the box's label, at the printer that
// label went to, and say that no second copy is printed; a tap well after the copy came back
// is a copy of its own. Counted at the printers and in the print store.
TEST_P(RepeatTaps, TapsOnPovtorMakeOneCopyAtThePrinterOfTheLabelsKind) {
    struct Tap {
        std::chrono::milliseconds gap;  // after the previous tap
        bool after_answer = false;      // counted from the previous repeat's answer on screen
    };
    struct Case {
        const char* name;
        const char* kind;  // the label repeated: "pack" or "box"
        std::vector<Tap> taps;
        int copies;
    };
    const Case cases[] = {
        {"a pack, a double tap 0.1 s apart", "pack", {{0ms}, {100ms}}, 1},
        {"a pack, a double tap 0.3 s apart", "pack", {{0ms}, {300ms}}, 1},
        {"a pack, a double tap 0.6 s apart", "pack", {{0ms}, {600ms}}, 1},
        {"a pack, a triple tap 0.05 s apart", "pack", {{0ms}, {50ms}, {50ms}}, 1},
        {"a box, a double tap 0.3 s apart", "box", {{0ms}, {300ms}}, 1},
        {"a box, a triple tap 0.05 and 0.6 s apart", "box", {{0ms}, {50ms}, {600ms}}, 1},
        {"a pack, a tap 1.5 s after the copy", "pack", {{0ms}, {1500ms, true}}, 2},
        {"a box, a tap 1.5 s after the copy", "box", {{0ms}, {1500ms, true}}, 2},
    };
    double kg = 0.40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        press_item(kg += 0.01);
        if (HasFatalFailure()) return;
        if (std::string_view(c.kind) == "box") {
            root->close_box();
            ASSERT_TRUE(idle());
            ASSERT_EQ(root->box_package_count(), 0) << root->alert_text().toStdString();
        }
        ASSERT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
        const bool box = std::string_view(c.kind) == "box";
        auto& own = box ? box_printer : pack_printer;
        auto& other = box ? pack_printer : box_printer;
        ASSERT_TRUE(tick_until([&] { return labels_at(own) > 0; }));
        const std::size_t own_before = labels_at(own), other_before = labels_at(other);
        const auto repeats_before = count(
            "SELECT count(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE "
            "'native-repeat:%'");
        const auto last = runtime->print_state->last_print();
        ASSERT_TRUE(last && last->kind == c.kind);
        toasts.clear();

        for (const auto& tap : c.taps) {
            if (tap.after_answer) {
                ASSERT_TRUE(tick_until([&] { return !root->reprint_busy(); }));
            }
            tick_for(tap.gap);
            root->reprint_last();
        }
        ASSERT_TRUE(idle());
        ASSERT_FALSE(root->reprint_busy());
        EXPECT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
        EXPECT_EQ(count("SELECT count(*) AS n FROM printer_delivery_jobs WHERE idempotency_key "
                        "LIKE 'native-repeat:%'"),
                  repeats_before + c.copies);
        ASSERT_TRUE(tick_until([&] { return labels_at(own) >= own_before + c.copies; }));
        EXPECT_EQ(labels_at(own), own_before + c.copies);
        EXPECT_EQ(labels_at(other), other_before) << "a repeat went to the other printer";
        const QString name =
            label_name(*root, last->kind, last->number, last->product_name.value_or(""));
        const bool refused = static_cast<int>(c.taps.size()) > c.copies;
        EXPECT_EQ(told(root->repeat_already_sent_text().arg(name)), refused)
            << "the toasts: "
            << QStringList(toasts.begin(), toasts.end()).join(" | ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Printers, RepeatTaps, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Ready" : "Silent";
                         });

// The refusal beside another product's open box, followed through each of its answers: ОТМЕНА
// leaves that box open and records nothing, and the line never speaks of a print error;
// ЗАКРЫТЬ КОРОБ closes that very box with its label at the box printer, and the item is packed.
// Also when a synchronisation has withdrawn the box's product from the catalogue (its box is
// named by the name kept with it and closes with its label all the same, or, where nothing of
// its label was kept, is said and closed to close without one), and with the automatic print,
// which packs the waiting item by itself once the box is closed.
TEST_F(StationLabels, TheOpenBoxRefusalsWayOutClosesThatBoxAndTheItemIsPacked) {
    struct Case {
        const char* name;
        bool withdrawn;    // a full synchronisation without the box's product
        bool automatic;    // printing on a stable weight
        bool kept = true;  // what its label is drawn from was kept with the box
    };
    const Case cases[] = {
        {"pressed", false, false},
        {"pressed, the product withdrawn", true, false},
        {"printed by itself, the product withdrawn", true, true},
        {"pressed, the product withdrawn, nothing kept of its label", true, false, false},
    };
    double kg = 0.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withdrawn) {
            // The catalogue as the server sends it, the sausage back in it.
            auto document = transfer::demo_document("2.0.4", "2026-12-18T10:00:00Z");
            auto imported = processor::import_unified_data(*runtime->services->station->persisted(),
                                                           "2.0.4", document);
            ASSERT_TRUE(imported) << imported.error().text;
            exec("UPDATE nomenclature SET templates_box_label = templates_pack_label");
        }
        // A sausage in its box, left open.
        choose(kSausage);
        press_item(kg += 0.01);
        if (HasFatalFailure()) return;
        const auto open = rows("SELECT id, number FROM boxes WHERE status = 'Open'");
        ASSERT_EQ(open.size(), 1u);
        const std::int64_t box_id = open[0]["id"].get<std::int64_t>();
        // As a box the other station filled: nothing of its label is kept here.
        if (!c.kept)
            exec("DELETE FROM native_box_label_sources WHERE box_id = " + std::to_string(box_id));
        const QString box_number = QString::fromStdString(open[0]["number"].get<std::string>());
        if (c.withdrawn) {
            auto document = transfer::demo_document("2.0.4", "2026-12-18T11:00:00Z");
            auto& products = document["payload"]["nomenclature"];
            products.erase(std::remove_if(products.begin(), products.end(),
                                          [](const auto& p) { return p["id"] == kSausage; }),
                           products.end());
            auto imported = processor::import_unified_data(*runtime->services->station->persisted(),
                                                           "2.0.4", document);
            ASSERT_TRUE(imported) << imported.error().text;
            exec("UPDATE nomenclature SET templates_box_label = templates_pack_label");
            ASSERT_EQ(count("SELECT count(*) AS n FROM nomenclature WHERE id = 2"), 0);
        }

        // A cheese on the pan beside it.
        choose(kCheese);
        if (c.automatic) print_automatically();
        const auto packs = count("SELECT count(*) AS n FROM pack");
        const std::size_t pack_labels = labels_at(pack_printer),
                          box_labels = labels_at(box_printer);
        const QString asked = root->table_text(
            c.kept ? u"box_elsewhere_question_text" : u"box_elsewhere_question_gone_text",
            {box_number,
             c.kept ? u"Колбаса Докторская"_qs
                    : root->table_text(u"box_elsewhere_unknown_product_text",
                                       {QString::number(kSausage)}),
             u"1"_qs, u"Весовая станция"_qs});
        // The first time the item comes (printed by itself, or pressed); the second time the
        // operator, who left the box open, presses for it.
        const auto refused = [&](bool first) {
            if (first) {
                reading(0.0);
                reading(kg += 0.01);
            }
            if (!c.automatic || !first) root->print_pack();
            ASSERT_TRUE(tick_until([&] { return !root->box_elsewhere_text().isEmpty(); }));
            ASSERT_TRUE(idle());
            EXPECT_EQ(root->box_elsewhere_text(), asked);
            EXPECT_EQ(count("SELECT count(*) AS n FROM pack"), packs) << "recorded beside the box";
            EXPECT_EQ(labels_at(pack_printer), pack_labels);
            EXPECT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
            if (c.automatic) {
                EXPECT_EQ(root->auto_print_status(), root->auto_print_box_elsewhere_text());
            }
            EXPECT_NE(root->auto_print_status(), root->auto_print_print_error_text());
        };

        refused(true);
        if (HasFatalFailure()) return;
        root->box_elsewhere_cancel();
        EXPECT_EQ(root->box_elsewhere_text(), QString());
        // The load waits beside the open box: not refused again by itself, nothing recorded.
        offer_last_reading(*runtime);
        ASSERT_TRUE(idle());
        EXPECT_EQ(root->box_elsewhere_text(), QString());
        EXPECT_EQ(count("SELECT count(*) AS n FROM pack"), packs);
        EXPECT_EQ(
            rows("SELECT status FROM boxes WHERE id = " + std::to_string(box_id))[0]["status"],
            "Open");
        EXPECT_NE(root->auto_print_status(), root->auto_print_print_error_text());

        refused(false);
        if (HasFatalFailure()) return;
        root->box_elsewhere_close();
        EXPECT_EQ(root->box_elsewhere_text(), QString());
        ASSERT_TRUE(idle());
        EXPECT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
        const auto closed = rows(
            "SELECT b.status, j.state FROM boxes b LEFT JOIN printer_delivery_jobs j ON "
            "j.idempotency_key = 'native-box:' || b.id WHERE b.id = " +
            std::to_string(box_id));
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(closed[0]["status"], "Closed");
        if (c.kept) {
            EXPECT_EQ(closed[0]["state"], "accepted") << "the box closed without its label";
            ASSERT_TRUE(tick_until([&] { return labels_at(box_printer) == box_labels + 1; }));
        } else {
            EXPECT_TRUE(closed[0]["state"].is_null()) << "a box label drawn from nothing";
            EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [&](const QString& toast) {
                return toast.startsWith(root->table_text(u"success_box_product_gone_text"));
            }));
        }
        const std::size_t box_labels_after = labels_at(box_printer);

        // The item: by itself once the box is closed, or at the next press.
        if (!c.automatic) root->print_pack();
        ASSERT_TRUE(
            tick_until([&] { return count("SELECT count(*) AS n FROM pack") == packs + 1; }));
        ASSERT_TRUE(idle());
        EXPECT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
        EXPECT_EQ(
            rows("SELECT nomenclature_id FROM pack ORDER BY id DESC LIMIT 1")[0]["nomenclature_id"],
            kCheese);
        ASSERT_TRUE(tick_until([&] { return labels_at(pack_printer) == pack_labels + 1; }));
        EXPECT_EQ(labels_at(box_printer), box_labels_after);

        // The next case starts without an open box and prints by a press.
        root->close_box();
        ASSERT_TRUE(idle());
        runtime->auto_print.enabled = false;
        root->set_auto_print_enabled(false);
    }
}

// ПОВТОР reads what became of the last label's item from the ledger, not from the kept label:
// a label that failed (its kept label says nothing of paper) and was printed since from the
// working screen's band, or whose retry a stopped printer holds, is asked as a second copy and
// sends nothing before the answer; one still owed and never sent prints at once as its first copy.
TEST_F(StationLabels, PovtorOfALabelThatFailedAsksOnlyWhereTheLedgerKnowsItOnPaper) {
    struct Case {
        const char* name;
        bool retried;              // printed from the start card before ПОВТОР
        bool paused;               // the printer holds what it is sent, stopped
        const char16_t* question;  // none: printed at once
    };
    const Case cases[] = {
        {"never sent", false, false, nullptr},
        {"printed since from the band", true, false, u"reprint_printed_ask_text"},
        {"its retry held by a stopped printer", true, true, u"reprint_held_ask_text"},
    };
    // The printer back, the next print goes to it at once: no fail-fast hold in between.
    const support::ScopedEnv no_hold("MORVENKAST_PRINTER_FAIL_FAST_MS", "0");
    stop();
    start();
    if (HasFatalFailure()) return;
    choose(kCheese);
    // ПОВТОР comes at once after the band's print: no quiet window of a double tap between.
    runtime->print_state->repeats = std::make_shared<printer::RepeatWindow>(0ms);
    double kg = 0.7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A printer of its own for each case: a refused port listens again once.
        support::LoopbackPrinter printer;
        printer.answer_status(support::kZplReadyStatus);
        set_pack_printer(printer.port());
        if (HasFatalFailure()) return;
        printer.refuse();
        press_item(kg += 0.01);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(root->alert_visible()) << "the label did not fail";
        root->set_alert_visible(false);
        const auto number = rows("SELECT number FROM pack ORDER BY id DESC LIMIT 1")[0]["number"]
                                .get<std::string>();
        const QString name = label_name(*root, "pack", number, "Сыр Российский 45%");
        printer.accept_again();
        if (c.paused) printer.answer_status(support::kZplPausedStatus);
        if (c.retried) {
            // From the working screen's band, which names it; its card prints it.
            ASSERT_TRUE(tick_until([&] { return !root->owed_band_text().isEmpty(); }));
            root->owed_band_print();
            ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
            const std::size_t before = labels_at(printer);
            root->owed_label_print();
            ASSERT_TRUE(idle());
            ASSERT_TRUE(tick_until([&] { return labels_at(printer) == before + 1; }));
            root->set_alert_visible(false);
        }
        const std::size_t before = labels_at(printer);
        root->reprint_last();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(tick_until([&] { return !root->reprint_busy(); }));
        EXPECT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
        if (!c.question) {
            EXPECT_EQ(root->reprint_ask_text(), QString());
            ASSERT_TRUE(tick_until([&] { return labels_at(printer) == before + 1; }));
            EXPECT_EQ(count("SELECT count(*) AS n FROM due_labels WHERE settled = 'printed' AND "
                            "label_key = 'record-pack:' || (SELECT MAX(id) FROM pack)"),
                      1);
        } else {
            EXPECT_EQ(root->reprint_ask_text(), root->table_text(c.question, {name}))
                << QStringList(toasts.begin(), toasts.end()).join(" | ").toStdString();
            EXPECT_EQ(labels_at(printer), before) << "a second copy unasked";
            // The answer "print another" sends that one copy.
            root->reprint_ask_print();
            ASSERT_TRUE(idle());
            ASSERT_TRUE(tick_until([&] { return labels_at(printer) == before + 1; }));
            EXPECT_EQ(root->reprint_ask_text(), QString());
        }
        EXPECT_EQ(labels_at(printer), before + 1);
        // What was owed is settled or answered for the next case.
        exec("UPDATE due_labels SET settled = 'printed' WHERE settled IS NULL");
    }
}

// The labels a stop left owed, named at the start. A station in a process of its own is killed
// while a label is on its way (the printer took it and has not answered behind it): a pack's
// label, and the label of the box the pack filled. At the next start the screen names that
// label, says what to look at and asks; ОТМЕНА sends nothing, "print another" one copy more.
TEST_F(StationLabels, ALabelAKillCutOnItsWayIsNamedAtTheStartAndPrintedAgainOnlyOnTheAnswer) {
    struct Case {
        const char* name;
        bool box;    // the kill cuts the box label (the pack fills its box)
        bool again;  // the answer: print another, or ОТМЕНА
    };
    const Case cases[] = {
        {"a pack's label, printed again", false, true},
        {"a pack's label, left", false, false},
        {"a box's label, printed again", true, true},
        {"a box's label, left", true, false},
    };
    pack_printer.answer_status(support::kZplReadyStatus);
    box_printer.answer_status(support::kZplReadyStatus);
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        auto& cut = c.box ? box_printer : pack_printer;
        const std::size_t copies = labels_at(cut);
        cut_a_label(c.box);
        if (HasFatalFailure()) return;

        // The start.
        start();
        if (HasFatalFailure()) return;
        choose(kCheese);
        const auto cut_job =
            rows(std::string("SELECT job_id, state FROM printer_delivery_jobs "
                             "WHERE idempotency_key LIKE ") +
                 (c.box ? "'native-box:%'" : "'native-pack:%'") + " ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(cut_job.size(), 1u);
        EXPECT_EQ(cut_job[0]["state"], "uncertain");
        look_for_owed_labels(*runtime);
        ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
        const auto named =
            rows(c.box ? "SELECT number FROM boxes ORDER BY id DESC LIMIT 1"
                       : "SELECT number FROM pack ORDER BY id DESC LIMIT 1")[0]["number"]
                .get<std::string>();
        EXPECT_EQ(root->owed_label_text(),
                  root->table_text(
                      u"owed_label_cut_text",
                      {label_name(*root, c.box ? "box" : "pack", named, "Сыр Российский 45%"),
                       root->table_text(c.box ? u"owed_label_look_box_text"
                                              : u"owed_label_look_pack_text")}));
        EXPECT_EQ(root->owed_label_confirm(), root->reprint_ask_print_caption());
        EXPECT_EQ(labels_at(cut), copies + 1) << "printed again before the answer";

        if (c.again) {
            root->owed_label_print();
            ASSERT_TRUE(idle());
            EXPECT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
            ASSERT_TRUE(tick_until([&] { return labels_at(cut) == copies + 2; }));
            EXPECT_EQ(rows("SELECT state FROM printer_delivery_jobs WHERE job_id = '" +
                           cut_job[0]["job_id"].get<std::string>() + "'")[0]["state"],
                      "accepted");
        } else {
            // ОТМЕНА is an answer, kept: the next start tells it from no answer.
            root->owed_label_skip();
            ASSERT_TRUE(idle());
            ASSERT_TRUE(tick_until([&] {
                return count("SELECT count(*) AS n FROM due_labels WHERE answer = 'no-copy'") ==
                       run / 2;
            }));
        }
        EXPECT_EQ(root->owed_label_text(), QString());
        EXPECT_TRUE(runtime->owed_labels.empty()) << "more than the one label was owed";
        EXPECT_EQ(labels_at(cut), copies + (c.again ? 2 : 1));
        // Nothing else was owed: the next start asks nothing more of this label.
        stop();
        start();
        if (HasFatalFailure()) return;
        look_for_owed_labels(*runtime);
        ASSERT_TRUE(tick_until([&] { return runtime->owed_labels_read; }));
        EXPECT_EQ(root->owed_label_text(), QString());
    }
}

// A label whose fate a stop cut stays owed until its question is answered: every start names it,
// at its start and on the working screen, however many starts end before an answer, and nothing
// prints by itself; ОТМЕНА is kept as the answer, and no later start asks again.
TEST_F(StationLabels, ALabelAStopCutIsNamedAtEveryStartUntilItsQuestionIsAnswered) {
    pack_printer.answer_status(support::kZplReadyStatus);
    box_printer.answer_status(support::kZplReadyStatus);
    const std::size_t copies = labels_at(pack_printer);
    cut_a_label(false);
    if (HasFatalFailure()) return;
    for (int unanswered = 1; unanswered <= 3; ++unanswered) {
        SCOPED_TRACE("start " + std::to_string(unanswered) + " without an answer");
        start_and_look();
        if (HasFatalFailure()) return;
        const auto number = rows("SELECT number FROM pack ORDER BY id DESC LIMIT 1")[0]["number"]
                                .get<std::string>();
        const QString name = label_name(*root, "pack", number, "Сыр Российский 45%");
        ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
        EXPECT_EQ(root->owed_label_text(),
                  root->table_text(u"owed_label_cut_text",
                                   {name, root->table_text(u"owed_label_look_pack_text")}));
        EXPECT_EQ(root->owed_label_confirm(), root->reprint_ask_print_caption());
        ASSERT_TRUE(tick_until([&] {
            return root->owed_band_text() == root->table_text(u"owed_band_unsure_text", {name});
        })) << root->owed_band_text().toStdString();
        EXPECT_EQ(labels_at(pack_printer), copies + 1) << "printed by itself";
        stop();
    }
    start_and_look();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
    root->owed_label_skip();
    ASSERT_TRUE(tick_until([&] {
        return count("SELECT count(*) AS n FROM due_labels WHERE answer = 'no-copy'") == 1 &&
               root->owed_band_text().isEmpty();
    }));
    stop();
    start_and_look();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tick_until([&] { return !runtime->guards.owed_band.in_flight; }));
    EXPECT_EQ(root->owed_label_text(), QString());
    EXPECT_EQ(root->owed_band_text(), QString());
    EXPECT_EQ(labels_at(pack_printer), copies + 1);
}

// A label that may be on paper stays so through a failed second copy: after its asked copy was
// refused on connect (not one byte sent), the next start asks it again as a second copy, never
// as a label not printed, and sends nothing before the answer.
TEST_F(StationLabels, ALabelWhoseSecondCopyFailedIsAskedAsASecondCopyAgain) {
    pack_printer.answer_status(support::kZplReadyStatus);
    box_printer.answer_status(support::kZplReadyStatus);
    const std::size_t copies = labels_at(pack_printer);
    cut_a_label(false);
    if (HasFatalFailure()) return;
    pack_printer.refuse();
    start_and_look();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
    root->owed_label_print();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(root->alert_visible()) << "the second copy did not fail";
    EXPECT_EQ(rows("SELECT state FROM printer_delivery_jobs WHERE idempotency_key LIKE "
                   "'native-pack:%' ORDER BY id DESC LIMIT 1")[0]["state"],
              "failed");
    stop();

    pack_printer.accept_again();
    start_and_look();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
    const auto number =
        rows("SELECT number FROM pack ORDER BY id DESC LIMIT 1")[0]["number"].get<std::string>();
    EXPECT_EQ(root->owed_label_text(),
              root->table_text(u"owed_label_unsure_text",
                               {label_name(*root, "pack", number, "Сыр Российский 45%"),
                                root->table_text(u"owed_label_look_pack_text")}));
    EXPECT_EQ(root->owed_label_confirm(), root->reprint_ask_print_caption());
    EXPECT_EQ(labels_at(pack_printer), copies + 1) << "printed before the answer";
}

// An owed label is named however old: one that failed more than a day before the start (a
// weekend between) is asked about as one that failed a minute before.
TEST_F(StationLabels, ALabelThatFailedMoreThanADayBeforeTheStartIsAsked) {
    pack_printer.refuse();
    press_item(0.57);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(root->alert_visible()) << "the label did not fail";
    root->set_alert_visible(false);
    stop();
    {
        auto db = sqlite::Connection::open(dir.path() / "client_data.db");
        ASSERT_TRUE(db);
        ASSERT_TRUE(
            db->exec("UPDATE printer_delivery_jobs SET created_at_ms = created_at_ms - 90000000, "
                     "updated_at_ms = updated_at_ms - 90000000; UPDATE due_labels SET created_at = "
                     "datetime(created_at, '-25 hours'); UPDATE pack SET created_at = "
                     "datetime(created_at, '-25 hours')"));
    }
    pack_printer.accept_again();
    start_and_look();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
    const auto number =
        rows("SELECT number FROM pack ORDER BY id DESC LIMIT 1")[0]["number"].get<std::string>();
    EXPECT_TRUE(root->owed_label_text().startsWith(root->table_text(
        u"owed_label_failed_text", {label_name(*root, "pack", number, "Сыр Российский 45%")})))
        << root->owed_label_text().toStdString();
    EXPECT_EQ(root->owed_label_cancel(), root->owed_label_decline_caption());
}

// A label a stopped printer was holding when the station stopped (paused; a power cut of both
// takes it from the printer) is named at the next start too, as one that may be on paper.
TEST_F(StationLabels, ALabelAStoppedPrinterHeldIsNamedAtTheNextStart) {
    pack_printer.answer_status(support::kZplPausedStatus);
    press_item(0.58);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rows("SELECT state FROM printer_delivery_jobs ORDER BY id DESC LIMIT 1")[0]["state"],
              "uncertain");
    const auto number =
        rows("SELECT number FROM pack ORDER BY id DESC LIMIT 1")[0]["number"].get<std::string>();
    stop();
    start_and_look();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
    EXPECT_EQ(root->owed_label_text(),
              root->table_text(u"owed_label_held_text",
                               {label_name(*root, "pack", number, "Сыр Российский 45%"),
                                root->table_text(u"owed_label_look_pack_text")}));
    EXPECT_EQ(root->owed_label_confirm(), root->reprint_ask_print_caption());
}

// What the station still owes at a start is named too: a pack's label that failed, not one byte
// of it sent (the printer refused the connection). Declined in words, its job is cancelled and
// no later start asks again; printed, the printer has it once and its job is accepted.
TEST_F(StationLabels, AFailedLabelIsOwedAtTheNextStartUntilPrintedOrDeclined) {
    pack_printer.refuse();
    double kg = 0.5;
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "printed" : "declined");
        reading(0.0);
        reading(kg += 0.01);
        root->print_pack();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(root->alert_visible()) << "the label did not fail";
        const auto failed = rows(
            "SELECT j.job_id, j.state, p.number FROM printer_delivery_jobs j JOIN pack p ON "
            "j.idempotency_key = 'native-pack:' || p.id ORDER BY p.id DESC LIMIT 1");
        ASSERT_EQ(failed.size(), 1u);
        ASSERT_EQ(failed[0]["state"], "failed");
        const std::string job = failed[0]["job_id"].get<std::string>();
        const QString name =
            label_name(*root, "pack", failed[0]["number"].get<std::string>(), "Сыр Российский 45%");

        stop();
        start();
        if (HasFatalFailure()) return;
        choose(kCheese);
        look_for_owed_labels(*runtime);
        ASSERT_TRUE(tick_until([&] { return !root->owed_label_text().isEmpty(); }));
        EXPECT_TRUE(
            root->owed_label_text().startsWith(root->table_text(u"owed_label_failed_text", {name})))
            << root->owed_label_text().toStdString();
        EXPECT_EQ(root->owed_label_confirm(), root->owed_label_print_caption());
        EXPECT_EQ(root->owed_label_cancel(), root->owed_label_decline_caption());
        const std::size_t before = labels_at(pack_printer);
        const std::string state =
            "SELECT state FROM printer_delivery_jobs WHERE job_id = '" + job + "'";
        if (print) {
            pack_printer.accept_again();
            root->owed_label_print();
            ASSERT_TRUE(idle());
            EXPECT_FALSE(root->alert_visible()) << root->alert_text().toStdString();
            ASSERT_TRUE(tick_until([&] { return labels_at(pack_printer) == before + 1; }));
            EXPECT_EQ(rows(state)[0]["state"], "accepted");
            EXPECT_TRUE(told(root->owed_label_printed_text().arg(name)));
        } else {
            root->owed_label_skip();
            ASSERT_TRUE(tick_until([&] { return rows(state)[0]["state"] == "cancelled"; }));
            ASSERT_TRUE(tick_until(
                [&] { return told(root->table_text(u"owed_label_declined_text", {name})); }));
            EXPECT_EQ(labels_at(pack_printer), before);
        }
        EXPECT_EQ(root->owed_label_text(), QString());
        // Nothing is owed any more: the next start asks nothing.
        stop();
        start();
        if (HasFatalFailure()) return;
        choose(kCheese);
        look_for_owed_labels(*runtime);
        ASSERT_TRUE(tick_until([&] { return runtime->owed_labels_read; }));
        EXPECT_EQ(root->owed_label_text(), QString());
    }
}

}  // namespace
}  // namespace native_runtime
