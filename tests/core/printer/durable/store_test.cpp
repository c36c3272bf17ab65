/*
 * Drives the durable print store on a SQLite file in a temporary directory: jobs are registered,
 * moved through their states, retried, listed and reopened. The store's own functions make the
 * changes under test, while direct SQL on the same file sets states and times that are awkward to
 * reach and reads back what was written. Order matters throughout: a job is queued first, has to
 * be marked sending before it can be accepted or end as uncertain, and the newest job of an
 * idempotency key decides what the next registration of that key gets.
 */
#include "core/printer/durable/store.h"
#include "core/common/text.h"
#include "core/printer/durable/list.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace printer;
using namespace printer::durable;
using namespace printer_test;

// Gives each test its own directory and an open store, and keeps the path of the file so that SQL
// can reach the same rows beside the store.
class DurableStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db = wal_database(dir.path());
        reopen();
    }
    // Plays a restart of the process: the old store is released before the same file is opened
    // again, so the work done at opening, such as marking interrupted jobs uncertain, runs on what
    // the earlier store left.
    void reopen() {
        store.reset();
        auto s = open_store(db);
        ASSERT_TRUE(s) << s.error().text;
        store = *s;
    }
    // A null key leaves the field out of the configuration altogether. The host picks the printer,
    // because the physical key is derived from it; two hosts mean two printers.
    PrinterDeviceConfig keyed(const char* key, const char* host = "10.0.0.5") {
        json::Json j = {{"id", "p1"}, {"name", "Pack"}, {"connection", "tcp"}, {"ip", host}};
        if (key) j["jobIdempotencyKey"] = key;
        return config(j);
    }
    // For registrations that should make a new job. A refusal fails the test here; an answer from
    // an earlier job's receipt only gives an empty id, so callers that depend on a new row check
    // for that.
    std::string reg(const PrinterDeviceConfig& c, std::string_view payload) {
        RawAction a{bytes(payload)};
        auto r = register_job(*store, c, physical_key(c), job_fingerprint(a), a);
        EXPECT_TRUE(r) << (r ? "" : r.error().text);
        return r && r->is_new() ? r->job_id() : std::string();
    }
    // The same registration with no expectation of its own, for tests that examine a refusal or a
    // receipt.
    common::Result<RegisterOutcome> try_reg(const PrinterDeviceConfig& c,
                                            std::string_view payload) {
        RawAction a{bytes(payload)};
        return register_job(*store, c, physical_key(c), job_fingerprint(a), a);
    }
    // A fixed receipt whatever the job: its 5 bytes are not the size of the payloads used here.
    // The fields about the durable job are left unset, so values found there later come from the
    // store.
    PrintReceipt receipt() {
        PrintReceipt r;
        r.printer_id = "p1";
        r.physical_key = "tcp:10.0.0.5:9100";
        r.bytes = 5;
        r.delivery_state = "transport-accepted";
        r.confirmation_mode = "transport-write";
        return r;
    }
    // Takes a queued job to accepted by way of sending, the only state mark_accepted leaves from.
    // value_or(false) turns both an error and a plain "do not send" into a failed check.
    void accept(const std::string& id) {
        ASSERT_TRUE(mark_sending(*store, id).value_or(false));
        ASSERT_TRUE(mark_accepted(*store, id, receipt()));
    }
    // Reads the column by SQL rather than through the store, so the check does not rest on the
    // code under test. A job whose row is gone gives an empty text.
    std::string state_of(const std::string& id) {
        return query_text(db,
                          "SELECT state FROM printer_delivery_jobs WHERE job_id = '" + id + "'");
    }

    // Members are destroyed in reverse order, so the store lets go of its file before the
    // directory is removed.
    support::TempDir dir;
    std::filesystem::path db;
    std::shared_ptr<DurableStore> store;
};

// The same label sent twice without a key is two labels: printer and payload are equal, yet two
// jobs with different ids come out.
TEST_F(DurableStoreTest, Register_JobsWithoutKeyAreNeverDeduplicated) {
    const auto c = keyed(nullptr);
    const auto a = reg(c, "^XA^XZ");
    const auto b = reg(c, "^XA^XZ");
    EXPECT_NE(a, b);
    EXPECT_TRUE(is_uuid(a));
    EXPECT_EQ(state_of(a), "queued");
    EXPECT_EQ(query_text(db, "SELECT fingerprint FROM printer_delivery_jobs LIMIT 1").size(), 16u);
}

