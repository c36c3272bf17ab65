#include "core/pan/pan_load.h"
#include "core/operational/boxes.h"
#include "core/operational/reset.h"
#include "core/pan/record_on_pan.h"
#include "core/station/station.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using pan::Asked;
using pan::RefusalKind;

class PanLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto db = operational::open_shared_database(dir_.path());
        ASSERT_TRUE(db) << db.error().text;
        db_ = std::make_shared<operational::SharedDatabase>(std::move(*db));
        sql("INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Молоко', 3);");
    }

    // A pan attached to the records, as a start makes it.
    std::shared_ptr<pan::PanLoad> open() {
        auto pan = pan::PanLoad::create(events_);
        auto attached = pan->attach(db_, dir_.path());
        EXPECT_TRUE(attached) << attached.error().text;
        return pan;
    }

    void sql(const std::string& text) {
        auto lock = db_->lock();
        ASSERT_TRUE(lock);
        auto done = lock->connection().exec(text);
        ASSERT_TRUE(done) << done.error().text;
    }
    std::int64_t scalar(const std::string& query) {
        auto lock = db_->lock();
        EXPECT_TRUE(lock);
        auto stmt = lock->connection().prepare(query);
        EXPECT_TRUE(stmt);
        auto row = stmt->step();
        EXPECT_TRUE(row && *row);
        return stmt->column_int64(0);
    }
    std::int64_t packs() { return scalar("SELECT COUNT(*) FROM pack"); }
    std::int64_t pan_rows() { return scalar("SELECT COUNT(*) FROM pan_load"); }
    // The pan's writer clears its row off the reading path: waits until it has.
    bool pan_rows_become(std::int64_t n) {
        for (int i = 0; i < 2000; ++i) {
            if (pan_rows() == n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    operational::RecordPackPayload payload(double gross, double tare = 0) {
        ++numbered_;
        return {.number = "P" + std::to_string(numbered_),
                .box_number = "B1",
                .nomenclature_id = 1,
                .weight_netto = gross - tare,
                .weight_brutto = gross};
    }
    // One pack asked `asked` for the load on the pan now, weighed at the pan's last reading.
    common::Result<pan::PanRecordOutcome> record(pan::PanLoad& pan, Asked asked,
                                                 std::optional<double> gross = {},
                                                 double tare = 0) {
        return pan::record_pack_on_pan(
            pan, *db_, payload(gross.value_or(pan.view().now_kg.value_or(0.5)), tare), std::nullopt,
            asked, pan.ticket());
    }
    static std::optional<pan::Refusal> refusal(const common::Result<pan::PanRecordOutcome>& r) {
        EXPECT_TRUE(r) << r.error().text;
        if (!r) return pan::Refusal{};
        if (const auto* refused = std::get_if<pan::Refusal>(&*r)) return *refused;
        return std::nullopt;
    }
    static std::int64_t pack_of(const common::Result<pan::PanRecordOutcome>& r) {
        EXPECT_TRUE(r && std::holds_alternative<operational::RecordPackResult>(*r));
        return r && std::holds_alternative<operational::RecordPackResult>(*r)
                   ? std::get<operational::RecordPackResult>(*r).pack_id
                   : 0;
    }

    support::TempDir dir_;
    std::shared_ptr<operational::SharedDatabase> db_;
    std::shared_ptr<common::RecordingEventSink> events_ =
        std::make_shared<common::RecordingEventSink>();
    int numbered_ = 0;
};

// The rule on its own: what each way of asking is answered on each kind of load.
TEST(PanRule, EachWayOfAskingIsAnsweredByTheLoadItAsksAbout) {
    const pan::PanPack pack{3, "003", 0.584};
    const pan::LoadTicket now{7};
    struct Case {
        const char* load;
        pan::PanView view;
        std::optional<RefusalKind> automatic, press;
    };
    const auto view = [&](bool loaded, bool seen_empty, bool labelled,
                          std::optional<pan::PanPack> p, std::optional<pan::FoundAt> found) {
        pan::PanView v{loaded, seen_empty, found.has_value(), labelled, p, now};
        v.found_at = found;
        v.now_kg = 0.554;
        return v;
    };
    const Case cases[] = {
        {"after the empty pan", view(true, true, false, {}, {}), {}, {}},
        {"with its pack", view(true, true, true, pack, {}), RefusalKind::has_pack,
         RefusalKind::has_pack},
        {"its pack deleted", view(true, true, true, {}, {}), RefusalKind::not_after_empty, {}},
        {"there at the start",
         view(true, false, false, {}, pan::FoundAt::start),
         RefusalKind::before_start,
         {}},
        {"there when the scale came back",
         view(true, false, false, {}, pan::FoundAt::scale_return),
         RefusalKind::before_start,
         {}},
        {"with its pack, there at the start", view(true, false, true, pack, pan::FoundAt::start),
         RefusalKind::has_pack, RefusalKind::has_pack},
        {"none", view(false, true, false, {}, {}), RefusalKind::no_load, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load);
        const auto automatic = pan::refusal_of(c.view, Asked::automatic, now);
        EXPECT_EQ(automatic ? std::optional(automatic->kind) : std::nullopt, c.automatic);
        const auto press = pan::refusal_of(c.view, Asked::press, now);
        EXPECT_EQ(press ? std::optional(press->kind) : std::nullopt, c.press);
        if (press) {
            // The question names the pack, its recorded gross and the reading now.
            EXPECT_EQ(press->pack, pack);
            EXPECT_EQ(press->now_kg, 0.554);
        }
        EXPECT_FALSE(pan::refusal_of(c.view, Asked::confirmed, now));
    }
    // A ticket of a load gone: nothing of this load, however asked.
    for (const auto asked : {Asked::automatic, Asked::press, Asked::confirmed})
        EXPECT_EQ(pan::refusal_of(cases[0].view, asked, {6})->kind, RefusalKind::load_gone);
}

// How a scale of `division` kg shows a true weight.
double shown(double kg, double division) {
    return std::round(kg / division) * division;
}

// One load is what lies between two watched empty readings. An item labelled by itself and
// then left on the pan, whatever happens to it there (a drift, a flicker of one division, a
// draught, a trim, a hand lifting it and laying it or another back without the pan reading
// empty, a press while it still swings), is recorded again only by a press answered "record
// another": the automatic print is refused and a press asks, naming the pack, the gross it was
// recorded at and the weight now. The weight only says which item it probably is: what the pan
// does by itself keeps the same item, something laid on beside it is likely another, and a
// hand at the item (a reading far from the settled weight) leaves the station unsure, however
// near the item laid back weighs, unless it is clearly heavier than the one recorded.
TEST_F(PanLoadTest, ALoadLabelledGetsNoSecondPackUnaskedOnAnyScale) {
    using Likely = std::optional<pan::Likely>;
    constexpr auto same = pan::Likely::same;
    constexpr auto other = pan::Likely::other;
    const Likely unsure = std::nullopt;
    struct Reading {
        double grams;  // true weight, in grams
        bool stable;
    };
    struct Case {
        const char* name;
        std::vector<Reading> after;  // what the pan reads after the pack
        // The words expected on the 0.001, 0.01 and 0.02 kg scales.
        Likely likely[3];
        bool pressed_moving = false;  // the pack was pressed while the item still swung
    };
    const auto drift = [](int grams) {
        std::vector<Reading> out;
        for (int g = 1; g <= grams; ++g) out.push_back({500.0 - g, true});
        return out;
    };
    // A hand lifts the item: the reading swings at about half its weight, never under 10 g.
    const auto lifted_then = [](double grams) {
        return std::vector<Reading>{{430, false}, {260, false},   {240, false},
                                    {310, false}, {grams, false}, {grams, true}};
    };
    const Case cases[] = {
        {"left as it is", {{500, true}}, {same, same, same}},
        {"drifting 3 g", drift(3), {same, same, same}},
        {"drifting 6 g", drift(6), {same, same, same}},
        {"drifting 8 g", drift(8), {same, same, same}},
        {"flickering one division", {}, {same, same, same}},
        {"in a draught of 3 g",
         {{503, true}, {500, true}, {497, true}, {500, true}},
         {same, same, same}},
        {"trimmed 30 g", {{560, false}, {470, false}, {470, true}}, {same, same, same}},
        {"trimmed 40 g", {{580, false}, {460, false}, {460, true}}, {same, same, same}},
        {"lifted by hand and laid back", lifted_then(500), {unsure, unsure, unsure}},
        {"swapped by hand for one 1 g heavier", lifted_then(501), {unsure, unsure, unsure}},
        {"swapped by hand for one 3 g heavier",
         {{820, false}, {140, false}, {503, false}, {503, true}},
         {unsure, unsure, unsure}},
        // Heavier than the item recorded by more than the pan moves by itself: something else.
        {"swapped by hand for one 20 g heavier", lifted_then(520), {other, other, unsure}},
        {"swapped by hand for one 17 g lighter", lifted_then(483), {unsure, unsure, unsure}},
        {"another laid on beside it", {{530, false}, {540, true}}, {other, other, other}},
        {"pressed swinging, then swapped",
         {{180, false}, {620, false}, {620, true}},
         {other, other, other},
         true},
        {"pressed swinging, then swapped for a lighter one",
         {{180, false}, {440, false}, {440, true}},
         {unsure, unsure, unsure},
         true},
    };
    const double divisions[] = {0.001, 0.01, 0.02};
    for (std::size_t d = 0; d < 3; ++d) {
        const double division = divisions[d];
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on a " + std::to_string(division) + " kg scale");
            auto pan = open();
            const auto read = [&](double grams, bool stable) {
                pan->observe_reading(shown(grams / 1000, division), stable);
            };
            read(0, true);
            // On its way the item passes readings that show the scale's division.
            read(500 - 13000 * division, false);
            read(500 - 4000 * division, false);
            double gross = shown(0.5, division);
            if (c.pressed_moving) {
                gross = shown(0.5 - 4 * division, division);
                EXPECT_FALSE(pan->view().pack);
                pack_of(record(*pan, Asked::press));
            } else {
                read(500, true);
                pack_of(record(*pan, Asked::automatic));
            }
            ASSERT_TRUE(pan->view().pack);
            const auto first = *pan->view().pack;
            EXPECT_EQ(first.gross_kg, gross);
            auto after = c.after;
            if (after.empty())  // a flicker of one division
                for (int i = 0; i < 6; ++i)
                    after.push_back({500 + (i % 2) * 1000 * division, true});
            for (const auto& r : after) read(r.grams, r.stable);

            const auto view = pan->view();
            EXPECT_TRUE(view.loaded);
            EXPECT_EQ(view.pack, first);
            EXPECT_FALSE(view.may_record_by_itself());
            EXPECT_FALSE(view.found_at);
            EXPECT_EQ(view.now_kg, shown(after.back().grams / 1000, division));
            EXPECT_EQ(view.likely, c.likely[d]);
            EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::has_pack);
            const auto asked = refusal(record(*pan, Asked::press));
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->kind, RefusalKind::has_pack);
            EXPECT_EQ(asked->pack, first);
            EXPECT_EQ(asked->now_kg, view.now_kg);
            EXPECT_EQ(asked->likely, view.likely);
            EXPECT_EQ(packs(), 1);
            // The row keeps the gross the pack was recorded at: nothing settles it anew.
            EXPECT_EQ(scalar("SELECT CAST(round(gross_kg * 1000) AS INTEGER) FROM pan_load"),
                      std::llround(gross * 1000));
            // Answered "record another", the press records, and that pack is the load's.
            const auto second = pack_of(record(*pan, Asked::confirmed));
            EXPECT_EQ(pan->view().pack->pack_id, second);
            EXPECT_EQ(packs(), 2);
            pan->observe_reading(0.0, true);
            EXPECT_TRUE(pan_rows_become(0));
            sql("DELETE FROM pack;");
        }
    }
}

