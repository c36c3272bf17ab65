/*
 * Exercises the spooler against a private CUPS scheduler whose queues lead to loopback printers,
 * so a job can be followed from the call to the bytes that arrive. The tests share that scheduler,
 * and the queues and default printer one test sets up can be seen by the next. RAW documents go
 * through start, write and end_document, and the failure tests check which step an error names and
 * whether the job's fate is uncertain. Other tests change the surroundings: the user's home
 * folder, the descriptor numbers, or a scheduler that stops answering.
 */
#include "platform/spooler/spooler.h"
#include "tests/support/high_descriptors.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/private_cups.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <sys/select.h>

#include <fstream>
#include <functional>
#include <optional>
#include <thread>

namespace {

namespace sp = platform::spooler;

// Drops the value and keeps just the error, so results of different types fit one function
// signature in the table of requests below; success becomes nullopt.
template <class T>
std::optional<sp::SpoolError> error_of(const sp::SpoolResult<T>& r) {
    if (r) return std::nullopt;
    return r.error();
}

// The scheduler is created once before the first test and deleted after the last. The listing test
// compares the whole list of queues, so it has to run before tests that add others, as it does in
// the order of definition.
class CupsSpooler : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { cups = new support::PrivateCups(); }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
    }
    static support::PrivateCups* cups;
};
support::PrivateCups* CupsSpooler::cups = nullptr;

TEST_F(CupsSpooler, ListsTheQueuesAndTheDefaultTheUserChose) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Labels", printer.port());
    cups->add_raw_queue("Sheets", printer.port());
    cups->set_default("Labels");
    auto listed = sp::list_printers();
    ASSERT_TRUE(listed) << listed.error().text;
    std::vector<std::pair<std::string, bool>> seen;
    for (const auto& p : *listed) seen.emplace_back(p.name, p.is_default);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, bool>>{{"Labels", true}, {"Sheets", false}}));
    EXPECT_EQ(sp::default_printer().value_or("none"), "Labels");

    // The user's own lpoptions default wins over the scheduler's; libcups reads the home
    // folder once per thread, so a fresh thread sees this one.
    support::TempDir home;
    std::filesystem::create_directories(home.path() / ".cups");
    std::ofstream(home.path() / ".cups" / "lpoptions") << "Default Sheets\n";
    // Set before the thread starts and kept until the test ends. `home` is declared earlier, so
    // the folder outlives the variable that points to it.
    support::ScopedEnv home_env("HOME", home.path().c_str());
    std::string user_default;
    bool sheets_marked = false;
    // Joined at once, so both results are complete before they are read below.
    std::thread([&] {
        user_default = sp::default_printer().value_or("none");
        if (auto again = sp::list_printers())
            for (const auto& p : *again) sheets_marked |= p.name == "Sheets" && p.is_default;
    }).join();
    EXPECT_EQ(user_default, "Sheets");
    EXPECT_TRUE(sheets_marked);
}

TEST_F(CupsSpooler, RefusesAPrinterCupsDoesNotKnowByName) {
    const std::uint8_t rows[] = {0x80};
    // The calls run while the table is being built, and the loop then just compares their stored
    // errors. No queue named \"Nowhere\" exists, so each entry must fail before it has a document
    // to send.
    struct Case {
        const char* what;
        sp::SpoolError error;
        const char* step;
    } cases[] = {
        {"attributes", sp::printer_attributes("Nowhere").error(), "OpenPrinterW"},
        {"raw", sp::RawDocument::start("Nowhere", "label").error(), "OpenPrinterW"},
        {"driver",
         sp::print_driver_document("Nowhere", "label", {{1, 1, rows, 0, 0, 1, 1}},
                                   std::chrono::seconds(5))
             .error(),
         "CreateDCW"},
        {"not a queue name", sp::printer_attributes("../admin").error(), "OpenPrinterW"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.step, c.step) << c.what;
        EXPECT_NE(c.error.text.find("is not known to CUPS"), std::string::npos)
            << c.what << ": " << c.error.text;
        // Nothing was handed over, so there is no doubt about whether a label was printed.
        EXPECT_FALSE(c.error.uncertain) << c.what;
    }
    EXPECT_NE(cases[0].error.text.find("\"Nowhere\""), std::string::npos);
}

