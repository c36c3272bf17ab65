/*
 * Checks how barcode text is composed from a list of field objects and a data object, and how a
 * JSON request is decoded into those parts. The first test runs a table of JSON literals through a
 * small helper that parses them and calls the composer; the second calls the decoder directly with
 * absent, partial, full and wrongly typed input. The tests share no state, so cases can be added
 * in any order.
 */
#include "core/barcode/barcode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using json::Json;

std::string compose(const char* fields, const char* data) {
    // Dereferenced unchecked, so the table must hold valid JSON.
    Json f = *json::parse(fields);
    // Elements are copied as they stand, non-objects included, so the composer itself has to skip
    // those.
    std::vector<Json> list(f.begin(), f.end());
    return barcode::compose_barcode_value(list, *json::parse(data));
}

TEST(ComposeBarcodeValue, BuildsTemplatePieces) {
    struct Case {
        const char* name;
        const char* fields;
        const char* data;
        // A std::string because the capped width case builds its expectation: 4095 zeros plus "1"
        // make 4096 characters.
        std::string expected;
    };
    // Weights are scaled, rounded and zero-filled: 0.125 at the default three places is 125, and
    // width six makes it 000125, while plain "weight" fills to five. Article 7 becomes
    // 0000000000007 with GS1 check digit 9 (7 * 3 = 21, and 9 more reach 30). In "numbers with
    // widths" the parts are 0012, 007, 0B and P1: a length of 2.9 counts as 2, the key "minLeght"
    // is honoured, and "minLength" does not widen pallet_number.
    const Case cases[] = {
        {"empty list", "[]", R"({"article":"7"})", ""},
        {"gs1 gtin and weight",
         R"([{"field_type":"ai","value":"01"},{"field_type":"article"},
             {"field_type":"ai","value":"3103"},{"field_type":"weight_netto_pack"}])",
         R"({"article":"7","weight_netto_pack":0.125})", "(01)00000000000079(3103)000125"},
        {"article keeps last 13", R"([{"field_type":"article"}])",
         R"({"article":"10000000000000"})", "00000000000000"},
        {"article with a letter", R"([{"field_type":"article","length":14}])",
         R"({"article":"12345A"})", ""},
        {"article other width", R"([{"field_type":"article","length":8}])", R"({"article":"12A"})",
         "0000012A"},
        {"constants and empty ai",
         R"([{"field_type":"constant","value":"X-"},{"field_type":"constanta","value":"Y"},
             {"field_type":"constant","value":5},{"field_type":"ai"}])",
         "{}", "X-Y()"},
        {"scaled with places and width",
         R"([{"field_type":"weight_brutto_box","decimalPlaces":2,"length":4}])",
         R"({"weight_brutto_box":0.5})", "0050"},
        {"decimal places 0 means 3, length 0 and text -1 mean default",
         R"([{"field_type":"weight_netto_box","decimalPlaces":0,"length":0},
             {"field_type":"weight","length":"-1"}])",
         R"({"weight_netto_box":1.5,"weight":"2.25"})", "00150002250"},
        {"weight prefers weight over netto", R"([{"field_type":"weight"}])",
         R"({"weight":1,"weight_netto_pack":2})", "01000"},
        {"unparsable weight falls through", R"([{"field_type":"weight"}])",
         R"({"weight":"1,5","weight_netto_pack":"2"})", "02000"},
        {"no weight at all", R"([{"field_type":"weight"}])", "{}", "00000"},
        {"negative weight puts zeros before the sign", R"([{"field_type":"weight_netto_pack"}])",
         R"({"weight_netto_pack":-0.01})", "000-10"},
        {"halves away from zero", R"([{"field_type":"weight_netto_pack","decimalPlaces":1}])",
         R"({"weight_netto_pack":0.25})", "000003"},
        {"numbers with widths",
         R"([{"field_type":"box_number","minLength":4},{"field_type":"pack_number","minLeght":3},
             {"field_type":"batch_number","length":2.9},{"field_type":"pallet_number","minLength":9}])",
         R"({"box_number":"12","pack_number":7,"batch_number":"B","pallet_number":"P1"})",
         "00120070BP1"},
        {"fill counts characters, not bytes", R"([{"field_type":"batch_number","length":3}])",
         R"({"batch_number":"ЖЯ"})", "0ЖЯ"},
        {"float text keeps its fraction", R"([{"field_type":"batch_number"}])",
         R"({"batch_number":5.0})", "5.0"},
        {"extra data cut", R"([{"field_type":"extra_data","value":"code","length":3}])",
         R"({"code":"ABCDE"})", "ABC"},
        {"extra data filled", R"([{"field_type":"extra_data","value":"code","length":3}])",
         R"({"code":7})", "007"},
        {"extra data without length", R"([{"field_type":"extra_data","value":"flag"}])",
         R"({"flag":true})", "true"},
        {"plain date in pattern", R"([{"field_type":"production_date","dateFormat":"dd.MM.yy"}])",
         R"({"production_date":"2025-05-17"})", "17.05.25"},
        {"default pattern and four-digit year",
         R"([{"field_type":"exp_date"},{"field_type":"exp_date","dateFormat":"yyyy/MM/dd"}])",
         R"({"exp_date":"2025-05-17 trailing"})", "2505172025/05/17"},
        {"unreadable date", R"([{"field_type":"production_date"}])",
         R"({"production_date":"2025/05/17"})", ""},
        {"non-ascii date bytes", R"([{"field_type":"production_date"}])",
         R"({"production_date":"2025-ж-17"})", ""},
        {"skipped fields",
         R"([{"field_type":"Weight"},{"field_type":"x"},{"field_type":7},"constant",
             {"field_type":"unknown_type"},{"value":"v"}])",
         R"({"Weight":1})", ""},
        {"huge width is capped", R"([{"field_type":"box_number","length":1e15}])",
         R"({"box_number":"1"})", std::string(4095, '0') + "1"},
    };
    for (const Case& c : cases) {
        // EXPECT with the case name lets the remaining cases run after a mismatch and shows which
        // one failed.
        EXPECT_EQ(compose(c.fields, c.data), c.expected) << c.name;
    }
}