// An empty tray set down is the start of its load, not a pack: its net is nothing, so neither
// the automatic print nor a press records it, and the words say why. The product laid into it
// is recorded by itself, once, with its own net.
TEST_F(PanLoadTest, AnEmptyTrayIsNoPackAndTheProductLaidInPrintsOnce) {
    constexpr double tray = 0.015;
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(tray, true);
    for (const auto asked : {Asked::automatic, Asked::press, Asked::confirmed}) {
        auto refused = record(*pan, asked, tray, tray);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text, pan::kNoNetWeight);
    }
    EXPECT_EQ(packs(), 0);
    EXPECT_TRUE(pan->may_record_by_itself());
    pan->observe_reading(0.3, false);
    pan->observe_reading(0.515, true);
    EXPECT_TRUE(pan->may_record_by_itself());
    const auto id = pack_of(record(*pan, Asked::automatic, 0.515, tray));
    EXPECT_EQ(refusal(record(*pan, Asked::automatic, 0.515, tray))->kind, RefusalKind::has_pack);
    EXPECT_EQ(packs(), 1);
    EXPECT_EQ(scalar("SELECT CAST(round(weight_netto * 1000) AS INTEGER) FROM pack WHERE id = " +
                     std::to_string(id)),
              500);
}

// A pack recorded while the pan reads empty belongs to no load: the item put on next is
// recorded by itself as any other. A record naming a load that was lifted records nothing,
// however asked; and a scale that went away has not watched the pan meanwhile.
TEST_F(PanLoadTest, APackOfNoLoadAStaleTicketAndAReconnectedScaleRecordNothingByThemselves) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pack_of(record(*pan, Asked::press, 0.5));
    pan->observe_reading(0.8, true);
    EXPECT_FALSE(pan->view().pack);
    EXPECT_TRUE(pan->may_record_by_itself());

    const auto lifted = pan->ticket();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.7, true);
    for (const auto asked : {Asked::automatic, Asked::press, Asked::confirmed})
        EXPECT_EQ(
            refusal(pan::record_pack_on_pan(*pan, *db_, payload(0.8), std::nullopt, asked, lifted))
                ->kind,
            RefusalKind::load_gone);
    EXPECT_EQ(packs(), 1);
    EXPECT_FALSE(pan->view().pack);
    EXPECT_TRUE(pan->may_record_by_itself());

    pan->observe_scale_status("reconnecting");
    EXPECT_FALSE(pan->view().now_kg);
    pan->observe_scale_status("connected");
    pan->observe_reading(0.7, true);
    EXPECT_TRUE(pan->view().before_start);
    EXPECT_EQ(pan->view().found_at, pan::FoundAt::scale_return);
    EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::before_start);
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.7, true);
    EXPECT_TRUE(pan->may_record_by_itself());
    EXPECT_EQ(pan_rows(), 0);
}

