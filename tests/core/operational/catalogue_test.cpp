/*
 * Checks the catalogue reads against a database that each test fills with raw SQL through the
 * fixture's sql(). The tests then call the operational getters on db() and compare the rows as
 * JSON or as typed structs. Single-row lookups answer in two layers: an outer result that is false
 * on an error, and an inner optional that is empty when no row qualifies. The tests check the
 * layers separately, because a missing row must not look like a failed read.
 */
#include "core/operational/catalogue.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using records_test::RecordsTest;

class Catalogue : public RecordsTest {};

TEST_F(Catalogue, LabelsContainersAndTemplates) {
    sql("INSERT INTO labels (id, name, structure) VALUES (1, 'zeta', '{}'), (2, 'Alpha', '{}');"
        "INSERT INTO container (id, name, weight) VALUES (1, 'tray', 12.5), (2, 'Box', 300);"
        "INSERT INTO barcodes (id, name, structure) VALUES (3, 'EAN', '{\"fields\":[]}')");
    // Ids run against the alphabet here, zeta being 1 and Alpha 2, so a list that simply followed
    // ids would put zeta first and fail.
    auto labels = operational::get_all_labels(db());
    ASSERT_TRUE(labels);
    using operational::optional_row_json;
    using operational::rows_json;
    EXPECT_EQ(rows_json(*labels)[0]["name"], "Alpha");
    EXPECT_EQ(rows_json(*operational::get_containers(db()))[0]["name"], "Box");
    EXPECT_EQ(optional_row_json(*operational::get_label(db(), 1))["name"], "zeta");
    EXPECT_FALSE(operational::get_label(db(), 99)->has_value());
    EXPECT_EQ(optional_row_json(*operational::get_barcode_template(db(), 3))["name"], "EAN");
    // An id below 1 is refused with an error that names the parameter. The id 99 above is well
    // formed, so it succeeds with an empty optional.
    EXPECT_EQ(operational::get_label(db(), 0).error().text, "labelId must be a positive integer");
    EXPECT_EQ(operational::get_barcode_template(db(), -1).error().text,
              "barcodeTemplateId must be a positive integer");
}