// Walks one key through its answers: refused while its job is queued, refused for another payload,
// and answered with the earlier receipt once the job is accepted.
TEST_F(DurableStoreTest, Register_SameKeyIsJudgedByTheNewestJobsState) {
    const auto c = keyed("label-1");
    const auto first = reg(c, "AAA");

    auto again = try_reg(c, "AAA");
    EXPECT_EQ(again.error().text, "DURABLE_JOB_IN_PROGRESS: existing job " + first + " is queued");
    // The payload is compared before the state: the first job is still queued, but different bytes
    // give a conflict and not "in progress".
    EXPECT_EQ(
        try_reg(c, "BBB").error().text,
        "DURABLE_IDEMPOTENCY_CONFLICT: key already belongs to another payload (" + first + ")");

    accept(first);
    auto dedup = try_reg(c, "AAA");
    ASSERT_TRUE(dedup);
    ASSERT_FALSE(dedup->is_new());
    // The receipt stored by accept() had none of these three set, so the store adds them to say
    // which earlier job is answering.
    EXPECT_TRUE(dedup->receipt().deduplicated);
    EXPECT_EQ(dedup->receipt().durable_job_id, first);
    EXPECT_EQ(dedup->receipt().durable_state, "accepted");
    // The deduplicated send must not have left a row of its own.
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM printer_delivery_jobs"), "1");

    // Another printer is another key space.
    EXPECT_FALSE(reg(keyed("label-1", "10.0.0.6"), "BBB").empty());
}

// An item's own label ("record-pack:<id>", "record-box:<id>") is one label whichever printer it
// goes to and whoever drew it: its newest job anywhere answers for it. Another key is matched on
// its printer only.
TEST_F(DurableStoreTest, Register_AnItemsLabelIsKnownByItsKeyOnEveryPrinter) {
    // Each row puts a first job on one printer, brings it to the given state and then sends the
    // same key with other bytes to a second printer.
    struct Case {
        const char* key;
        const char* state;  // of the first job, on printer 10.0.0.5 with payload "AAA"
        // What a send of the key to printer 10.0.0.6 with another payload meets.
        const char* answer;  // "receipt", "new", or the refusal's prefix
        // Compared only for refusals; in the rows answered by a receipt or a new job the value is
        // not looked at.
        bool may_have_printed;
    };
    // All rows run in one store, so each needs a key of its own; otherwise the job of an earlier
    // row would answer for it.
    const Case cases[] = {
        {"record-pack:7", "accepted", "receipt", false},
        {"record-box:11", "accepted", "receipt", false},
        {"record-pack:8", "queued", "DURABLE_JOB_IN_PROGRESS: existing job", true},
        {"record-box:12", "sending", "DURABLE_JOB_IN_PROGRESS: existing job", true},
        {"record-pack:9", "uncertain", "DURABLE_RETRY_REQUIRED: existing job", true},
        // Not one byte of it left the station: another printer may print it.
        {"record-pack:10", "failed", "new", false},
        {"record-box:13", "cancelled", "new", false},
        // A repeat and any other key keep their printer's own key space.
        {"record-repeat:7:a", "accepted", "new", false},
        {"native-pack:7", "accepted", "new", false},
    };
    for (const auto& c : cases) {
        const auto first = reg(keyed(c.key), "AAA");
        ASSERT_FALSE(first.empty()) << c.key;
        // An accepted job has to go through the real calls because its stored receipt is the
        // answer expected later. For the other states the state column is enough.
        if (std::string_view(c.state) == "accepted") {
            accept(first);
        } else {
            exec_sql(db, "UPDATE printer_delivery_jobs SET state = '" + std::string(c.state) +
                             "' WHERE job_id = '" + first + "'");
        }
        // Both the printer and the payload differ from the first job. For an item's label neither
        // makes it another label, so no payload conflict is expected.
        auto other = try_reg(keyed(c.key, "10.0.0.6"), "BBB");
        const std::string_view answer = c.answer;
        if (answer == "receipt") {
            ASSERT_TRUE(other && !other->is_new()) << c.key;
            EXPECT_EQ(other->receipt().durable_job_id, first) << c.key;
            EXPECT_TRUE(other->receipt().deduplicated) << c.key;
            // The same printer with the label drawn anew: the same answer.
            auto again = try_reg(keyed(c.key), "CCC");
            ASSERT_TRUE(again && !again->is_new()) << c.key;
        } else if (answer == "new") {
            ASSERT_TRUE(other && other->is_new()) << c.key << ": " << other.error().text;
        } else {
            ASSERT_FALSE(other) << c.key;
            // The refusal must name the job on the first printer, which shows that the lookup went
            // beyond the printer being addressed.
            EXPECT_TRUE(other.error().text.starts_with(std::string(answer) + " " + first))
                << other.error().text;
            // Even a queued job counts as one that may have printed, so a caller cannot take this
            // refusal as proof that no label came out.
            EXPECT_EQ(may_have_printed(other.error()), c.may_have_printed) << c.key;
        }
    }
    // The part after the prefix has to be a number above zero with nothing behind it: 3 passes,
    // while an empty part, 0, a letter and "3:1" do not.
    EXPECT_TRUE(names_item_label("record-box:3"));
    for (const char* key : {"record-pack:", "record-pack:0", "record-box:x", "record-pack:3:1",
                            "record-box-repeat:3:1", "native-box:3"})
        EXPECT_FALSE(names_item_label(key)) << key;
}