TEST_F(CupsSpooler, QueueStateReadsAsTheStatusFlags) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Station", printer.port());
    auto idle = sp::printer_attributes("station");  // CUPS matches names without case
    ASSERT_TRUE(idle) << idle.error().text;
    EXPECT_EQ(idle->name, "Station");
    EXPECT_EQ(idle->status, 0u);
    // The cases build on each other: the queue is still disabled when cupsreject runs. That is why
    // the flag is tested with & and not for equality, as the second status may carry both flags.
    struct Case {
        const char* tool;
        std::uint32_t flag;
    } cases[] = {{"cupsdisable", sp::kStatusPaused}, {"cupsreject", sp::kStatusError}};
    for (const auto& c : cases) {
        ASSERT_EQ(cups->run_tool(c.tool, {"Station"}).first, 0) << c.tool;
        auto attrs = sp::printer_attributes("Station");
        ASSERT_TRUE(attrs) << attrs.error().text;
        EXPECT_TRUE(attrs->status & c.flag) << c.tool << " gave " << attrs->status;
    }
}

// A neighbour's connections can push the station's sockets above select()'s set: the spooler's
// library reaches the scheduler, and the label the printer, from there as well.
TEST_F(CupsSpooler, ALabelReachesThePrinterWhenEverySocketLiesAboveSelectsSet) {
    // Has to live for the whole test, since the sockets opened later must get high numbers as
    // well. The check on the next descriptor proves the premise: select() can hold only numbers
    // below FD_SETSIZE.
    support::HighDescriptors high;
    ASSERT_EQ(high.error(), "");
    ASSERT_GE(support::HighDescriptors::next_descriptor(), FD_SETSIZE);
    support::LoopbackPrinter printer;
    cups->add_raw_queue("High", printer.port());
    ASSERT_TRUE(sp::printer_attributes("High")) << "the queue's attributes";
    auto doc = sp::RawDocument::start("High", "Morvenkast RAW label");
    ASSERT_TRUE(doc) << doc.error().text;
    const std::string label = "^XA^FO20,20^FDHIGH-1^FS^XZ";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(label.data());
    ASSERT_EQ(doc->write({bytes, label.size()}).value_or(0), label.size());
    auto ended = doc->end_document(std::chrono::seconds(60));
    ASSERT_TRUE(ended) << ended.error().text;
    // The end of the job and the printer's record of it are seen by different sides, so the bytes
    // are polled for. Searching for the label allows other data around it.
    EXPECT_TRUE(
        support::wait_until([&] { return printer.print_data().find(label) != std::string::npos; },
                            std::chrono::seconds(60)))
        << printer.print_data();
}