// After a start the kept pack is the pack of the load found on the pan, whatever it weighs now
// (the item drained, or another one: the pan was never seen empty since); a press asks. An
// empty pan at the start, the pack deleted, or a row naming a pack the records do not hold: no
// pack, and a press records without asking.
TEST_F(PanLoadTest, AfterAStartTheKeptPackIsThePackOfTheLoadFoundThere) {
    struct Case {
        const char* start;
        double reading;
        bool kept;
        std::optional<pan::Likely> likely;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"the same item", 0.422, true, pan::Likely::same, {}},
        {"the item drained 6 g", 0.416, true, {}, {}},
        // Heavier than the item recorded: something else lies there.
        {"another item", 0.61, true, pan::Likely::other, {}},
        {"an empty pan", 0.0, false, {}, {}},
        {"its pack deleted",
         0.422,
         false,
         {},
         [&] {
             auto deleted = operational::delete_pack(*db_, scalar("SELECT pack_id FROM pan_load"));
             ASSERT_TRUE(deleted) << deleted.error().text;
         }},
        {"a pack that does not exist",
         0.422,
         false,
         {},
         [&] { sql("UPDATE pan_load SET pack_id = 9999;"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::optional<pan::PanPack> first;
        {
            auto pan = open();
            pan->observe_reading(0.0, true);
            pan->observe_reading(0.411, false);
            pan->observe_reading(0.422, true);
            pack_of(record(*pan, Asked::automatic));
            first = pan->view().pack;
        }
        ASSERT_EQ(pan_rows(), 1);
        if (c.meanwhile) c.meanwhile();
        auto pan = open();
        pan->observe_reading(c.reading, true);
        const auto view = pan->view();
        EXPECT_EQ(view.pack.has_value(), c.kept);
        if (c.reading > 0) {
            EXPECT_EQ(view.found_at, pan::FoundAt::start);
        }
        const auto before = packs();
        if (c.kept) {
            EXPECT_EQ(view.pack, first);
            EXPECT_EQ(view.likely, c.likely);
            const auto asked = refusal(record(*pan, Asked::press));
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->kind, RefusalKind::has_pack);
            EXPECT_EQ(asked->pack->gross_kg, 0.422);
            EXPECT_EQ(asked->now_kg, c.reading);
            EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::has_pack);
            EXPECT_EQ(packs(), before);
        } else {
            EXPECT_TRUE(pan_rows_become(0));
            if (c.reading > 0) {
                EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::before_start);
                pack_of(record(*pan, Asked::press));
                EXPECT_EQ(packs(), before + 1);
            }
        }
        pan->observe_reading(0.0, true);
        EXPECT_TRUE(pan_rows_become(0));
    }
}

