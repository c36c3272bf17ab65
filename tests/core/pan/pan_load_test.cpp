#include "core/pan/pan_load.h"
#include "core/operational/boxes.h"
#include "core/operational/reset.h"
#include "core/pan/record_on_pan.h"
#include "core/station/station.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

    operational::RecordPackPayload payload(double gross) {
        ++numbered_;
        return {.number = "P" + std::to_string(numbered_),
                .box_number = "B1",
                .nomenclature_id = 1,
                .weight_netto = gross,
                .weight_brutto = gross};
    }
    // One pack asked `asked` for the load on the pan now.
    common::Result<pan::PanRecordOutcome> record(pan::PanLoad& pan, Asked asked,
                                                 double gross = 0.5) {
        return pan::record_pack_on_pan(pan, *db_, payload(gross), std::nullopt, asked,
                                       pan.ticket());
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
    const pan::PanPack pack{3, "003"};
    const pan::LoadTicket now{7};
    struct Case {
        const char* load;
        pan::PanView view;
        std::optional<RefusalKind> automatic, press;
    };
    const Case cases[] = {
        {"after the empty pan", {true, true, false, false, {}, now}, {}, {}},
        {"with its pack",
         {true, true, false, true, pack, now},
         RefusalKind::has_pack,
         RefusalKind::has_pack},
        {"its pack deleted", {true, true, false, true, {}, now}, RefusalKind::not_after_empty, {}},
        {"there before the start",
         {true, false, true, false, {}, now},
         RefusalKind::before_start,
         {}},
        {"swapped in", {true, false, false, false, {}, now}, RefusalKind::not_after_empty, {}},
        {"none", {false, true, false, false, {}, now}, RefusalKind::no_load, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load);
        const auto automatic = pan::refusal_of(c.view, Asked::automatic, now);
        EXPECT_EQ(automatic ? std::optional(automatic->kind) : std::nullopt, c.automatic);
        const auto press = pan::refusal_of(c.view, Asked::press, now);
        EXPECT_EQ(press ? std::optional(press->kind) : std::nullopt, c.press);
        if (press) EXPECT_EQ(press->pack, pack);
        EXPECT_FALSE(pan::refusal_of(c.view, Asked::confirmed, now));
    }
    // A ticket of a load gone: not this load's automatic pack.
    EXPECT_EQ(pan::refusal_of(cases[0].view, Asked::automatic, {6})->kind, RefusalKind::no_load);
}

// The next item put on before the labelled one is lifted, laid beside it, or a scrap left after
// the lift: a settled reading off the pack's gross is another load. It has no pack, is not
// printed by itself (the pan was not seen empty before it), and a press records it unasked.
TEST_F(PanLoadTest, ASwappedItemAnItemBesideAndAScrapAreAnotherLoad) {
    for (const double next : {0.625, 1.047, 0.012}) {
        SCOPED_TRACE(next);
        auto pan = open();
        pan->observe_reading(0.0, true);
        pan->observe_reading(0.2, false);
        pan->observe_reading(0.422, true);
        const auto first = pack_of(record(*pan, Asked::automatic));
        ASSERT_TRUE(pan->view().pack);
        const auto ticket = pan->ticket();
        // On its way the weight passes through anything; only where it settles counts.
        pan->observe_reading(next + 0.3, false);
        EXPECT_EQ(pan->view().pack->pack_id, first);
        pan->observe_reading(next, true);
        const auto view = pan->view();
        EXPECT_TRUE(view.loaded);
        EXPECT_FALSE(view.pack);
        EXPECT_FALSE(view.seen_empty);
        EXPECT_FALSE(view.before_start);
        EXPECT_FALSE(view.may_record_by_itself());
        EXPECT_NE(view.ticket, ticket);
        EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::not_after_empty);
        const auto second = pack_of(record(*pan, Asked::press));
        EXPECT_EQ(pan->view().pack, (pan::PanPack{second, "P" + std::to_string(numbered_)}));
        EXPECT_TRUE(pan_rows_become(1));
        pan->observe_reading(0.0, true);
        EXPECT_TRUE(pan_rows_become(0));
    }
}

// A load that drifts by ±4 g, or is touched, stays one load with its pack; a scale that sends
// only stable readings tells a quick swap all the same, with no empty moment between.
TEST_F(PanLoadTest, DriftStaysOneLoadAndAStableOnlyStreamTellsTheSwap) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.422, true);
    const auto first = pack_of(record(*pan, Asked::automatic));
    for (const double drift : {0.426, 0.418, 0.4259, 0.422}) {
        pan->observe_reading(drift, true);
        ASSERT_TRUE(pan->view().pack) << drift;
        EXPECT_EQ(pan->view().pack->pack_id, first);
    }
    EXPECT_EQ(refusal(record(*pan, Asked::press))->kind, RefusalKind::has_pack);
    EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::has_pack);
    pan->observe_reading(0.625, true);
    EXPECT_FALSE(pan->view().pack);
    EXPECT_EQ(packs(), 1);
}