TEST(DecodeBarcodeSpec, ReadsFieldsAndDataAndRefusesWrongTypes) {
    // Success and presence are separate layers: JSON null decodes without error to no spec at all.
    auto none = barcode::decode_barcode_spec(Json(nullptr));
    // ASSERT rather than EXPECT, since the next line dereferences the result.
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    // An object with no known key still gives a spec, with empty fields and an object for data.
    auto empty = barcode::decode_barcode_spec(*json::parse(R"({"other":1})"));
    ASSERT_TRUE(empty && empty->has_value());
    EXPECT_TRUE((*empty)->fields.empty());
    EXPECT_TRUE((*empty)->data.is_object());
    EXPECT_FALSE((*empty)->value);

    // Decoding keeps the placeholders as written; nothing is substituted at this stage.
    auto text = barcode::decode_barcode_spec(*json::parse(R"({"value":"{{article}}{{weight}}"})"));
    ASSERT_TRUE(text && text->has_value());
    EXPECT_EQ((*text)->value, "{{article}}{{weight}}");

    // The stray 3 counts towards the two fields: decoding requires an array but does not check its
    // elements.
    auto full = barcode::decode_barcode_spec(
        *json::parse(R"({"fields":[{"field_type":"ai","value":"01"},3],"data":{"a":1}})"));
    ASSERT_TRUE(full && full->has_value());
    EXPECT_EQ((*full)->fields.size(), 2u);
    EXPECT_EQ((*full)->data["a"], 1);

    // A missing "data" is accepted above, yet an explicit null is refused; only a null in place of
    // the whole spec means absent.
    for (const char* bad : {R"([])", R"("x")", R"({"fields":{}})", R"({"data":null})",
                            R"({"data":[]})", R"({"value":12})"}) {
        EXPECT_FALSE(barcode::decode_barcode_spec(*json::parse(bad))) << bad;
    }
}

}  // namespace