// An older failed job of an item's label is not retried once a newer job of its key exists on
// another printer: that one stands for the label.
TEST_F(DurableStoreTest, Retry_AnItemsOlderLabelIsNotRetriedBesideANewerOneOnAnotherPrinter) {
    // The first job has to be failed before the second is registered: while it was queued, the
    // same key on the other printer would be refused as in progress.
    const auto first = reg(keyed("record-pack:21"), "AAA");
    exec_sql(db,
             "UPDATE printer_delivery_jobs SET state = 'failed' WHERE job_id = '" + first + "'");
    const auto second = reg(keyed("record-pack:21", "10.0.0.6"), "AAA");
    ASSERT_FALSE(second.empty());
    accept(second);
    auto retried = retry_job(*store, first);
    ASSERT_FALSE(retried);
    // The refusal names the newer job, so the reason is that job and not the failed state, from
    // which a retry is otherwise allowed.
    EXPECT_NE(retried.error().text.find("newer job " + second), std::string::npos)
        << retried.error().text;
}

// A job that ended badly is not replaced by simply sending its key again, not even with the same
// bytes; the message points to a retry and carries the stored error.
TEST_F(DurableStoreTest, Register_FailedOrUncertainJobRequiresAnExplicitRetry) {
    const auto c = keyed("label-2");
    const auto first = reg(c, "AAA");
    // Only the state is changed, so last_error stays null and the message falls back to "no error
    // details".
    exec_sql(db,
             "UPDATE printer_delivery_jobs SET state = 'failed' WHERE job_id = '" + first + "'");
    EXPECT_EQ(try_reg(c, "AAA").error().text,
              "DURABLE_RETRY_REQUIRED: existing job " + first + " is failed: no error details");
    exec_sql(db,
             "UPDATE printer_delivery_jobs SET state = 'uncertain', last_error = 'timeout' "
             "WHERE job_id = '" +
                 first + "'");
    EXPECT_EQ(try_reg(c, "AAA").error().text,
              "DURABLE_RETRY_REQUIRED: existing job " + first + " is uncertain: timeout");
}

// After a cancellation the same bytes may be registered again under the key, as a new row, but the
// key still remembers its payload and refuses different bytes on this printer.
TEST_F(DurableStoreTest, Register_CancelledJobFreesTheKeyButStillRefusesOtherPayloads) {
    const auto c = keyed("label-3");
    const auto first = reg(c, "AAA");
    ASSERT_TRUE(cancel_job(*store, first));
    EXPECT_EQ(
        try_reg(c, "BBB").error().text,
        "DURABLE_IDEMPOTENCY_CONFLICT: key already belongs to another payload (" + first + ")");
    const auto second = reg(c, "AAA");
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    // The second job is now the newest of its key, so its queued state answers and the cancelled
    // one no longer matters.
    EXPECT_EQ(try_reg(c, "AAA").error().text,
              "DURABLE_JOB_IN_PROGRESS: existing job " + second + " is queued");
}

