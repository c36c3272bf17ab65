// Label data, marking dates, number texts and barcode values: the pure pieces every label
// is built from.
#include "native/native_print/label_data.h"
#include "native/native_print/numbering.h"

#include <gtest/gtest.h>

namespace native_print::test {
namespace {

// The tests call the label-building functions directly, with values made in memory and no
// database, printer or station. They follow a label's data from the typed marking date and the
// computed expiry, through the map of fields that label_data fills, to the barcode value and
// number text taken from it. Most cases are tables of input and exact expected text, error
// messages included. No state is shared, so the tests can run in any order.
TEST(MarkingDate, ReadsBothFormsAndRefusesWhatIsNoDate) {
    struct Case {
        const char* text;
        std::optional<CalendarDate> date;
        const char* error;
    };
    // Blanks around the date are dropped but a blank inside a part is refused. 2024 is a leap year
    // and 2026 is not, which decides the two 29 February rows. Month 256 has to be reported as
    // 256: kept in eight bits it would turn into 0 and the message would name the wrong month.
    const Case cases[] = {
        {"5.1.2026", CalendarDate{2026, 1, 5}, ""},
        {" 2026-12-25 ", CalendarDate{2026, 12, 25}, ""},
        {"29.02.2024", CalendarDate{2024, 2, 29}, ""},
        {"2026-02-29", std::nullopt, "неверная дата маркировки: day was not in range"},
        {"1.2", std::nullopt, "неверная дата маркировки: 1.2"},
        {"", std::nullopt, "неверная дата маркировки: "},
        {"31.13.2026", std::nullopt, "неверный месяц: 13"},
        {"31.256.2026", std::nullopt, "неверный месяц: 256"},
        {"x.1.2026", std::nullopt, "неверный день: x"},
        {"1.1.20 26", std::nullopt, "неверный год: 20 26"},
        {"1.1.10000", std::nullopt, "неверная дата маркировки: year was not in range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto date = marking_date(c.text);
        if (c.date) {
            ASSERT_TRUE(date) << date.error().text;
            EXPECT_EQ(*date, *c.date);
        } else {
            ASSERT_FALSE(date);
            EXPECT_EQ(date.error().text, c.error);
        }
    }
}

TEST(ExpiryDate, AddsDaysAndRefusesLeavingTheCalendar) {
    // 16 days lead to 31 January and the other 14 to 14 February.
    auto exp = expiry_date({2026, 1, 15}, 30);
    ASSERT_TRUE(exp);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(*exp, (CalendarDate{2026, 2, 14}));
    EXPECT_FALSE(expiry_date({9999, 12, 31}, 1));
    // A day count at either end of the 64-bit range has to be refused before it is added to a
    // date, since the sum could overflow.
    EXPECT_FALSE(expiry_date({2026, 1, 1}, INT64_MAX));
    EXPECT_FALSE(expiry_date({2026, 1, 1}, INT64_MIN));
}

// Builds a full input from one net weight: gross adds 0.015, and the box figures stand for two
// such packs plus 0.24. The expiry is passed ready-made, 30 days after the marking date, so
// label_data is not tested on computing it.
LabelDataInput input(json::Json product, double net) {
    return {.product = std::move(product),
            .station_number = "07",
            .operator_full_name = "Иван",
            .operator_short_code = "I1",
            .batch = "B1",
            .pack_number = "12",
            .box_number = "3",
            .net_weight = net,
            .gross_weight = net + 0.015,
            .box_net_weight = net * 2,
            .box_gross_weight = net * 2 + 0.24,
            .packs_in_box = 2,
            .box_count = 1,
            .marking = {2026, 1, 5},
            .expiry = {2026, 2, 4}};
}

TEST(LabelData, WeightsDatesAndNumbers) {
    auto data = label_data(
        input({{"name", "Сыр"}, {"article", 460001}, {"exp_date", "30"}, {"close_box_counter", 8}},
              1.2346));
    ASSERT_TRUE(data) << data.error().text;
    // The shown weight is rounded to three decimals while the raw field keeps 1.2346, so
    // arithmetic on the raw one loses nothing.
    EXPECT_EQ((*data)["weight"], "1.235");
    EXPECT_EQ((*data)["_raw_weight_netto_pack"], 1.2346);
    // The article stays a JSON number as the product gave it, while the counts below become text.
    EXPECT_EQ((*data)["article"], 460001);
    EXPECT_EQ((*data)["exp_date"], "30");
    EXPECT_EQ((*data)["date"], "05.01.26");
    EXPECT_EQ((*data)["production_date"], "05.01.2026");
    EXPECT_EQ((*data)["exp_date_full"], "04.02.2026");
    EXPECT_EQ((*data)["box_limit"], "8");
    EXPECT_EQ((*data)["pack_count"], "2");
    // The short code is used although the full name is given too.
    EXPECT_EQ((*data)["operator"], "I1");
    // The double nearest to 1.2345 lies slightly below it, so three decimals give 1.234. Rounding
    // the decimal text half up would give 1.235 and fail.
    EXPECT_EQ((*label_data(input({}, 1.2345)))["weight"], "1.234");
}

TEST(LabelData, ExtraDataAddsKeysButNeverTheMeasuredWeights) {
    // The two weight keys are dropped, price is new and is added, and pack_number replaces the
    // station's "12". Only the measured weights are protected, not every built-in key.
    const json::Json extra = {
        {"weight", "9.999"}, {"weight_netto_pack", "1"}, {"price", 899}, {"pack_number", "X"}};
    auto data = label_data(input({{"extra_data", extra.dump()}}, 0.5));
    ASSERT_TRUE(data) << data.error().text;
    EXPECT_EQ((*data)["weight"], "0.500");
    EXPECT_EQ((*data)["weight_netto_pack"], "0.500");
    EXPECT_EQ((*data)["price"], 899);
    EXPECT_EQ((*data)["pack_number"], "X");
    // Valid JSON that is no object, and blank text, count as no extra data and are not errors.
    for (const char* ignored : {"[1,2]", "   ", ""}) {
        auto same = label_data(input({{"extra_data", ignored}}, 0.5));
        ASSERT_TRUE(same);
        EXPECT_EQ(*same, *label_data(input({}, 0.5)));
    }
    auto broken = label_data(input({{"extra_data", "{oops"}}, 0.5));
    ASSERT_FALSE(broken);
    // Only the start is compared because the rest is the JSON parser's own message.
    EXPECT_TRUE(broken.error().text.starts_with("extra_data товара повреждён: "));
}

TEST(BarcodeValue, FallsBackWhenTheTemplateGivesOnlyZeros) {
    const json::Json zeros = {{{"field_type", "constant"}, {"value", "0000"}}};
    const json::Json numbered = {{{"field_type", "constant"}, {"value", "22"}},
                                 {{"field_type", "pack_number"}, {"length", 4}}};
    const json::Json data = {{"pack_number", "12"}, {"Код ШК", "777"}};
    // The constant 22 is followed by pack number 12 padded to four digits, 0012. The checks below
    // go down the fallbacks in order: the data's "Код ШК", the product's barcode, its article, and
    // last thirteen zeros.
    EXPECT_EQ(label_barcode_value(numbered, data, {}), "220012");
    EXPECT_EQ(label_barcode_value(zeros, data, {{"barcode", "46"}}), "777");
    EXPECT_EQ(label_barcode_value(zeros, {}, {{"barcode", "46"}, {"article", "A"}}), "46");
    EXPECT_EQ(label_barcode_value(json::Json::array(), {}, {{"article", 460001}}), "460001");
    EXPECT_EQ(label_barcode_value(json::Json::array(), {}, {}), "0000000000000");
}

TEST(FormatNumber, ElementMinimumThenNumberingSectionThenBare) {
    // The marker is matched without regard to case. The other document uses the key "minLeght"
    // with its number as text, and that spelling has to be read as well.
    const json::Json doc_min = {{"elements", {{{"text", "№ {{PACK_number}}"}, {"minLength", 5}}}}};
    const json::Json doc_old = {{"elements", {{{"text", "{{box_number}}"}, {"minLeght", "3"}}}}};
    const json::Json on = {{"box", {{"enabled", true}, {"prefix", "B"}, {"length", 4}}}};
    const json::Json off = {{"box", {{"enabled", false}, {"prefix", "B"}, {"length", 4}}}};
    struct Case {
        std::int64_t n;
        const char* prefix;
        json::Json doc;
        json::Json numbering;
        const char* field;
        const char* expected;
    };
    // An element minimum counts the prefix, so P and 7 at width 5 give P0007, and it keeps the
    // section's B out. The section's length counts digits only: B and four digits give B0007. A
    // disabled section adds neither padding nor prefix. A number longer than the minimum is kept
    // whole, as 123456 shows.
    const Case cases[] = {
        {7, "", json::Json::object(), on, "box_number", "B0007"},
        {7, "P", doc_min, on, "pack_number", "P0007"},
        {7, "P", json::Json::object(), off, "box_number", "P7"},
        {0, "P", json::Json::object(), off, "box_number", "P0"},
        {7, "", doc_old, on, "box_number", "007"},
        {123456, "", doc_min, on, "pack_number", "123456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The section name stays "box" even in the pack_number rows; there the element's minimum
        // decides before the section is used.
        EXPECT_EQ(format_number(c.n, c.prefix, c.doc, c.field, c.numbering, "box"), c.expected);
    }
}

}  // namespace
}  // namespace native_print::test