// After a restart the station saw nothing of what happened to the item: one round reading
// found there teaches no division (0.300 kg would pass for a scale of 50 g), so an item 17 g
// lighter swapped in meanwhile is not called the same one, while the item as it was recorded
// is. The refusal says the load was there at the start, for the question's words.
TEST_F(PanLoadTest, AfterARestartOneReadingTeachesNoDivision) {
    struct Case {
        double recorded, found;
        std::optional<pan::Likely> likely;
    };
    const Case cases[] = {{0.317, 0.300, std::nullopt}, {0.300, 0.300, pan::Likely::same}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        {
            auto pan = open();
            pan->observe_reading(0.0, true);
            pan->observe_reading(c.recorded, true);
            pack_of(record(*pan, Asked::automatic));
        }
        auto pan = open();
        pan->observe_reading(c.found, true);
        EXPECT_EQ(pan->view().likely, c.likely);
        const auto asked = refusal(record(*pan, Asked::press));
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->found_at, pan::FoundAt::start);
        EXPECT_EQ(asked->likely, c.likely);
        // A pack recorded for it now, with the pan watching: found there no more.
        pack_of(record(*pan, Asked::confirmed));
        pan->observe_reading(c.found, true);
        const auto again = refusal(record(*pan, Asked::press));
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->found_at);
        EXPECT_EQ(again->likely, pan::Likely::same);
        EXPECT_FALSE(pan->view().before_start);
        pan->observe_reading(0.0, true);
        EXPECT_TRUE(pan_rows_become(0));
    }
}

// A label may state another gross than the pan read (a fixed weight's label states its nominal
// weight): the pack's gross on the pan, which the question names as the weight then, is what
// the pan read when it was recorded.
TEST_F(PanLoadTest, ThePacksGrossIsWhatThePanReadWhenItWasRecorded) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.415, true);
    pack_of(record(*pan, Asked::press, 1.0));
    const auto asked = refusal(record(*pan, Asked::press));
    ASSERT_TRUE(asked && asked->pack);
    EXPECT_EQ(asked->pack->gross_kg, 0.415);
    EXPECT_EQ(asked->now_kg, 0.415);
    EXPECT_EQ(asked->likely, pan::Likely::same);
    EXPECT_FALSE(asked->found_at);
}

// A program killed right after the automatic pack committed, restarted with the item drained
// 6 g while it was down: the pack is still the load's (the pan never read empty), and a press
// asks, naming the weight it was recorded at and the weight now.
TEST_F(PanLoadTest, AKillAfterThePackLeavesItTheLoadsAcrossTheRestart) {
    db_.reset();
    const pid_t child = fork();
    if (child == 0) {
        auto db = operational::open_shared_database(dir_.path());
        if (!db) _exit(1);
        auto shared = std::make_shared<operational::SharedDatabase>(std::move(*db));
        auto pan = pan::PanLoad::create(nullptr);
        if (!pan->attach(shared, dir_.path())) _exit(1);
        pan->observe_reading(0.0, true);
        pan->observe_reading(0.584, true);
        operational::RecordPackPayload p{.number = "K1",
                                         .box_number = "B1",
                                         .nomenclature_id = 1,
                                         .weight_netto = 0.584,
                                         .weight_brutto = 0.584};
        auto r = pan::record_pack_on_pan(*pan, *shared, p, std::nullopt, Asked::automatic,
                                         pan->ticket());
        if (!r || !std::holds_alternative<operational::RecordPackResult>(*r)) _exit(1);
        raise(SIGKILL);
        _exit(2);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    auto db = operational::open_shared_database(dir_.path());
    ASSERT_TRUE(db) << db.error().text;
    db_ = std::make_shared<operational::SharedDatabase>(std::move(*db));
    ASSERT_EQ(packs(), 1);
    auto pan = open();
    pan->observe_reading(0.578, false);
    pan->observe_reading(0.578, true);
    ASSERT_TRUE(pan->view().pack);
    EXPECT_EQ(pan->view().pack->number, "K1");
    EXPECT_FALSE(pan->may_record_by_itself());
    const auto asked = refusal(record(*pan, Asked::press));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->kind, RefusalKind::has_pack);
    EXPECT_EQ(asked->pack->gross_kg, 0.584);
    EXPECT_EQ(asked->now_kg, 0.578);
    EXPECT_EQ(packs(), 1);
}

// The pan's row commits with the pack or not at all: a caller's step that fails rolls both back,
// and the pan is left as it was.
TEST_F(PanLoadTest, ThePansRowCommitsWithThePackOrNotAtAll) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.5, true);
    auto failed = pan::record_pack_on_pan(
        *pan, *db_, payload(0.5), std::nullopt, Asked::automatic, pan->ticket(), {},
        [](sqlite::Connection&, const operational::RecordPackResult&) -> common::Status {
            return common::fail("label job not registered");
        });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "label job not registered");
    EXPECT_EQ(packs(), 0);
    EXPECT_EQ(pan_rows(), 0);
    EXPECT_TRUE(pan->may_record_by_itself());
    pack_of(record(*pan, Asked::automatic));
    EXPECT_EQ(pan_rows(), 1);
}