TEST_F(DurableStoreTest, Register_NewestJobIsDecidedByRowOrderNotByClock) {
    // A clock stepped back gives the newer row the smaller time; it must still be the newest.
    const auto c = keyed("label-4");
    const auto first = reg(c, "AAA");
    ASSERT_TRUE(cancel_job(*store, first));
    const auto second = reg(c, "AAA");
    // By time the cancelled job would now look newest and the next send would be let in as a third
    // job. By row order the queued one is newest and the send is refused.
    exec_sql(db, "UPDATE printer_delivery_jobs SET created_at_ms = 1000 WHERE job_id = '" + second +
                     "'");
    EXPECT_EQ(try_reg(c, "AAA").error().text,
              "DURABLE_JOB_IN_PROGRESS: existing job " + second + " is queued");
}

TEST_F(DurableStoreTest, Register_StoresEachJobsWholePrinterConfiguration) {
    // One store, printers one after another as a station sends them: every row holds its own
    // job's configuration whole, whatever the job before it was sent to.
    const json::Json pack = {
        {"id", "p1"}, {"name", "Pack"}, {"connection", "tcp"}, {"ip", "10.0.0.5"}};
    // Takes the configuration by value, so each change starts from the plain one and does not
    // carry over into the next job.
    auto with = [&](json::Json j, const char* field, json::Json value) {
        j[field] = std::move(value);
        return config(j);
    };
    // Neighbours mostly differ in a single field, so a configuration carried over from the
    // previous job would show as a wrong row. The key with quotes, a backslash and letters outside
    // ASCII has to survive being written as JSON, and the serial and driver printers change the
    // kind in between.
    const std::vector<PrinterDeviceConfig> jobs = {
        with(pack, "jobIdempotencyKey", "pack-1"),
        with(pack, "jobIdempotencyKey", "pack-2"),
        config(pack),
        with(pack, "jobIdempotencyKey", "ключ \"7\" \\ é"),
        with(pack, "port", 9101),
        with(pack, "name", "Pack 2"),
        with(pack, "active", false),
        with(pack, "tcpJobBoundary", "eof"),
        with(pack, "protocol", "zpl"),
        with(pack, "jobIdempotencyKey", "pack-3"),
        config({{"id", "s1"},
                {"connection", "serial"},
                {"serialPort", "/dev/ttyS0"},
                {"baudRate", 9600},
                {"jobIdempotencyKey", "pack-4"}}),
        config({{"id", "w1"}, {"connection", "windows_driver"}, {"driverName", "Label"}}),
        with(pack, "jobIdempotencyKey", "pack-5"),
    };
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto id = reg(jobs[i], "^XA^FD" + std::to_string(i) + "^XZ");
        ASSERT_FALSE(id.empty());
        // Compared twice: first the stored text as it stands in the column, then the configuration
        // decoded from it by load_job, so a fault in writing and one in reading show up apart.
        EXPECT_EQ(query_text(db, "SELECT config_json FROM printer_delivery_jobs WHERE job_id = '" +
                                     id + "'"),
                  device_config_to_json(jobs[i]).dump())
            << "job " << i;
        auto loaded = load_job(*store, id);
        ASSERT_TRUE(loaded) << loaded.error().text;
        EXPECT_EQ(loaded->config, jobs[i]) << "job " << i;
    }
}

// A label recorded when the disk is full is refused whole: its key stays free and the store
// stays whole, so the label is recorded once there is room again.
TEST(DurableStoreFullDisk, ARegistrationRefusedForWantOfRoomLeavesNoRowAndItsKeyFree) {
    support::TempDir dir;
    // The store lives on a small disk of 4 MiB that can be filled without touching the machine's
    // own; where one cannot be made the test is skipped, not failed.
    support::SmallDisk disk(dir.path(), 4 * 1024 * 1024);
    if (!disk.made()) GTEST_SKIP() << disk.why_not();
    const auto db = wal_database(disk.path());
    auto opened = open_store(db);
    ASSERT_TRUE(opened) << opened.error().text;
    auto store = *opened;
    const auto printer = config(
        {{"id", "p1"}, {"connection", "tcp"}, {"ip", "10.0.0.5"}, {"jobIdempotencyKey", "pack-7"}});
    const RawAction label{bytes(std::string(64 * 1024, 'X'))};
    // Repeats exactly the same registration, key and payload included, so the outcomes differ only
    // by the room on the disk.
    auto record = [&] {
        return register_job(*store, printer, physical_key(printer), job_fingerprint(label), label);
    };
    auto count = [&] { return query_text(db, "SELECT COUNT(*) FROM printer_delivery_jobs"); };

    disk.leave_free(0);
    // The second attempt meets whatever the first left behind. A row kept from it would show in
    // the count and would hold the key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto refused = record();
        ASSERT_FALSE(refused) << "recorded on a full disk, attempt " << attempt;
        EXPECT_EQ(count(), "0") << refused.error().text;
    }

    disk.free_all();
    auto recorded = record();
    ASSERT_TRUE(recorded) << recorded.error().text;
    // A receipt or a refusal here would mean that a failed attempt had claimed the key; a new job
    // shows it was still free.
    ASSERT_TRUE(recorded->is_new()) << "the refused label took the key";
    EXPECT_EQ(count(), "1");
    // SQLite answers with the single word ok when it finds the file's structure whole, so the
    // failed writes did no damage to it.
    EXPECT_EQ(query_text(db, "PRAGMA integrity_check"), "ok");
    auto loaded = load_job(*store, recorded->job_id());
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(loaded->config, printer);
}