TEST_F(Catalogue, ProductSearch) {
    sql("INSERT INTO container (id, name, weight) VALUES (1, 'tray', 12.5);"
        "INSERT INTO labels (id, name, structure) VALUES (4, 'pack label', '{}');"
        "INSERT INTO nomenclature (id, name, article, exp_date, is_fixed_weight, "
        "portion_container_id, templates_pack_label) VALUES "
        "(20, 'Milk 3.2%', 'M-1', 5, 1, 1, 4), (21, 'milk powder', 'M-2', 90, 0, NULL, NULL), "
        "(22, 'Yoghurt', 'MILKY', 9, 1, NULL, NULL)");
    // With the three named products this makes 63 rows, more than the 50 a search is expected to
    // return. These rows set no is_fixed_weight, and the fixed-only searches below must leave them
    // out.
    for (int i = 0; i < 60; ++i) {
        sql("INSERT INTO nomenclature (name, exp_date) VALUES ('bulk " + std::to_string(i) +
            "', 1)");
    }
    // Keeps the names in the order the query returned them, so the comparisons below check order
    // as well as membership.
    auto names = [&](const std::optional<std::string>& search, bool fixed) {
        auto rows = operational::get_products(db(), search, fixed);
        EXPECT_TRUE(rows) << rows.error().text;
        std::vector<std::string> out;
        for (const auto& r : *rows) out.push_back(std::get<std::string>(*r.find("name")));
        return out;
    };
    struct Case {
        std::optional<std::string> search;
        bool fixed;
        std::vector<std::string> expected;
    };
    // Yoghurt is found through its article MILKY, and spaces around the search text are ignored.
    // With fixed true only fixed-weight products remain; false applies no filter, so milk powder
    // appears beside the two fixed ones. A byte-wise sort by name would fail here, as it puts
    // Yoghurt before milk powder.
    const Case cases[] = {
        {"  milk ", true, {"Milk 3.2%", "Yoghurt"}},  // name or article, any ASCII case
        {"milk", false, {"Milk 3.2%", "milk powder", "Yoghurt"}},
        {std::nullopt, true, {"Milk 3.2%", "Yoghurt"}},
        {"3.2%", false, {"Milk 3.2%"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.search, c.fixed), c.expected);
    EXPECT_EQ(names("", false).size(), 50u);
    // Taken literally, the underscore occurs in none of these names or articles and would give 0
    // rows. As a wildcard it matches all 63 products, and the limit cuts them to 50.
    EXPECT_EQ(names("_", false).size(), 50u);  // "_" is a LIKE wildcard

    // Only product 20 has the article M-1, so row 0 is the one with container 1 and label 4 set.
    auto milk = operational::row_json((*operational::get_products(db(), "M-1", false))[0]);
    EXPECT_EQ(milk["portion_weight"], 12.5);
    EXPECT_EQ(milk["portion_container_name"], "tray");
    EXPECT_EQ(milk["pack_label_name"], "pack label");
    // A reference that was not set gives null fields; it must not drop the product from the
    // result.
    EXPECT_TRUE(milk["box_weight"].is_null());
    EXPECT_TRUE(milk["pallet_label_name"].is_null());
}

TEST_F(Catalogue, StationInfo) {
    using Text = std::optional<std::string>;
    struct Case {
        const char* insert;  // nullptr: empty table
        bool found;
        Text name, number;
    };
    // A number is padded to two digits, so 7 reads as 07, but a longer one such as 123 is not cut.
    // Zero and NULL both read as no number.
    const Case cases[] = {
        {nullptr, false, {}, {}},
        {"('u-1', 7, 'Line 1')", true, "Line 1", "07"},
        {"('u-1', 123, NULL)", true, {}, "123"},
        {"('u-1', 0, 'L')", true, "L", {}},
        {"('u-1', NULL, 'L')", true, "L", {}},
    };
    for (const Case& c : cases) {
        // Each case needs a table with at most its own row, or a station left by the case before
        // could be the one read.
        sql("DELETE FROM station");
        if (c.insert)
            sql(std::string("INSERT INTO station (uuid, number, name) VALUES ") + c.insert);
        auto info = operational::get_station_info(db());
        ASSERT_TRUE(info) << info.error().text;
        ASSERT_EQ(info->has_value(), c.found) << c.insert;
        if (!c.found) continue;
        EXPECT_EQ((*info)->uuid, "u-1");
        EXPECT_EQ((*info)->name, c.name) << c.insert;
        EXPECT_EQ((*info)->number, c.number) << c.insert;
    }
}

TEST_F(Catalogue, OperatorsAndCredentials) {
    sql("INSERT INTO operators (uuid, full_name, short_code, pin_hash, is_active) VALUES "
        "('u-b', 'bob', NULL, '   ', 1), ('u-a', 'Alice', 'AL', 'pbkdf2_sha256$1$s$AA==', 1), "
        "('u-c', 'Carl', 'C', NULL, 0)");
    auto list = operational::list_operators(db());
    ASSERT_TRUE(list) << list.error().text;
    ASSERT_EQ(list->size(), 2u);
    // Alice comes first although bob was inserted before her, and the inactive Carl is not listed.
    const operational::OperatorSummary& a = (*list)[0];
    const operational::OperatorSummary& b = (*list)[1];
    EXPECT_EQ(std::tie(a.full_name, a.has_pin, a.short_code, a.uuid),
              std::make_tuple("Alice", true, "AL", "u-a"));
    // A hash made only of spaces counts as no PIN, and a NULL short code reads as an empty string.
    EXPECT_EQ(std::tie(b.full_name, b.has_pin, b.short_code, b.uuid),
              std::make_tuple("bob", false, "", "u-b"));

    auto alice = operational::get_operator_credentials(db(), "u-a");
    ASSERT_TRUE(alice && *alice);
    EXPECT_EQ((*alice)->pin_hash, "pbkdf2_sha256$1$s$AA==");
    auto bob = operational::get_operator_credentials(db(), "u-b");
    ASSERT_TRUE(bob && *bob);
    EXPECT_EQ((*bob)->short_code, "");
    auto carl = operational::get_operator_credentials(db(), "u-c");  // inactive
    // Being inactive is not an error: the call succeeds, but the optional is empty and the caller
    // gets no hash.
    ASSERT_TRUE(carl);
    EXPECT_FALSE(*carl);
}

}  // namespace
