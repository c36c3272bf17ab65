// Killing the station at random moments of its print roads, single packs and fixed-weight
// runs in turn: after every kill each recorded pack has its durable label job (they commit
// together), nothing is recorded without one or twice, every job the station announced is
// still there, and no label has reached the printer twice. A last start delivers what is
// queued, and then every pack's label has printed exactly once or its job says why it may not;
// ПОВТОР then repeats the label of the last pack recorded, whatever moment the last run died at.
#include "native/native_print/pack/reprint.h"
#include "platform/process/process.h"
#include "tests/native/native_print/print_fixture.h"

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace native_print::test {
namespace {

using namespace std::chrono_literals;
namespace proc = platform::process;

constexpr int kKills = 200;
// A child records a pack every few milliseconds; kills spread over the first 60 ms after it is
// ready land in its recovery, in preparation, inside the recording's transaction, during
// delivery and after it, over many packs, boxes and runs.
constexpr std::chrono::microseconds kLatestKill = 60ms;

// What the killed runs announced, from the children's announcement file.
struct Announced {
    std::set<std::string> queued, accepted;
    std::vector<std::string> errors;
};

Announced read_announced(const std::filesystem::path& file) {
    Announced out;
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // A kill can only cut the last line, which then has no newline yet.
    text.erase(text.find_last_of('\n') + 1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string kind = line.substr(0, space), rest = line.substr(space + 1);
        if (kind == "queued")
            out.queued.insert(rest);
        else if (kind == "accepted")
            out.accepted.insert(rest);
        else
            out.errors.push_back(line);
    }
    return out;
}

// How often each "^FD" field value reached the printer.
std::map<std::string, int> field_values(const std::string& bytes) {
    std::map<std::string, int> out;
    for (auto at = bytes.find("^FD"); at != std::string::npos; at = bytes.find("^FD", at)) {
        at += 3;
        const auto end = bytes.find('^', at);
        out[bytes.substr(at, end == std::string::npos ? end : end - at)] += 1;
    }
    return out;
}

bool wait_file(const std::filesystem::path& f) {
    for (int i = 0; i < 30000 && !std::filesystem::exists(f); ++i) std::this_thread::sleep_for(2ms);
    return std::filesystem::exists(f);
}

class PackCrash : public PrintFixture {
  protected:
    void SetUp() override {
        PrintFixture::SetUp();
        if (HasFatalFailure()) return;
        use_numbered_barcode();
        services_.station->shutdown();
        services_ = {};
    }

    // Starts a child printing in `mode` and kills it `after` it is ready.
    void kill_child(int run, const char* mode, std::chrono::microseconds after) {
        const auto ready = dir_.path() / ("ready-" + std::to_string(run));
        auto child = proc::spawn(
            NATIVE_PRINT_CRASH_CHILD,
            {.args = {mode, dir_.path().string(), ready.string(), announced_file_.string()}});
        ASSERT_TRUE(child) << child.error().text;
        ASSERT_TRUE(wait_file(ready)) << "the child never started";
        std::this_thread::sleep_for(after);
        ASSERT_TRUE(child->kill());
        ASSERT_TRUE(child->wait_for(10s));
    }

    // What holds whenever the data folder is at rest, whatever moment the last run died at.
    void expect_kept_and_once() {
        struct Case {
            const char* sql;
            const char* fault;
        };
        const Case cases[] = {
            {"SELECT id FROM pack WHERE 'native-pack:' || id NOT IN (SELECT idempotency_key "
             "FROM printer_delivery_jobs WHERE idempotency_key IS NOT NULL)",
             "a pack was recorded without its label job"},
            {"SELECT job_id FROM printer_delivery_jobs WHERE idempotency_key IS NULL OR "
             "idempotency_key NOT IN (SELECT 'native-pack:' || id FROM pack)",
             "a label job exists for a pack that was never recorded"},
            {"SELECT idempotency_key FROM printer_delivery_jobs GROUP BY idempotency_key "
             "HAVING COUNT(*) > 1",
             "one pack has two label jobs"},
            // The ledger both front ends read owes each label from the pack's own commit.
            {"SELECT id FROM pack WHERE 'record-pack:' || id NOT IN (SELECT label_key FROM "
             "due_labels WHERE origin = 'native')",
             "a pack was recorded without its label owed"},
            {"SELECT d.label_key FROM due_labels d JOIN printer_delivery_jobs j ON "
             "j.idempotency_key = 'native-pack:' || d.item_id WHERE d.kind = 'pack' AND "
             "(d.settled IS NULL) = (j.state = 'accepted')",
             "an owed label and its label job disagree on whether it was printed"},
            {"SELECT number FROM pack GROUP BY number HAVING COUNT(*) > 1 UNION ALL SELECT "
             "barcode_value FROM pack GROUP BY barcode_value HAVING COUNT(*) > 1",
             "a pack number or barcode was recorded twice"},
            {"SELECT b.id FROM boxes b JOIN nomenclature n ON n.id = b.nomenclature_id JOIN pack "
             "p ON p.box_id = b.id WHERE n.close_box_counter > 0 GROUP BY b.id HAVING COUNT(*) > "
             "MAX(n.close_box_counter)",
             "a box holds more packs than its product's count"},
        };
        for (const auto& c : cases) EXPECT_EQ(rows(c.sql), std::vector<json::Json>{}) << c.fault;

        std::map<std::string, std::string> state_of;
        for (const auto& job : rows("SELECT job_id, state FROM printer_delivery_jobs"))
            state_of[job["job_id"].get<std::string>()] = job["state"].get<std::string>();
        const Announced announced = read_announced(announced_file_);
        EXPECT_EQ(announced.errors, std::vector<std::string>{}) << "a road failed in a child";
        for (const auto& id : announced.queued)
            EXPECT_TRUE(state_of.contains(id)) << "announced job " << id << " was lost";
        for (const auto& id : announced.accepted)
            EXPECT_EQ(state_of[id], "accepted") << "accepted job " << id << " lost its receipt";

        const auto printed = field_values(printer_.received());
        for (const auto& pack : rows("SELECT barcode_value FROM pack")) {
            const std::string barcode = pack["barcode_value"].get<std::string>();
            EXPECT_LE(printed.contains(barcode) ? printed.at(barcode) : 0, 1)
                << "label " << barcode << " printed twice";
        }
    }

    std::filesystem::path announced_file_ = dir_.path() / "announced";
};

// The weight of the item the killed run last put on the pan.
std::optional<double> last_item_on(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    text.erase(text.find_last_of('\n') + 1);
    std::optional<double> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("on ")) out = std::stod(line.substr(3));
    return out;
}

// Killed at a random moment of the road from the item put on to its label, with the item left on
// the pan: after the start a press on that item asks first when its pack was recorded (the pan's
// pack commits with it, whatever moment the kill came at), and records it when it was not.
TEST_F(PackCrash, AnItemLeftOnThePanAcrossAKillIsAskedAboutFirstWhenItHasItsPack) {
    constexpr int kPanKills = 40;
    std::mt19937 random(20261228);
    std::uniform_int_distribution<std::int64_t> moment_us(0, kLatestKill.count());
    int asked = 0, recorded = 0;
    for (int run = 0; run < kPanKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::filesystem::remove(announced_file_);
        const auto earlier = rows("SELECT COALESCE(MAX(id), 0) AS id FROM pack")[0]["id"];
        kill_child(run, "pan", std::chrono::microseconds(moment_us(random)));
        if (HasFatalFailure()) return;
        const auto on = last_item_on(announced_file_);
        if (!on) continue;  // killed before it put anything on

        station::StationOptions options;
        options.data_dir = dir_.path();
        options.events = events_;
        auto reopened = station::Station::open(std::move(options));
        ASSERT_TRUE(reopened) << reopened.error().text;
        services_ = {*reopened, nullptr};
        services_.print = restarted_print_state();
        const auto newest = rows("SELECT id, weight_brutto FROM pack ORDER BY id DESC LIMIT 1");
        const bool has_pack = !newest.empty() && newest[0]["id"] > earlier &&
                              std::abs(newest[0]["weight_brutto"].get<double>() - *on) < 0.001;
        (*reopened)->events()->emit(
            {"scale-reading", nlohmann::ordered_json{{"weight", *on}, {"stable", true}}});
        const auto before = rows("SELECT id FROM pack").size();
        auto pressed = print_pack(services_, {"C", "15.01.2026", 1, *on, pan::Asked::press});
        ASSERT_TRUE(pressed) << pressed.error().text;
        if (has_pack) {
            ASSERT_TRUE(pressed->pan_refused) << "a press recorded a second pack unasked";
            EXPECT_EQ(pressed->pan_refused->kind, pan::RefusalKind::has_pack);
            EXPECT_EQ(pressed->pan_refused->pack->pack_id, newest[0]["id"].get<std::int64_t>());
            EXPECT_EQ(rows("SELECT id FROM pack").size(), before);
            ++asked;
        } else {
            EXPECT_FALSE(pressed->pan_refused);
            EXPECT_EQ(rows("SELECT id FROM pack").size(), before + 1);
            ++recorded;
        }
        // The next run starts with the pan emptied, and its row gone.
        (*reopened)->events()->emit(
            {"scale-reading", nlohmann::ordered_json{{"weight", 0.0}, {"stable", true}}});
        for (int i = 0; i < 5000 && !rows("SELECT pack_id FROM pan_load").empty(); ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(rows("SELECT pack_id FROM pan_load"), std::vector<json::Json>{});
        (*reopened)->shutdown();
        services_ = {};
        if (HasFailure()) return;
    }
    RecordProperty("asked", asked);
    RecordProperty("recorded", recorded);
    EXPECT_GT(asked, 0) << "no kill came after a pack's commit";
}

TEST_F(PackCrash, EveryRecordedPackKeepsItsLabelJobAndNoLabelPrintsTwice) {
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::int64_t> moment_us(0, kLatestKill.count());
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        kill_child(run, run % 2 ? "batch" : "pack", std::chrono::microseconds(moment_us(random)));
        if (HasFatalFailure()) return;
        expect_kept_and_once();
        if (HasFailure()) return;
    }
    EXPECT_EQ(rows("SELECT DISTINCT nomenclature_id FROM pack ORDER BY 1"),
              (std::vector<json::Json>{{{"nomenclature_id", 1}}, {{"nomenclature_id", 3}}}))
        << "both the pack road and the batch run got as far as recording";

    // One more start delivers what the last runs left queued.
    station::StationOptions options;
    options.data_dir = dir_.path();
    options.events = events_;
    auto reopened = station::Station::open(std::move(options));
    ASSERT_TRUE(reopened) << reopened.error().text;
    services_ = {*reopened, nullptr};
    services_.print = restarted_print_state();
    ASSERT_TRUE(services_.station->start_recovery());
    const std::string pending =
        "SELECT id FROM printer_delivery_jobs WHERE state IN ('queued', 'sending')";
    for (int i = 0; i < 15000 && !rows(pending).empty(); ++i) std::this_thread::sleep_for(4ms);
    ASSERT_EQ(rows(pending), std::vector<json::Json>{});

    const auto packs = rows(
        "SELECT p.barcode_value, j.state, j.last_error FROM pack p JOIN "
        "printer_delivery_jobs j ON j.idempotency_key = 'native-pack:' || p.id");
    std::set<std::string> awaited;
    for (const auto& pack : packs)
        if (pack["state"] == "accepted") awaited.insert(pack["barcode_value"].get<std::string>());
    // An accepted job's last bytes may still be on their way through the loopback socket.
    auto printed = field_values(printer_.received());
    const auto all_arrived = [&] {
        return std::ranges::all_of(awaited, [&](const auto& b) { return printed.contains(b); });
    };
    for (int i = 0; i < 6000 && !all_arrived(); ++i) {
        std::this_thread::sleep_for(10ms);
        printed = field_values(printer_.received());
    }
    expect_kept_and_once();
    int uncertain = 0;
    for (const auto& pack : packs) {
        const std::string barcode = pack["barcode_value"].get<std::string>();
        const std::string state = pack["state"].get<std::string>();
        SCOPED_TRACE(barcode + " " + state);
        const int times = printed.contains(barcode) ? printed.at(barcode) : 0;
        if (state == "accepted") {
            EXPECT_EQ(times, 1);
        } else {
            // Cut off while it was being sent: it may have printed, and is never sent again
            // on its own; the job says why.
            EXPECT_EQ(state, "uncertain");
            EXPECT_LE(times, 1);
            EXPECT_TRUE(pack["last_error"].is_string());
            ++uncertain;
        }
    }
    RecordProperty("packs", static_cast<int>(packs.size()));
    RecordProperty("uncertain", uncertain);

    const auto newest = rows(
        "SELECT p.id, hex(j.payload) AS payload, j.state FROM pack p JOIN printer_delivery_jobs j "
        "ON "
        "j.idempotency_key = 'native-pack:' || p.id ORDER BY p.id DESC LIMIT 1");
    ASSERT_EQ(newest.size(), 1u);
    auto repeat = reprint_last(services_);
    ASSERT_TRUE(repeat) << repeat.error().text;
    // A label the kill cut may be on paper: asked first, and sent on the answer.
    EXPECT_EQ(repeat->question.has_value(), newest[0]["state"] != "accepted");
    if (repeat->question) {
        EXPECT_EQ(repeat->question, RepeatQuestion::may_be_on_paper);
        repeat = reprint_last(services_, {.confirmed = label_key(*services_.print->last_print())});
        ASSERT_TRUE(repeat) << repeat.error().text;
        EXPECT_FALSE(repeat->question);
    }
    EXPECT_EQ(repeat->packId, newest[0]["id"].get<std::int64_t>());
    const auto repeated = rows(
        "SELECT hex(payload) AS payload FROM printer_delivery_jobs WHERE idempotency_key LIKE "
        "'native-repeat:%'");
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0]["payload"], newest[0]["payload"]);
}

}  // namespace
}  // namespace native_print::test
