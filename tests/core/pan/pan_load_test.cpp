#include "core/pan/pan_load.h"
#include "core/station/station.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class PanLoadTest : public ::testing::Test {
  protected:
    std::shared_ptr<pan::PanLoad> open() { return pan::PanLoad::open(dir_.path(), events_); }

    support::TempDir dir_;
    std::shared_ptr<common::RecordingEventSink> events_ =
        std::make_shared<common::RecordingEventSink>();
};

// A station stopped or killed with the item on the pan reopens its folder: the item still has
// its pack, and that the pan was seen empty is not carried over. An empty pan then clears it,
// for this run and the next.
TEST_F(PanLoadTest, TheLoadKeepsItsPackAcrossAReopenUntilThePanIsEmptied) {
    {
        auto pan = open();
        EXPECT_FALSE(pan->may_record_by_itself());
        pan->observe_reading(0.0);
        pan->observe_reading(1.234);
        ASSERT_TRUE(pan->may_record_by_itself());
        auto kept = pan->record_pack(pan->ticket(), {17, "00000017"});
        ASSERT_TRUE(kept) << kept.error().text;
        EXPECT_TRUE(*kept);
        EXPECT_FALSE(pan->may_record_by_itself());
        pan->observe_reading(1.236);  // touched: the same load
        EXPECT_EQ(pan->view().pack, (pan::PanPack{17, "00000017"}));
    }
    {
        auto pan = open();
        auto view = pan->view();
        EXPECT_EQ(view.pack, (pan::PanPack{17, "00000017"}));
        EXPECT_FALSE(view.seen_empty);
        pan->observe_reading(1.236);
        EXPECT_TRUE(pan->view().loaded);
        EXPECT_FALSE(pan->may_record_by_itself());
        pan->observe_reading(0.004);
        EXPECT_FALSE(pan->view().pack);
        pan->observe_reading(0.8);
        EXPECT_TRUE(pan->may_record_by_itself());
    }
    auto pan = open();
    EXPECT_FALSE(pan->view().pack);
    pan->observe_reading(0.8);
    // Found on the pan at the start: there before, whatever it is.
    EXPECT_FALSE(pan->may_record_by_itself());
}

// A pack recorded while the pan reads empty belongs to no load: the item put on next is
// recorded by itself as any other, also by a scale that sends only when its weight changes.
TEST_F(PanLoadTest, APackRecordedOnAnEmptyPanIsNoLoadsPack) {
    auto pan = open();
    pan->observe_reading(0.0);
    auto kept = pan->record_pack(pan->ticket(), {5, "00000005"});
    ASSERT_TRUE(kept) << kept.error().text;
    EXPECT_FALSE(*kept);
    pan->observe_reading(0.8);
    EXPECT_FALSE(pan->view().pack);
    EXPECT_TRUE(pan->may_record_by_itself());
}

// A pack whose load was lifted while it was recorded is not the pack of the load put on next;
// a scale that went away and came back has not watched the pan meanwhile.
TEST_F(PanLoadTest, AStaleTicketAndAReconnectedScaleRecordNothingByThemselves) {
    auto pan = open();
    pan->observe_reading(0.0);
    pan->observe_reading(0.5);
    const auto lifted = pan->ticket();
    pan->observe_reading(0.0);
    pan->observe_reading(0.7);
    auto kept = pan->record_pack(lifted, {3, "3"});
    ASSERT_TRUE(kept) << kept.error().text;
    EXPECT_FALSE(*kept);
    EXPECT_FALSE(pan->view().pack);
    EXPECT_TRUE(pan->may_record_by_itself());

    pan->observe_scale_status("reconnecting");
    pan->observe_scale_status("connected");
    pan->observe_reading(0.7);
    EXPECT_FALSE(pan->may_record_by_itself());
    pan->observe_reading(0.0);
    pan->observe_reading(0.7);
    EXPECT_TRUE(pan->may_record_by_itself());
}

TEST_F(PanLoadTest, AFileThatCannotBeReadKeepsNoPackAndSaysSo) {
    support::write_text(dir_ / std::string(pan::kPanLoadFile), "{\"pack\": ");
    auto pan = open();
    EXPECT_FALSE(pan->view().pack);
    const auto logs = events_->logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, "WARN");
    EXPECT_NE(logs[0].message.find("pan-load.json"), std::string::npos) << logs[0].message;
}

// Both station programs reach the pan through the station, and its sink feeds it with the
// scale's events before the host sees them.
TEST_F(PanLoadTest, TheStationsSinkFeedsThePanBeforeTheHost) {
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
    EXPECT_EQ(events_->events().size(), 3u);
}

}  // namespace