// Any number of callers asking at once for the automatic pack of one load make one pack.
TEST_F(PanLoadTest, ManyAutomaticRequestsForOneLoadMakeOnePack) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.5, true);
    std::atomic<int> recorded = 0, refused = 0;
    std::vector<std::thread> callers;
    for (int i = 0; i < 16; ++i)
        callers.emplace_back([&, i] {
            operational::RecordPackPayload p{.number = "A" + std::to_string(i),
                                             .box_number = "B1",
                                             .nomenclature_id = 1,
                                             .weight_netto = 0.5,
                                             .weight_brutto = 0.5};
            auto r = pan::record_pack_on_pan(*pan, *db_, p, std::nullopt, Asked::automatic,
                                             pan->ticket());
            if (r && std::holds_alternative<operational::RecordPackResult>(*r)) ++recorded;
            if (r && std::holds_alternative<pan::Refusal>(*r)) ++refused;
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(refused, 15);
    EXPECT_EQ(packs(), 1);
}

// Records emptied or swapped (a reset, a demonstration's entry or exit) leave no pack of the
// pan but one recorded in the records as they are now; the scale was not touched, so the pan it
// watched empty stays watched, and the first item put on after the switch is recorded by itself.
TEST_F(PanLoadTest, AResetLeavesNoPackOfThePanAndKeepsTheWatchedEmptyPan) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.5, true);
    pack_of(record(*pan, Asked::automatic));
    auto reset = operational::reset_operational_data(*db_);
    ASSERT_TRUE(reset) << reset.error().text;
    EXPECT_EQ(pan_rows(), 0);
    pan->forget();
    EXPECT_FALSE(pan->view().pack);
    EXPECT_FALSE(pan->view().before_start);
    // Even unannounced, the records say the pack is gone: a press records without asking, and
    // that pack, of the records now, is the load's through the switch's late word.
    sql("INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Молоко', 3);");
    const auto id = pack_of(record(*pan, Asked::press));
    pan->forget();
    ASSERT_TRUE(pan->view().pack);
    EXPECT_EQ(pan->view().pack->pack_id, id);
    EXPECT_EQ(pan_rows(), 1);
    pan->observe_reading(0.0, true);
    EXPECT_TRUE(pan_rows_become(0));
    pan->forget();
    // The scale sends no news of a pan that stays empty: the next reading is the item.
    pan->observe_reading(0.61, true);
    EXPECT_FALSE(pan->view().found_at);
    EXPECT_TRUE(pan->may_record_by_itself());
    pack_of(record(*pan, Asked::automatic));
}

// What a switch makes the pan forget is forgotten in order: a pack recorded right after it keeps
// its row, and a press on the same item asks, also after a restart; nor does an emptied pan's
// late change remove the row of a pack recorded after it.
TEST_F(PanLoadTest, APackRecordedRightAfterASwitchKeepsItsRow) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        {
            auto pan = open();
            pan->observe_reading(0.0, true);
            pan->observe_reading(0.5, true);
            pack_of(record(*pan, Asked::automatic));
            auto reset = operational::reset_operational_data(*db_);
            ASSERT_TRUE(reset) << reset.error().text;
            sql("INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Молоко', 3);");
            pan->forget();
            // The item on the pan when the switch came, pressed at once: its pack is the load's.
            const auto id = pack_of(record(*pan, Asked::press));
            EXPECT_EQ(refusal(record(*pan, Asked::press))->kind, RefusalKind::has_pack);
            EXPECT_EQ(pan->view().pack->pack_id, id);
        }  // the pan's writer has done all it was given
        EXPECT_EQ(pan_rows(), 1);
        auto pan = open();
        pan->observe_reading(0.5, true);
        EXPECT_EQ(refusal(record(*pan, Asked::press))->kind, RefusalKind::has_pack);
        EXPECT_EQ(packs(), 1);
        pan->observe_reading(0.0, true);
        EXPECT_TRUE(pan_rows_become(0));
        sql("DELETE FROM pack;");
    }
}

