/*
 * Checks fill_placeholders against one data object with values of several kinds, using texts that
 * are filled, left as they are or cut short.
 */
#include "tests/native/native_raster/raster_fixture.h"

namespace native_raster::test {
namespace {

TEST(FillPlaceholders, ReplacesKnownNamesAndKeepsTheRest) {
    const Json data = {{"weight", 1.5},   {"Name", "Upper"},  {"name", "lower"},
                       {"ИМЯ", "Сыр"},    {"whole", 2.0},     {"flag", true},
                       {"none", nullptr}, {"list", {1, "a"}}, {"loop", "{{weight}}"}};
    struct Case {
        const char* text;
        const char* expected;
    };
    // An exact name wins over one that differs in case, and ignoring case works for Cyrillic too.
    // A filled value is not scanned again, so loop leaves its inner braces as text.
    const Case cases[] = {
        {"Net {{ weight }} kg", "Net 1.5 kg"},
        {"{{WEIGHT}}", "1.5"},
        {"{{ NAME }}", "lower"},
        {"{{Name}}", "Upper"},
        {"{{ имя }}", "Сыр"},
        {"{{whole}} {{flag}} [{{none}}] {{list}}", "2.0 true [] [1,\"a\"]"},
        {"{{ missing }} stays", "{{ missing }} stays"},
        {"{{weight without end", "{{weight without end"},
        {"{{loop}}", "{{weight}}"},
        {"a {{weight}} b {{weight", "a 1.5 b {{weight"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fill_placeholders(c.text, data), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace native_raster::test
