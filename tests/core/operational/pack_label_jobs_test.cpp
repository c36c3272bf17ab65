// Which label jobs name a pack, and when a pack's older label job has been done by a later one:
// a pack has one label across its own job, the repeats of either station and the queue's retry.

#include "core/operational/pack_label_jobs.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using records_test::RecordsTest;

TEST(PackOfLabelKey, NamesThePackOfEveryPackLabelKeyAndOfNoOtherKey) {
    const struct {
        const char* key;
        std::optional<std::int64_t> pack;
    } cases[] = {
        {"record-pack:12", 12},
        {"native-pack:7", 7},
        {"record-repeat:12:lq3x9k2a", 12},
        {"native-repeat:7:0b6f1a52-2a4e-4c1e-9d7e-3f0c2b1a9e88", 7},
        // A repeat without its pack (the native station's older form) names none.
        {"native-repeat:0b6f1a52-2a4e-4c1e-9d7e-3f0c2b1a9e88", std::nullopt},
        {"native-repeat:12345678-2a4e-4c1e-9d7e-3f0c2b1a9e88", std::nullopt},
        {"record-repeat:12", std::nullopt},
        {"record-repeat:12:", std::nullopt},
        {"record-pack:12:x", std::nullopt},
        {"record-pack:0", std::nullopt},
        {"record-pack:-3", std::nullopt},
        {"record-pack:", std::nullopt},
        {"box-label:12", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(operational::pack_of_label_key(c.key), c.pack) << c.key;
}

class LaterPackLabel : public RecordsTest {
  protected:
    // A label job as the durable queue keeps it; rows are numbered in the order they come.
    void job(const std::string& id, const std::string& state, const std::string& key) {
        sql("INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
            "protocol, connection, idempotency_key, fingerprint, config_json, action_kind, "
            "action_json, payload, payload_bytes, created_at_ms, updated_at_ms) VALUES ('" +
            id + "', '" + state + "', 'p', 'tcp:h:1', 'zpl', 'tcp', '" + key +
            "', 'f', '{}', 'raw', '{}', x'00', 1, 1, 1)");
    }
    std::optional<std::string> later(const std::string& id) {
        auto found = operational::later_pack_label(db(), id);
        EXPECT_TRUE(found) << found.error().text;
        return found ? *found : std::nullopt;
    }
};

TEST_F(LaterPackLabel, AnOlderJobIsDoneOnlyByALaterAcceptedLabelOfTheSamePack) {
    job("web-failed", "failed", "record-pack:5");
    job("web-uncertain", "uncertain", "record-pack:6");
    job("native-failed", "failed", "native-pack:8");
    job("other-pack-repeat", "accepted", "record-repeat:55:a");
    job("failed-repeat", "failed", "record-repeat:5:b");
    EXPECT_EQ(later("web-failed"), std::nullopt);  // a failed repeat prints nothing

    job("web-repeat", "accepted", "record-repeat:5:c");
    job("native-repeat", "accepted", "native-repeat:8:d");
    job("web-uncertain-repeat", "accepted", "record-repeat:6:e");
    EXPECT_EQ(later("web-failed"), "web-repeat");
    EXPECT_EQ(later("failed-repeat"), "web-repeat");
    EXPECT_EQ(later("native-failed"), "native-repeat");
    EXPECT_EQ(later("web-uncertain"), "web-uncertain-repeat");
    // The printed label itself, a job without a pack and an unknown job have none.
    EXPECT_EQ(later("web-repeat"), std::nullopt);
    EXPECT_EQ(later("other-pack-repeat"), std::nullopt);
    EXPECT_EQ(later("no-such-job"), std::nullopt);

    // A label printed before the failed one did not print that one.
    job("late-failed", "failed", "record-repeat:6:f");
    EXPECT_EQ(later("late-failed"), std::nullopt);
}

TEST_F(LaterPackLabel, OnlyARefusedJobIsTheOneToSendAgainUnderItsKey) {
    job("refused", "failed", "record-pack:5");
    job("unsure", "uncertain", "record-pack:6");
    auto refused = operational::failed_label_job(db(), "tcp:h:1", "record-pack:5");
    ASSERT_TRUE(refused) << refused.error().text;
    EXPECT_EQ(*refused, "refused");
    for (const auto& [printer, key] :
         {std::pair{"tcp:h:1", "record-pack:6"}, std::pair{"tcp:h:2", "record-pack:5"},
          std::pair{"tcp:h:1", "record-pack:7"}}) {
        auto none = operational::failed_label_job(db(), printer, key);
        ASSERT_TRUE(none) << none.error().text;
        EXPECT_EQ(*none, std::nullopt) << printer << " " << key;
    }
}

TEST_F(LaterPackLabel, TheNewestPackLabelIsEitherStationsAndNeverARepeatOrADeletedPack) {
    const auto newest = [&] {
        auto found = operational::newest_pack_label(db());
        EXPECT_TRUE(found) << found.error().text;
        return found && *found ? (*found)->job_id + " " + (*found)->number : std::string("none");
    };
    EXPECT_EQ(newest(), "none");
    const auto web = record(pack("0114", "B")).pack_id;
    const auto native = record(pack("0115", "B")).pack_id;
    job("web", "accepted", "record-pack:" + std::to_string(web));
    EXPECT_EQ(newest(), "web 0114");
    job("native", "uncertain", "native-pack:" + std::to_string(native));
    job("repeat", "accepted", "record-repeat:" + std::to_string(web) + ":r");
    job("box", "accepted", "native-box:1");
    EXPECT_EQ(newest(), "native 0115");
    auto found = operational::newest_pack_label(db());
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->pack_id, native);
    EXPECT_EQ((*found)->state, "uncertain");
    // The label of a pack deleted since is never repeated, and no older one takes its place.
    sql("UPDATE pack SET status = 'Deleted' WHERE id = " + std::to_string(native));
    EXPECT_EQ(newest(), "none");
}

}  // namespace
