#include "native/native_update/startup.h"
#include "native/native_update/apply_outcome.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace native_update {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(RollbackAvailable, FollowsTheRestorePointUnlessAManualRollbackStartedUs) {
    support::TempDir dir;
    auto context = startup_update_state(dir.path(), false);
    ASSERT_TRUE(context.has_value()) << context.error().text;
    EXPECT_TRUE(fs::is_directory(dir / "updates"));
    EXPECT_FALSE(rollback_available(*context));

    fs::create_directory(dir / "updates/last-transaction.json");  // a folder is no restore point
    EXPECT_FALSE(rollback_available(*context));
    fs::remove(dir / "updates/last-transaction.json");
    std::ofstream(dir / "updates/last-transaction.json") << "not even json";
    EXPECT_TRUE(rollback_available(*context));

    auto restored_run = startup_update_state(dir.path(), true);
    ASSERT_TRUE(restored_run.has_value());
    EXPECT_FALSE(rollback_available(*restored_run));

    fs::remove(dir / "updates/last-transaction.json");
    EXPECT_FALSE(rollback_available(*context));
}

TEST(RollbackAvailable, AnUpdatesFolderThatCannotBeMadeFailsTheStart) {
    support::TempDir dir;
    std::ofstream(dir / "updates") << "a file in the way";
    auto context = startup_update_state(dir.path(), false);
    ASSERT_FALSE(context.has_value());
    EXPECT_TRUE(context.error().has_prefix("create updater directory: "));
}

TEST(HealthConfirmation, TokenLengthsAndSources) {
    support::TempDir dir;
    const std::string marker = (dir / "health.ok").string();
    struct Case {
        std::optional<std::string> marker, env;
        std::vector<std::string> args;
        std::optional<std::string> written;  // none: nothing written
        bool error;
    };
    const std::string t15(15, 'a'), t16(16, 'b'), t128(128, 'c'), t129(129, 'd');
    const Case cases[] = {
        {std::nullopt, t16, {}, std::nullopt, false},
        {marker, std::nullopt, {"prog"}, std::nullopt, false},
        {marker, t15, {}, std::nullopt, true},
        {marker, t16, {}, t16, false},
        {marker, t128, {}, t128, false},
        {marker, t129, {}, std::nullopt, true},
        {marker, std::nullopt, {"prog", "--update-health-token="}, std::nullopt, true},
        {marker, std::nullopt, {"prog", "--update-health-token=" + t16}, t16, false},
        {marker, t128, {"prog", "--update-health-token=" + t16}, t128, false},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "health.ok");
        auto outcome = confirm_update_health({c.marker, c.env, c.args});
        SCOPED_TRACE(c.env.value_or("<no env>").size());
        EXPECT_EQ(!outcome.has_value(), c.error);
        if (!outcome) {
            EXPECT_EQ(outcome.error().text, "invalid update health token");
        }
        if (c.written) {
            EXPECT_EQ(read_file(dir / "health.ok"), *c.written);
            EXPECT_EQ(read_file(dir / "health.tmp"), *c.written);
        } else {
            EXPECT_FALSE(fs::exists(dir / "health.ok"));
        }
    }
}

TEST(HealthConfirmation, AMarkerInAMissingFolderFailsWithTheSystemsText) {
    support::TempDir dir;
    auto outcome =
        confirm_update_health({(dir / "missing/health.ok").string(), std::string(36, 'x'), {}});
    ASSERT_FALSE(outcome.has_value());
    EXPECT_FALSE(outcome.error().text.empty());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The station the helper started for an update compares its own version with the one the
// package was offered as; a manual rollback's start and a plain start have nothing to compare.
TEST(UpdatedVersion, AConfirmedStartOfAnotherVersionThanOfferedIsNamed) {
    support::TempDir dir;
    ApplyPlan plan;
    plan.schema = 1;
    plan.package_version = "2.2.0";
    plan.health_marker = dir / "health.ok";
    ASSERT_TRUE(write_apply_plan(dir / "apply-plan.json", plan));
    HealthInputs update_start;
    update_start.marker_path = (dir / "health.ok").string();
    EXPECT_EQ(mismatched_update_version(update_start, "2.1.0"), "2.2.0");
    EXPECT_EQ(mismatched_update_version(update_start, "2.2.0"), std::nullopt);
    HealthInputs manual_rollback;
    manual_rollback.marker_path = (dir / "manual-rollback-health.ok").string();
    EXPECT_EQ(mismatched_update_version(manual_rollback, "2.1.0"), std::nullopt);
    EXPECT_EQ(mismatched_update_version(HealthInputs{}, "2.1.0"), std::nullopt);
}

}  // namespace
}  // namespace native_update