// Both kinds are refused by name before a row is made, so the history holds no entry for them.
TEST_F(DurableStoreTest, Register_ProbeAndStatusActionsAreNotStored) {
    const auto c = keyed(nullptr);
    EXPECT_EQ(register_job(*store, c, physical_key(c), 0, ProbeAction{}).error().text,
              "probe jobs are not persisted");
    EXPECT_EQ(register_job(*store, c, physical_key(c), 0, StatusAction{}).error().text,
              "status jobs are not persisted");
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM printer_delivery_jobs"), "0");
}

// Every change of state names the state it starts from and is refused elsewhere. One job goes from
// queued to accepted while calls that do not fit its state are tried along the way.
TEST_F(DurableStoreTest, Transitions_GuardTheirSourceState) {
    const auto c = keyed(nullptr);
    const auto id = reg(c, "AAA");
    // The form of the id is checked first: "abc" is told it is no UUID rather than that no such
    // job exists.
    EXPECT_EQ(cancel_job(*store, "abc").error().text, "durable print job id must be a UUID");

    ASSERT_TRUE(mark_sending(*store, id).value_or(false));
    EXPECT_EQ(cancel_job(*store, id).error().text,
              "durable print job " + id + " cannot be cancelled from state sending");
    ASSERT_TRUE(mark_accepted(*store, id, receipt()));
    // The row is already accepted, so a second acceptance finds nothing in sending to change and
    // reports that instead of passing quietly.
    EXPECT_EQ(mark_accepted(*store, id, receipt()).error().text,
              "durable print job " + id + " did not transition from sending to accepted");
    EXPECT_EQ(mark_sending(*store, id).error().text,
              "durable print job " + id + " cannot start from state accepted");
    EXPECT_EQ(retry_job(*store, id).error().text,
              "durable print job " + id + " cannot be retried from state accepted");

    // The id in capitals still has the form of a UUID, but ids are matched letter by letter, so no
    // job is found.
    const auto upper = common::ascii_upper(id);
    EXPECT_EQ(cancel_job(*store, upper).error().text, "durable print job not found: " + upper);

    const auto queued = reg(c, "BBB");
    ASSERT_TRUE(cancel_job(*store, queued));
    // Starting a cancelled job is not an error, unlike starting an accepted one: the call succeeds
    // with false, which tells the sender to leave the job alone, and the state stays cancelled.
    auto cancelled = mark_sending(*store, queued);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(*cancelled);
    EXPECT_EQ(state_of(queued), "cancelled");
}

// These texts are what the state column holds, so each must lead back to its state. They are
// matched exactly: a capital, a leading blank or an empty text gives no state.
TEST(DurableJobState, StoredTextsReadBackAndNothingElseIsAState) {
    const std::pair<JobState, const char*> texts[] = {
        {JobState::Queued, "queued"},       {JobState::Rendering, "rendering"},
        {JobState::Sending, "sending"},     {JobState::Accepted, "accepted"},
        {JobState::Uncertain, "uncertain"}, {JobState::Failed, "failed"},
        {JobState::Cancelled, "cancelled"}};
    for (const auto& [state, text] : texts) {
        EXPECT_EQ(state_text(state), text);
        EXPECT_EQ(parse_state(text), state) << text;
    }
    for (const char* other : {"bogus", "Queued", " queued", ""}) {
        EXPECT_FALSE(parse_state(other)) << other;
    }
}

