/*
 * Draws 200 identifiers and checks that none repeats and that each has the version 4 layout, with
 * 4 leading the third group and 8, 9, a or b the fourth.
 */
#include "core/common/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(Uuid, VersionFourLowerCaseAndUnique) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto id = common::new_uuid_v4();
        ASSERT_TRUE(id) << id.error().text;
        EXPECT_TRUE(std::regex_match(*id, form)) << *id;
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