// A pack recorded while the pan reads empty belongs to no load: the item put on next is
// recorded by itself as any other. Nor is a pack whose load was lifted while it was recorded
// the next load's; and a scale that went away has not watched the pan meanwhile.
TEST_F(PanLoadTest, APackOfNoLoadAStaleTicketAndAReconnectedScaleRecordNothingByThemselves) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pack_of(record(*pan, Asked::press));
    pan->observe_reading(0.8, true);
    EXPECT_FALSE(pan->view().pack);
    EXPECT_TRUE(pan->may_record_by_itself());

    const auto lifted = pan->ticket();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.7, true);
    auto stale =
        pan::record_pack_on_pan(*pan, *db_, payload(0.8), std::nullopt, Asked::press, lifted);
    pack_of(stale);
    EXPECT_FALSE(pan->view().pack);
    EXPECT_EQ(refusal(pan::record_pack_on_pan(*pan, *db_, payload(0.8), std::nullopt,
                                              Asked::automatic, lifted))
                  ->kind,
              RefusalKind::no_load);
    EXPECT_TRUE(pan->may_record_by_itself());

    pan->observe_scale_status("reconnecting");
    pan->observe_scale_status("connected");
    pan->observe_reading(0.7, true);
    EXPECT_TRUE(pan->view().before_start);
    EXPECT_EQ(refusal(record(*pan, Asked::automatic))->kind, RefusalKind::before_start);
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.7, true);
    EXPECT_TRUE(pan->may_record_by_itself());
    EXPECT_EQ(pan_rows(), 0);
}

// After a start the kept pack is the load's only when the first settled reading matches its
// gross. Another weight, an empty pan, the pack deleted, or a row naming a pack the records do
// not hold: no pack, and a press records without asking.
TEST_F(PanLoadTest, AfterAStartTheKeptPackIsOnlyThatOfTheLoadItWasRecordedAt) {
    struct Case {
        const char* start;
        double reading;
        bool kept;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"the same item", 0.424, true, {}},
        {"another item", 0.61, false, {}},
        {"an empty pan", 0.0, false, {}},
        {"its pack deleted", 0.422, false,
         [&] {
             auto deleted = operational::delete_pack(*db_, scalar("SELECT pack_id FROM pan_load"));
             ASSERT_TRUE(deleted) << deleted.error().text;
         }},
        {"a pack that does not exist", 0.422, false,
         [&] { sql("UPDATE pan_load SET pack_id = 9999;"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        {
            auto pan = open();
            pan->observe_reading(0.0, true);
            pan->observe_reading(0.422, true);
            pack_of(record(*pan, Asked::automatic));
        }
        ASSERT_EQ(pan_rows(), 1);
        if (c.meanwhile) c.meanwhile();
        auto pan = open();
        pan->observe_reading(c.reading, true);
        EXPECT_EQ(pan->view().pack.has_value(), c.kept);
        if (c.reading > 0) EXPECT_TRUE(pan->view().before_start);
        const auto before = packs();
        if (c.kept) {
            EXPECT_EQ(refusal(record(*pan, Asked::press))->kind, RefusalKind::has_pack);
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

// A pack pressed while the weight had not settled keeps the gross the load then settles at.
TEST_F(PanLoadTest, APackPressedBeforeTheWeightSettledTakesTheSettledGross) {
    {
        auto pan = open();
        pan->observe_reading(0.0, true);
        pan->observe_reading(0.3, false);
        pack_of(record(*pan, Asked::press));
        pan->observe_reading(0.5, true);
        ASSERT_TRUE(pan->view().pack);
        for (int i = 0; i < 2000 && scalar("SELECT CAST(gross_kg * 1000 AS INTEGER) FROM "
                                           "pan_load") != 500;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto pan = open();
    pan->observe_reading(0.501, true);
    EXPECT_TRUE(pan->view().pack);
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

// Records emptied or swapped leave no pack of the pan; the load counts as there before.
TEST_F(PanLoadTest, AResetLeavesNoPackOfThePan) {
    auto pan = open();
    pan->observe_reading(0.0, true);
    pan->observe_reading(0.5, true);
    pack_of(record(*pan, Asked::automatic));
    auto reset = operational::reset_operational_data(*db_);
    ASSERT_TRUE(reset) << reset.error().text;
    EXPECT_EQ(pan_rows(), 0);
    // Even unannounced, the records say the pack is gone.
    sql("INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Молоко', 3);");
    pack_of(record(*pan, Asked::press));
    pan->forget();
    EXPECT_FALSE(pan->view().pack);
    EXPECT_TRUE(pan->view().before_start);
    EXPECT_TRUE(pan_rows_become(0));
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
    ASSERT_EQ(all.size(), at_start + 3);
    EXPECT_EQ(all.back().dump(),
              R"({"loaded":true,"seenEmpty":true,"beforeStart":false,"mayRecordByItself":false,)"
              R"("pack":{"packId":)" +
                  std::to_string(id) + R"(,"number":"P1"}})");
    EXPECT_EQ(all[all.size() - 2]["mayRecordByItself"], true);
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