// The error is 3000 characters in 6000 bytes. Kept by characters, 2048 of them remain in 4096
// bytes; a cut at 2048 bytes would leave only 1024.
TEST_F(DurableStoreTest, MarkTerminal_StoresTheFirst2048Characters) {
    const auto id = reg(keyed(nullptr), "AAA");
    ASSERT_TRUE(mark_sending(*store, id).value_or(false));
    std::string error;
    for (int i = 0; i < 3000; ++i) error += "\u00e9";  // two bytes each: cut by characters
    ASSERT_TRUE(mark_terminal(*store, id, JobState::Sending, JobState::Uncertain, error));
    const auto stored =
        query_text(db, "SELECT last_error FROM printer_delivery_jobs WHERE job_id = '" + id + "'");
    EXPECT_EQ(utf8_length(stored), 2048u);
    // The job has already left sending, so a second outcome is refused and cannot overwrite the
    // first error.
    EXPECT_EQ(mark_terminal(*store, id, JobState::Sending, JobState::Uncertain, "x").error().text,
              "durable print job " + id + " did not transition from sending to uncertain");
}

// A retry puts the same job back in the queue instead of making a new one: the id stays, the
// payload and configuration are read back from the store, and the old error is cleared.
TEST_F(DurableStoreTest, Retry_ClearsOutcomeKeepsAttemptsAndReloadsTheJob) {
    const auto id = reg(keyed(nullptr), "AAA");
    ASSERT_TRUE(mark_sending(*store, id).value_or(false));
    ASSERT_TRUE(mark_terminal(*store, id, JobState::Sending, JobState::Uncertain, "timeout"));
    auto job = retry_job(*store, id);
    ASSERT_TRUE(job) << job.error().text;
    EXPECT_EQ(job->job_id, id);
    EXPECT_EQ(std::get<RawAction>(job->action).data, bytes("AAA"));
    EXPECT_EQ(job->config.name, "Pack");
    EXPECT_EQ(state_of(id), "queued");
    // COALESCE turns a missing value into a visible word, so a cleared error can be told from an
    // empty text.
    EXPECT_EQ(query_text(db, "SELECT COALESCE(last_error,'null') FROM printer_delivery_jobs"),
              "null");
    ASSERT_TRUE(mark_sending(*store, id).value_or(false));
    // Each mark_sending counts as one attempt, and the retry in between does not reset the count:
    // one before it and one after make 2.
    EXPECT_EQ(query_text(db, "SELECT attempt_count FROM printer_delivery_jobs"), "2");
}