TEST_F(CupsSpooler, AJobThatDoesNotEndWithinTheWaitIsUncertainAndCancelled) {
    support::LoopbackPrinter silent;
    silent.refuse();  // the backend finds nobody there and keeps trying
    cups->add_raw_queue("Silent", silent.port());
    auto doc = sp::RawDocument::start("Silent", "Morvenkast RAW label");
    ASSERT_TRUE(doc) << doc.error().text;
    const std::uint8_t data[] = {'^', 'X', 'A', '^', 'X', 'Z'};
    ASSERT_EQ(doc->write(data).value_or(0), sizeof data);
    // The backend keeps retrying for longer than these 2 s, so the wait runs out on a job that has
    // started. Some of it might have reached a printer, hence `uncertain`, unlike the jobs in the
    // next test.
    auto ended = doc->end_document(std::chrono::seconds(2));
    ASSERT_FALSE(ended);
    EXPECT_TRUE(ended.error().uncertain) << ended.error().text;
    EXPECT_EQ(ended.error().step, "EndDocPrinter");
    EXPECT_NE(ended.error().text.find("it was cancelled"), std::string::npos) << ended.error().text;
    // Nothing is left in the queue to print behind the operator's back.
    auto [code, pending] = cups->run_tool("lpstat", {"-o", "Silent"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pending, "");
}

// Three ways a queue can change after start() has found it. In the first two the write still
// succeeds and the refusal comes out of end_document, yet the error names StartDocPrinterW, the
// step that was refused. In the third the job is accepted but never starts, so the wait ends it at
// EndDocPrinter. In all three the error must be certain and leave no cancel owed, so that a caller
// can tell it from a label that may have printed.
TEST_F(CupsSpooler, AJobThatCannotHaveReachedThePrinterFailsWithoutDoubt) {
    support::LoopbackPrinter printer;
    const std::uint8_t data[] = {'^', 'X', 'A', '^', 'X', 'Z'};
    struct Case {
        const char* what;
        const char* queue;
        // Run between the queue lookup and the job: the queue changes under the station.
        std::vector<std::pair<std::string, std::vector<std::string>>> meanwhile;
        const char* step;
    } cases[] = {
        {"queue rejecting jobs", "Rejecting", {{"cupsreject", {"Rejecting"}}}, "StartDocPrinterW"},
        {"queue deleted", "Deleted", {{"lpadmin", {"-x", "Deleted"}}}, "StartDocPrinterW"},
        // A stopped queue keeps the job pending: the station gives up on a job never started.
        {"queue stopped", "Stopped", {{"cupsdisable", {"Stopped"}}}, "EndDocPrinter"},
    };
    for (const auto& c : cases) {
        cups->add_raw_queue(c.queue, printer.port());
        auto doc = sp::RawDocument::start(c.queue, "Morvenkast RAW label");
        ASSERT_TRUE(doc) << c.what << ": " << doc.error().text;
        ASSERT_EQ(doc->write(data).value_or(0), sizeof data);
        // Runs after start() and write() have succeeded, so the change falls inside the document's
        // life and not before the lookup.
        for (const auto& [tool, args] : c.meanwhile)
            ASSERT_EQ(cups->run_tool(tool, args).first, 0) << c.what;
        auto ended = doc->end_document(std::chrono::seconds(2));
        ASSERT_FALSE(ended) << c.what;
        EXPECT_FALSE(ended.error().uncertain) << c.what << ": " << ended.error().text;
        EXPECT_FALSE(ended.error().owed_cancel) << c.what;
        EXPECT_EQ(ended.error().step, c.step) << c.what << ": " << ended.error().text;
    }
    // All three queues lead to this one printer, so a single check after the loop covers every
    // case.
    EXPECT_EQ(printer.received(), "");
}

TEST_F(CupsSpooler, EveryRequestToASilentSchedulerEndsWithinItsOwnLimit) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Quiet", printer.port());
    cups->set_default("Quiet");
    using Clock = std::chrono::steady_clock;
    cups->freeze_scheduler();  // takes connections, answers nothing
    // Holds functions and not results, unlike the table of unknown printers: the requests must run
    // one at a time inside the loop, after the freeze, so that each can be timed by itself.
    struct Case {
        const char* what;
        std::function<std::optional<sp::SpoolError>()> call;
    } cases[] = {
        {"list", [] { return error_of(sp::list_printers()); }},
        {"default", [] { return error_of(sp::default_printer()); }},
        {"attributes", [] { return error_of(sp::printer_attributes("Quiet")); }},
    };
    for (const auto& c : cases) {
        const auto began = Clock::now();
        const auto error = c.call();
        // Twice the limit leaves room for a slow machine while still catching a request that
        // hangs.
        EXPECT_LT(Clock::now() - began, 2 * sp::kRequestLimit) << c.what;
        ASSERT_TRUE(error && !error->text.empty()) << c.what;
        EXPECT_NE(error->text.find("did not answer within"), std::string::npos)
            << c.what << ": " << error->text;
    }
    // Without this the shared scheduler would stay silent for whatever comes next. The call after
    // it shows that the earlier timeouts do not keep a later request from succeeding.
    cups->thaw_scheduler();
    EXPECT_EQ(sp::default_printer().value_or(""), "Quiet");
}

}  // namespace

int main(int argc, char** argv) {
    return support::private_cups_test_main(argc, argv);
}