// A load that settled where the automatic print could have labelled it and left the pan with no
// pack is kept, told in each answer of the pan, until a front end closes it; nothing is recorded
// for it, nor for a record of it that arrives after it left. So is the item of a labelled load
// that last settled clearly heavier than the one labelled (swapped unseen). Not told: a load
// that got its pack and stayed what it was (a flicker, a hand laying it back), one out of reach
// (tare alone, a fixed weight out of its window, the automatic print unable), one that never
// settled, one found at the start.
TEST_F(PanLoadTest, ALoadThatLeftUnlabelledWithinReachIsToldUntilClosed) {
    const pan::AutoPrintReach reach{0.015, std::nullopt, std::nullopt};
    const pan::AutoPrintReach window{0.015, 0.45, 0.56};
    struct Case {
        const char* load;
        std::optional<pan::AutoPrintReach> reach;
        std::vector<std::pair<double, bool>> readings;  // after the empty pan
        enum { none, press, road_after_lift } recorded = none;
        std::optional<double> told;
        bool found_at_start = false;
        std::vector<std::pair<double, bool>> after_record = {};  // before the empty pan
    };
    const Case cases[] = {
        {"lifted before it was labelled", reach, {{0.3, false}, {0.532, true}}, Case::none, 0.532},
        {"lifted after settling twice",
         reach,
         {{0.53, true}, {0.532, true}, {0.2, false}},
         Case::none,
         0.532},
        {"labelled", reach, {{0.532, true}}, Case::press, std::nullopt},
        // Its record, on its way as it left, records nothing: the item is told.
        {"its record arriving after it left", reach, {{0.532, true}}, Case::road_after_lift, 0.532},
        {"the automatic print unable", std::nullopt, {{0.532, true}}, Case::none, std::nullopt},
        {"an empty tray", reach, {{0.015, true}}, Case::none, std::nullopt},
        {"out of the fixed weight's window", window, {{0.61, true}}, Case::none, std::nullopt},
        {"within the fixed weight's window", window, {{0.5, true}}, Case::none, 0.5},
        {"never settled", reach, {{0.3, false}, {0.532, false}}, Case::none, std::nullopt},
        {"there at the start", reach, {{0.532, true}}, Case::none, std::nullopt, true},
        // Swapped for another without the pan seen empty between (quicker than the scale's
        // readings): what lies there is no item the label was for.
        {"labelled, then swapped unseen for a heavier item",
         reach,
         {{0.532, true}},
         Case::press,
         0.745,
         false,
         {{0.745, true}}},
        {"labelled, then swapped unseen, lifted by a hand and laid back",
         reach,
         {{0.532, true}},
         Case::press,
         0.745,
         false,
         {{0.745, true}, {0.4, false}, {0.745, true}}},
        {"labelled, then a flicker of one division",
         reach,
         {{0.532, true}},
         Case::press,
         std::nullopt,
         false,
         {{0.533, true}, {0.532, true}}},
        {"labelled, lifted by a hand and laid back",
         reach,
         {{0.532, true}},
         Case::press,
         std::nullopt,
         false,
         {{0.25, false}, {0.532, true}}},
        {"labelled, then another laid on beyond the window",
         window,
         {{0.5, true}},
         Case::press,
         std::nullopt,
         false,
         {{0.9, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load);
        auto pan = open();
        pan->set_auto_print_reach(c.reach);
        if (!c.found_at_start) pan->observe_reading(0.0, true);
        for (const auto& [kg, stable] : c.readings) pan->observe_reading(kg, stable);
        const auto ticket = pan->ticket();
        if (c.recorded == Case::press) pack_of(record(*pan, Asked::press));
        for (const auto& [kg, stable] : c.after_record) pan->observe_reading(kg, stable);
        pan->observe_reading(0.0, true);
        if (c.recorded == Case::road_after_lift) {
            ASSERT_EQ(pan->view().lifted.size(), 1u);
            EXPECT_EQ(refusal(pan::record_pack_on_pan(*pan, *db_, payload(0.532), std::nullopt,
                                                      Asked::automatic, ticket))
                          ->kind,
                      RefusalKind::load_gone);
        }
        const auto lifted = pan->view().lifted;
        ASSERT_EQ(lifted.size(), c.told ? 1u : 0u);
        EXPECT_EQ(packs(), c.recorded == Case::press ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(lifted[0].kg, *c.told);
            const auto told = pan::pan_load_json(pan->view())["liftedUnlabelled"];
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0]["id"], lifted[0].id);
            EXPECT_EQ(told[0]["kg"], *c.told);
            // Kept through the loads after it until closed.
            pan->observe_reading(0.7, true);
            pack_of(record(*pan, Asked::press));
            pan->observe_reading(0.0, true);
            EXPECT_EQ(pan->view().lifted, lifted);
            pan->dismiss_lift(lifted[0].id);
            EXPECT_TRUE(pan->view().lifted.empty());
        }
        sql("DELETE FROM pack;");
    }
    // A reach told once the item lay there settled (the scale tells it once) takes it in.
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.61, true);
    pan->set_auto_print_reach(reach);
    pan->observe_reading(0.0, true);
    ASSERT_EQ(pan->view().lifted.size(), 1u);
    EXPECT_EQ(pan->view().lifted[0].kg, 0.61);
}

// A record decided on an answer of the pan names that answer's load: arriving once that load has
// left (a page that kept an answer from before its connection was lost, a record still on its
// way as the item was swapped, or one being recorded as the item was lifted), it records nothing,
// and the item that left is told as lifted without a label. The item lying there now is recorded
// once, by its own record, at its own weight.
TEST_F(PanLoadTest, ARecordOfALoadThatLeftRecordsNothingAndItsItemIsTold) {
    const pan::AutoPrintReach reach{0.015, std::nullopt, std::nullopt, 0, 0.0};
    for (const bool while_recorded : {false, true}) {
        SCOPED_TRACE(while_recorded ? "swapped while it was recorded" : "swapped before it came");
        auto pan = open();
        pan->set_auto_print_reach(reach);
        pan->observe_reading(0.0, true);
        pan->observe_reading(0.61, false);
        const auto seen = pan->ticket();  // the answer the page decides on, the item still moving
        pan->observe_reading(0.642, true);
        const auto swap = [&] {
            pan->observe_reading(0.003, false);
            pan->observe_reading(0.0, true);
            pan->observe_reading(0.52, false);
            pan->observe_reading(0.871, true);
        };
        common::Result<pan::PanRecordOutcome> late = common::fail("not asked");
        if (while_recorded) {
            late =
                pan::record_pack_on_pan(*pan, *db_, payload(0.642), std::nullopt, Asked::automatic,
                                        seen, [&](sqlite::Connection&) -> common::Status {
                                            swap();
                                            return common::ok();
                                        });
        } else {
            swap();
            late = pan::record_pack_on_pan(*pan, *db_, payload(0.871), std::nullopt,
                                           Asked::automatic, seen);
        }
        ASSERT_TRUE(refusal(late));
        EXPECT_EQ(refusal(late)->kind, RefusalKind::load_gone);
        EXPECT_EQ(packs(), 0);
        EXPECT_EQ(pan_rows(), 0);
        ASSERT_EQ(pan->view().lifted.size(), 1u);
        EXPECT_EQ(pan->view().lifted[0].kg, 0.642);
        EXPECT_TRUE(pan->may_record_by_itself());

        pack_of(record(*pan, Asked::automatic));
        EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::has_pack);
        EXPECT_EQ(packs(), 1);
        EXPECT_EQ(scalar("SELECT CAST(round(weight_brutto * 1000) AS INTEGER) FROM pack"), 871);
        ASSERT_EQ(pan->view().lifted.size(), 1u);
        pan->dismiss_lift(pan->view().lifted[0].id);
        pan->observe_reading(0.0, true);
        EXPECT_TRUE(pan_rows_become(0));
        sql("DELETE FROM pack;");
    }
}