// A retry reads the job and then writes it back. Another connection committing in between (the
// station records packs and labels on the same file all the time) must make it wait, never fail
// it as "database is locked": the operator's press on an owed label would be refused for
// nothing.
TEST_F(DurableStoreTest, Retry_WaitsForAnotherConnectionsWritesAndNeverFailsForThem) {
    // The writer touches only the other job. The two connections never change the same row, so
    // what they compete for is SQLite's single write lock on the file.
    const auto id = reg(keyed(nullptr), "AAA");
    const auto other = reg(keyed(nullptr), "BBB");
    ASSERT_TRUE(mark_sending(*store, id).value_or(false));
    ASSERT_TRUE(mark_terminal(*store, id, JobState::Sending, JobState::Failed, "refused"));

    std::atomic<bool> stop{false};
    // Tells the main loop that the writer has ended, also when it could not open the file; without
    // it the wait for the next write would never finish.
    std::atomic<bool> gone{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        sqlite3* h = nullptr;
        if (sqlite3_open(db.c_str(), &h) == SQLITE_OK) {
            // The writer waits up to five seconds for the lock, so its own updates survive the
            // retries running beside it.
            sqlite3_busy_timeout(h, 5000);
            const std::string touch =
                "UPDATE printer_delivery_jobs SET updated_at_ms = "
                "updated_at_ms + 1 WHERE job_id = '" +
                other + "'";
            while (!stop) {
                if (sqlite3_exec(h, touch.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++writes;
            }
        }
        // A failed open can still leave a handle to release, and closing a null one does nothing,
        // so this runs on both paths.
        sqlite3_close(h);
        gone = true;
    });
    // Every way out of the loop below stops and joins the writer first.
    std::vector<std::string> refused;
    for (int i = 0; i < 300 && refused.empty(); ++i) {
        // Each retry once the other connection has written again.
        for (const int seen = writes.load(); writes.load() == seen && !gone;)
            std::this_thread::yield();
        if (gone) break;
        auto retried = retry_job(*store, id);
        if (!retried) {
            refused.push_back(retried.error().text);
            break;
        }
        // Brings the job back to failed, the state the next round retries from. If that does not
        // work it is recorded as a refusal, which also ends the loop.
        if (!mark_sending(*store, id).value_or(false) ||
            !mark_terminal(*store, id, JobState::Sending, JobState::Failed, "refused"))
            refused.push_back("the retried job could not fail again for the next retry");
    }
    // The order matters: the writer loops until it sees the flag, so joining first would wait
    // forever. Destroying a thread that was not joined would end the whole program.
    stop = true;
    writer.join();
    // Guards against an empty success: with no write from the other side, the retries would have
    // met no competition and proved nothing.
    EXPECT_GT(writes.load(), 0) << "the other connection never wrote";
    EXPECT_EQ(refused, std::vector<std::string>{});
}

TEST_F(DurableStoreTest, Retry_OfCancelledJobIsRefusedWhenANewerJobHoldsItsKey) {
    // The newer job may already have printed the same label.
    const auto c = keyed("label-5");
    const auto first = reg(c, "AAA");
    ASSERT_TRUE(cancel_job(*store, first));
    const auto second = reg(c, "AAA");
    // The first job is older and cancelled while the second is queued under the same key, so
    // bringing the first back would leave two live jobs for one label.
    auto refused = retry_job(*store, first);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "durable print job " + first +
                                        " cannot be retried: newer job " + second +
                                        " holds its idempotency key");
    EXPECT_EQ(state_of(first), "cancelled");
}

// Opening the store does two things to old rows: jobs found in sending become uncertain, since
// nobody knows how far they got, and accepted jobs unchanged for longer than the retention time
// are deleted.
TEST_F(DurableStoreTest, Open_MarksInterruptedJobsUncertainAndPrunesOldHistory) {
    const auto c = keyed(nullptr);
    const auto with_error = reg(c, "A");
    const auto without = reg(c, "B");
    ASSERT_TRUE(mark_sending(*store, with_error).value_or(false));
    ASSERT_TRUE(mark_sending(*store, without).value_or(false));
    // One interrupted job already has an error text and the other has none, to show that opening
    // fills in its own reason only where there was nothing.
    exec_sql(db, "UPDATE printer_delivery_jobs SET last_error = 'timeout' WHERE job_id = '" +
                     with_error + "'");

    const auto old_accepted = reg(c, "C");
    const auto edge_accepted = reg(c, "D");
    const auto old_queued = reg(c, "E");
    accept(old_accepted);
    accept(edge_accepted);
    const auto now = now_ms();
    // One stays a millisecond inside retention even after the reopen's own clock read. A job
    // last changed that long ago was made before then.
    exec_sql(db, "UPDATE printer_delivery_jobs SET created_at_ms = " +
                     std::to_string(now - kRetentionMs - 60000) + " WHERE job_id IN ('" +
                     old_accepted + "', '" + old_queued + "', '" + edge_accepted + "')");
    exec_sql(db, "UPDATE printer_delivery_jobs SET updated_at_ms = " +
                     std::to_string(now - kRetentionMs - 1) + " WHERE job_id IN ('" + old_accepted +
                     "', '" + old_queued + "')");
    // This job was created before the retention limit but last changed a minute inside it. It
    // survives below, so the age is taken from the last change and not from the creation.
    exec_sql(db, "UPDATE printer_delivery_jobs SET updated_at_ms = " +
                     std::to_string(now - kRetentionMs + 60000) + " WHERE job_id = '" +
                     edge_accepted + "'");
    reopen();

    EXPECT_EQ(store->startup_marked_uncertain(), 2);
    EXPECT_EQ(state_of(with_error), "uncertain");
    EXPECT_EQ(query_text(db, "SELECT last_error FROM printer_delivery_jobs WHERE job_id = '" +
                                 with_error + "'"),
              "timeout");
    EXPECT_EQ(query_text(db, "SELECT last_error FROM printer_delivery_jobs WHERE job_id = '" +
                                 without + "'"),
              "process stopped while delivery was in progress");
    // An empty text means that the row is gone. The queued job of the same age stays, because it
    // has not been delivered yet.
    EXPECT_EQ(state_of(old_accepted), "");
    EXPECT_EQ(state_of(edge_accepted), "accepted");
    EXPECT_EQ(state_of(old_queued), "queued");

    auto summary = summarize(*store);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->startup_marked_uncertain, 2u);
    EXPECT_EQ(summary->uncertain, 2u);
    // Five jobs were registered and one was pruned, which leaves two uncertain, one accepted and
    // one queued.
    EXPECT_EQ(summary->total, 4u);
}

