#include "core/update/version.h"

#include <gtest/gtest.h>

namespace update {
namespace {

TEST(VersionComparison, RanksCandidatesAgainstRunningVersion) {
    struct Case {
        const char* candidate;
        bool newer;
    } cases[] = {{"2.0.5", true},      {"2.1.0", true},       {"3.0.0", true},
                 {"2.0.4", false},     {"2.0.3", false},      {"2.0.10", true},
                 {"2.0.5-rc.1", true}, {"2.0.4-rc.1", false}, {"2.0.4+build.7", true},
                 {"2.0.5+01", true},   {"1.99.99", false}};
    for (const auto& c : cases) {
        auto r = compare_with_current_version(c.candidate);
        ASSERT_TRUE(r) << c.candidate << ": " << r.error().text;
        EXPECT_EQ(*r, c.newer) << c.candidate;
    }
}

TEST(VersionComparison, OrdersPreReleasesBySemverRules) {
    const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                               "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        auto a = parse_semantic_version(ascending[i]);
        auto b = parse_semantic_version(ascending[i + 1]);
        ASSERT_TRUE(a && b);
        EXPECT_LT(compare_versions(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
    }
}

TEST(VersionComparison, RefusesMalformedWithParserMessages) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "empty string, expected a semver version"},
        {"v2.0.5", "unexpected character 'v' while parsing major version number"},
        {"2.0", "unexpected end of input while parsing minor version number"},
        {"2", "unexpected end of input while parsing major version number"},
        {"02.0.5", "invalid leading zero in major version number"},
        {"2.0.5 ", "unexpected character ' ' after patch version number"},
        {"2.0.5-01", "invalid leading zero in pre-release identifier"},
        {"2.0.5-", "empty identifier segment in pre-release identifier"},
        {"2.0.5+a..b", "empty identifier segment in build metadata"},
        {"2.0.18446744073709551616", "value of patch version number exceeds u64::MAX"},
        {std::string("2.0.5\0", 6), "unexpected character '\\0' after patch version number"},
    };
    for (const auto& c : cases) {
        auto r = parse_semantic_version(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().text, c.error);
    }
}

}  // namespace
}  // namespace update