// A pan that creeps up from empty by itself (crumbs in a tray, a wet pan, a scale warming) reads
// a weight nobody laid on it: with or without a tray on the pan or in the product, whatever the
// product's least weight, it is no item. Nothing is recorded by itself, a press is refused naming
// the net and the floor an item reaches, and nothing is told as lifted when the pan empties; the
// real item laid on next, onto the drift or onto the emptied pan, is recorded by itself.
TEST_F(PanLoadTest, APanCreepingUpByItselfIsNoItemAndTheNextItemIsRecorded) {
    sql("INSERT INTO nomenclature (id, name, exp_date, min_weight_grams) VALUES (2, 'Сыр', 3, "
        "50);");
    const auto grams = [](std::initializer_list<int> steps) {
        std::vector<double> out;
        for (const int g : steps) out.push_back(g / 1000.0);
        return out;
    };
    const auto creep = [](std::vector<double> out, int from, int to, int by) {
        for (int g = from; g <= to; g += by) out.push_back(g / 1000.0);
        return out;
    };
    struct Shape {
        const char* name;
        std::vector<double> readings;  // each settled, after the empty pan
        double tare;                   // the product's
        double division;               // the scale's, as its readings tell it
    };
    const Shape shapes[] = {
        {"a gram at a time up to 30 g", creep({}, 1, 30, 1), 0, 0.001},
        {"steps of 4-5 g up to 30 g", grams({4, 9, 13, 17, 21, 26, 30}), 0, 0.001},
        {"4 g steps under a product of a 15 g tray", grams({4, 8, 12, 16}), 0.015, 0.002},
        {"a 15 g tray set down, then a gram at a time", creep(grams({15}), 16, 45, 1), 0.015,
         0.001},
        {"a 15 g tray set down for a product without one", creep(grams({15}), 16, 45, 1), 0, 0.001},
        {"a division at a time on a 10 g scale", grams({10, 20, 30}), 0, 0.01},
    };
    struct Product {
        std::int64_t id;
        double least;  // its min_weight_grams in kg
    };
    for (const auto& shape : shapes) {
        for (const Product product : {Product{1, 0}, Product{2, 0.05}}) {
            for (const bool emptied : {false, true}) {
                SCOPED_TRACE(std::string(shape.name) + ", product " + std::to_string(product.id) +
                             (emptied ? ", the pan emptied" : ", onto the drift"));
                auto pan = open();
                pan->set_auto_print_reach(pan::AutoPrintReach{
                    std::max(shape.tare, pan::kEmptyKg), {}, {}, shape.tare, product.least});
                const auto ask = [&](double gross, Asked asked) {
                    auto p = payload(gross, shape.tare);
                    p.nomenclature_id = product.id;
                    return pan::record_pack_on_pan(*pan, *db_, p, std::nullopt, asked,
                                                   pan->ticket());
                };
                pan->observe_reading(0.0, true);
                for (const double kg : shape.readings) {
                    pan->observe_reading(kg, true);
                    if (kg >= pan::kEmptyKg) {
                        EXPECT_TRUE(pan->view().no_item) << kg;
                        EXPECT_FALSE(pan->may_record_by_itself()) << kg;
                    }
                }
                const double last = shape.readings.back();
                const double floor = product.least > 0 ? product.least : 20 * shape.division;
                EXPECT_NEAR(pan->view().item_floor_kg.value_or(0), floor, 1e-9);
                for (const auto asked : {Asked::automatic, Asked::press}) {
                    const auto refused = refusal(ask(last, asked));
                    ASSERT_TRUE(refused);
                    EXPECT_EQ(refused->kind, RefusalKind::no_item);
                    EXPECT_NEAR(refused->net_kg.value_or(-1), last - shape.tare, 1e-9);
                    EXPECT_NEAR(refused->floor_kg.value_or(-1), floor, 1e-9);
                }
                EXPECT_EQ(packs(), 0);
                double under = last;
                if (emptied) {
                    pan->observe_reading(0.0, true);
                    EXPECT_TRUE(pan->view().lifted.empty());
                    under = 0;
                }
                pan->observe_reading(under + 0.4, false);
                pan->observe_reading(under + 0.8, true);
                EXPECT_FALSE(pan->view().no_item);
                EXPECT_TRUE(pan->may_record_by_itself());
                pack_of(ask(under + 0.8, Asked::automatic));
                EXPECT_EQ(packs(), 1);
                pan->observe_reading(0.0, true);
                EXPECT_TRUE(pan->view().lifted.empty());
                EXPECT_TRUE(pan_rows_become(0));
                sql("DELETE FROM pack;");
            }
        }
    }
}

// The first item of a start, on a scale of any division the station supports, labelled by itself
// and then flickering one division up and back, before the readings could tell the division:
// the same item all along, and a press asks as for it; also when another scale (the simulator)
// answered before this one was set. A step of a few divisions is still something more laid on.
TEST_F(PanLoadTest, AOneDivisionFlickerOfTheFirstItemIsNeverAnotherItem) {
    for (const double division : {0.001, 0.002, 0.005, 0.01, 0.02, 0.05}) {
        SCOPED_TRACE(division);
        auto pan = open();
        for (const double kg : {0.237, 0.611, 0.093}) pan->observe_reading(kg, true);
        pan->observe_scale_status("reconnecting");
        pan->observe_scale_status("connected");
        pan->observe_reading(0.0, true);
        pan->observe_reading(0.5, true);
        pack_of(record(*pan, Asked::automatic));
        for (int i = 0; i < 3; ++i) {
            pan->observe_reading(0.5 + division, true);
            EXPECT_EQ(pan->view().likely, pan::Likely::same);
            pan->observe_reading(0.5, true);
            EXPECT_EQ(pan->view().likely, pan::Likely::same);
        }
        const auto asked = refusal(record(*pan, Asked::press));
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->kind, RefusalKind::has_pack);
        EXPECT_EQ(asked->likely, pan::Likely::same);
        pan->observe_reading(0.5 + std::max(3 * division, 0.02), true);
        EXPECT_EQ(pan->view().likely, pan::Likely::other);
        EXPECT_EQ(packs(), 1);
        pan->observe_reading(0.0, true);
        EXPECT_TRUE(pan_rows_become(0));
        sql("DELETE FROM pack;");
    }
}