// Three queued and two accepted jobs are listed with different filters and limits, then counted,
// and at last one stored receipt is damaged.
TEST_F(DurableStoreTest, List_FiltersClampsAndFailsOnDamagedReceipts) {
    const auto c = keyed(nullptr);
    for (int i = 0; i < 3; ++i) reg(c, "Q" + std::to_string(i));
    const auto a = reg(c, "A1");
    const auto b = reg(c, "A2");
    accept(a);
    accept(b);

    // Blanks around the filter are ignored, but the case is not: "Failed" below is refused as no
    // state at all.
    auto failed = list_jobs(*store, "  accepted ", std::nullopt);
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->size(), 2u);
    EXPECT_EQ((*failed)[0].job_id, b);  // newest first
    ASSERT_TRUE((*failed)[0].receipt);
    EXPECT_EQ(list_jobs(*store, "Failed", std::nullopt).error().text,
              "invalid durable print state filter: Failed");
    // A filter of blanks only counts as no filter, so all five jobs come back.
    EXPECT_EQ(list_jobs(*store, "   ", std::nullopt)->size(), 5u);
    // A limit of 0 is raised to 1 instead of giving an empty list, and 1000 is accepted although
    // the summary gives 200 as the most a list holds.
    EXPECT_EQ(list_jobs(*store, std::nullopt, 0)->size(), 1u);
    EXPECT_EQ(list_jobs(*store, std::nullopt, 1000)->size(), 5u);

    // The size is that of the stored payload "A1", two bytes, and not the 5 that the receipt
    // claims.
    EXPECT_EQ((*failed)[1].payload_bytes, 2u);
    EXPECT_FALSE((*failed)[1].idempotency_key);

    auto summary = summarize(*store);
    ASSERT_TRUE(summary);
    // The whole text is compared, so the names and order of the fields are fixed along with the
    // counts. The retention of 2592000000 ms is 30 days.
    EXPECT_EQ(summary->to_json().dump(),
              R"({"queued":3,"rendering":0,"sending":0,"accepted":2,"uncertain":0,"failed":0,)"
              R"("cancelled":0,"total":5,"startupMarkedUncertain":0,"maxRecoveryJobs":512,)"
              R"("maxListJobs":200,"retentionMs":2592000000})");

    exec_sql(
        db, "UPDATE printer_delivery_jobs SET receipt_json = '{broken' WHERE job_id = '" + a + "'");
    // One unreadable receipt fails the whole list and is named by its job, rather than being left
    // out silently. The summary still works with the damaged row in place.
    auto broken = list_jobs(*store, std::nullopt, std::nullopt);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().text.starts_with("decode durable receipt for " + a + ": "));
    EXPECT_TRUE(summarize(*store));
}

// An action is stored as a kind, a JSON text and the raw bytes, and these have to fit together
// again. Bitmap metadata is read by position, so [8, 1] gives a width of 8, while an object
// without all its fields is refused. An unknown kind is named in the error.
TEST_F(DurableStoreTest, DecodeAction_RebuildsStoredKindsAndRefusesUnknownOnes) {
    const Bytes rows{0xFF};
    auto bmp = decode_action("driver-bitmap", R"([8, 1])", rows);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(std::get<DriverBitmapAction>(*bmp).width_dots, 8u);
    EXPECT_EQ(decode_action("pdf", "{}", rows).error().text,
              "unsupported durable action kind: pdf");
    EXPECT_TRUE(decode_action("driver-bitmap", R"({"width":8})", rows)
                    .error()
                    .text.starts_with("decode driver bitmap metadata: "));
    EXPECT_TRUE(decode_action("driver-page", "{}", rows)
                    .error()
                    .text.starts_with("decode driver page metadata: "));
}

}  // namespace