// The notice of an item lifted without a label stays across a restart until it is closed, and
// goes when that item, put back, gets its pack (a record rolled back leaves it); another item
// labelled meanwhile, even one a few grams from it, leaves it.
TEST_F(PanLoadTest, ALiftStaysAcrossARestartUntilClosedOrItsItemIsLabelled) {
    const pan::AutoPrintReach reach{0.015, std::nullopt, std::nullopt, 0, 0.0};
    const auto lift = [](pan::PanLoad& pan, double kg) {
        pan.observe_reading(0.0, true);
        pan.observe_reading(kg * 0.6, false);
        pan.observe_reading(kg, true);
        pan.observe_reading(0.0, true);
    };
    {
        auto pan = open();
        pan->set_auto_print_reach(reach);
        lift(*pan, 0.8);
        lift(*pan, 0.43);
        ASSERT_EQ(pan->view().lifted.size(), 2u);
    }  // its writer wrote what it was given
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pan_lifts"), 2);
    auto pan = open();
    pan->set_auto_print_reach(reach);
    const auto kept = pan->view().lifted;
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].kg, 0.8);
    EXPECT_EQ(kept[1].kg, 0.43);
    EXPECT_EQ(pan::pan_load_json(pan->view())["liftedUnlabelled"].size(), 2u);

    // Other items labelled, one of them within a few grams of the lifted one, leave both.
    for (const double other : {0.65, 0.805}) {
        pan->observe_reading(0.0, true);
        pan->observe_reading(other, true);
        pack_of(record(*pan, Asked::automatic));
        pan->observe_reading(0.0, true);
        EXPECT_EQ(pan->view().lifted, kept) << other;
    }

    // The 0.800 item put back reads a gram less.
    pan->observe_reading(0.5, false);
    pan->observe_reading(0.799, true);
    auto failed = pan::record_pack_on_pan(
        *pan, *db_, payload(0.799), std::nullopt, Asked::automatic, pan->ticket(), {},
        [](sqlite::Connection&, const operational::RecordPackResult&) -> common::Status {
            return common::fail("label job not registered");
        });
    ASSERT_FALSE(failed);
    EXPECT_EQ(pan->view().lifted, kept);
    pack_of(record(*pan, Asked::automatic));
    ASSERT_EQ(pan->view().lifted.size(), 1u);
    EXPECT_EQ(pan->view().lifted[0], kept[1]);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pan_lifts WHERE id = " + std::to_string(kept[0].id)), 0);

    pan->dismiss_lift(kept[1].id);
    EXPECT_TRUE(pan->view().lifted.empty());
    pan->observe_reading(0.0, true);
    pan.reset();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pan_lifts"), 0);
    auto again = open();
    EXPECT_TRUE(again->view().lifted.empty());
    // A lift after the start is no lift closed before it.
    again->set_auto_print_reach(reach);
    lift(*again, 0.31);
    ASSERT_EQ(again->view().lifted.size(), 1u);
    EXPECT_GT(again->view().lifted[0].id, kept[1].id);
}

// A leftover pan-load.json of an earlier program goes; each change of what the pan answers is
// told once as "pan-load".
TEST_F(PanLoadTest, ALeftoverFileGoesAndEachChangeIsToldOnce) {
    support::write_text(dir_ / std::string(pan::kLeftoverFile), "{\"pack\": {\"id\": 3}}");
    auto pan = open();
    EXPECT_FALSE(std::filesystem::exists(dir_ / std::string(pan::kLeftoverFile)));
    const auto told = [&] {
        std::vector<json::OrderedJson> out;
        for (const auto& event : events_->events())
            if (event.name == "pan-load") out.push_back(*event.payload);
        return out;
    };
    const auto at_start = told().size();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.5, false);
    pan->observe_reading(0.5, true);
    const auto id = pack_of(record(*pan, Asked::automatic));
    pan->observe_reading(0.501, true);
    const auto all = told();
    // The empty pan, the load, its pack, the reading now.
    ASSERT_EQ(all.size(), at_start + 4);
    EXPECT_EQ(all.back().dump(),
              R"({"loaded":true,"seenEmpty":true,"beforeStart":false,"mayRecordByItself":false,)"
              R"("ticket":)" +
                  std::to_string(pan->ticket().load) + R"(,"pack":{"packId":)" +
                  std::to_string(id) +
                  R"(,"number":"P1","grossKg":0.5},"foundAt":null,"nowKg":0.501,"likely":"same",)"
                  R"("liftedUnlabelled":[],"noItem":false,"itemFloorKg":null})");
    EXPECT_EQ(all[all.size() - 3]["mayRecordByItself"], true);
}

// Both station programs reach the pan through the station, and its sink feeds it with the
// scale's events before the host sees them.
TEST_F(PanLoadTest, TheStationsSinkFeedsThePanBeforeTheHost) {
    db_.reset();
    station::StationOptions options;
    options.data_dir = dir_.path();
    options.events = events_;
    auto station = station::Station::open(options);
    ASSERT_TRUE(station) << station.error().text;
    auto pan = (*station)->pan();
    ASSERT_TRUE(pan);
    const auto sink = (*station)->events();
    sink->emit({"scale-reading", nlohmann::ordered_json{{"weight", 0.0}, {"stable", true}}});
    sink->emit({"scale-reading", nlohmann::ordered_json{{"weight", 2.5}, {"stable", true}}});
    EXPECT_TRUE(pan->may_record_by_itself());
    sink->emit({"scale-status", nlohmann::ordered_json("reconnecting")});
    EXPECT_FALSE(pan->may_record_by_itself());
    int scale_events = 0;
    for (const auto& event : events_->events()) scale_events += event.name.starts_with("scale-");
    EXPECT_EQ(scale_events, 3);
}

}  // namespace
