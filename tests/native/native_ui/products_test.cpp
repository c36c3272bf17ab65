// The catalogue reads of the native screens, on a real operational database.
#include "native/native_ui/products.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace native_ui {
namespace {

using nlohmann::json;

TEST(ParseProduct, ReadsLooselyTypedRowsAndRefusesRowsWithoutIdOrName) {
    // Numbers may come as text and are still read: "7" gives 7 and "15.5" gives 15.5. An integer
    // field cuts the fraction, so 12.9 becomes 12, and a null leaves its optional empty.
    const json row = {{"id", "7"},
                      {"name", "Сыр"},
                      {"exp_date", 12.9},
                      {"box_container_id", nullptr},
                      {"portion_weight", "15.5"},
                      {"templates_pack_label", 3},
                      {"is_fixed_weight", 1},
                      {"extra_data", R"({"b":null,"a":"x","c":[1]})"}};
    auto p = parse_product(row);
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->id, 7);
    EXPECT_EQ(p->exp_date, 12);
    EXPECT_FALSE(p->box_container_id);
    EXPECT_EQ(p->portion_weight, 15.5);
    EXPECT_EQ(p->templates_pack_label, 3);
    EXPECT_TRUE(p->is_fixed_weight);
    // The text is parsed as JSON, and each member of the object becomes "key: value". The members
    // come out as a, b, c although they were written b, a, c, because nlohmann::json keeps object
    // keys sorted. A null shows as a dash and a nested array as compact JSON.
    EXPECT_EQ(p->extra_data, "a: x · b: — · c: [1]");

    // The flag is set by the number 1, as in the row above, but not by a JSON true.
    EXPECT_FALSE(
        parse_product({{"id", 1}, {"name", "x"}, {"is_fixed_weight", true}})->is_fixed_weight);
    // The two refusals have separate messages, and a name made only of blanks counts as no name.
    EXPECT_EQ(parse_product({{"name", "x"}}).error().text, "product row has no integer id");
    EXPECT_EQ(parse_product({{"id", 1}, {"name", "  "}}).error().text,
              "product row has no string name");
}

TEST(ExtraData, OneDisplayLineOfAtMost512Characters) {
    struct Case {
        json value;
        std::string expected;
    };
    // A string is first tried as JSON text: "\"inner\"" loses its quotes and "null" becomes empty.
    // Text that does not parse, blanks included, comes back as it was. Values that are already
    // JSON are shown directly, an object member by member and an array in compact form.
    const Case cases[] = {
        {nullptr, ""}, {"  ", "  "},       {"not json", "not json"}, {"\"inner\"", "inner"},
        {"null", ""},  {"[1,2]", "[1,2]"}, {true, "true"},           {json{{"k", 2}}, "k: 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(extra_data_text(c.value), c.expected) << c.value.dump();
    const std::string long_text(600, 'x');
    EXPECT_EQ(extra_data_text(long_text)->size(), 512u);
    // This letter takes two bytes in UTF-8, so 512 of them make 1024 bytes. A limit counted in
    // bytes would stop after 256 letters.
    std::string cyrillic;
    for (int i = 0; i < 600; ++i) cyrillic += "ж";
    EXPECT_EQ(extra_data_text(cyrillic)->size(), 512u * 2);  // characters, not bytes
}

// Nesting past the JSON reader's limit once overflowed the stack while being turned into text.
TEST(ExtraData, NestingBeyondTheReadersLimitIsAnErrorNotACrash) {
    // The brackets are balanced, so the depth is the only thing wrong with this text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto text = extra_data_text(deep);
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().text.starts_with("extra_data cannot be read: nesting too deep"))
        << text.error().text;
    // An unreadable extra_data refuses the whole row. The product number is put in front of the
    // message, which lets the catalogue's warning name the product.
    const auto row = parse_product({{"id", 9}, {"name", "x"}, {"extra_data", deep}});
    ASSERT_FALSE(row);
    EXPECT_TRUE(row.error().text.starts_with("product #9: extra_data cannot be read"));
    // Within the limit it still reads as the compact text.
    const std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_EQ(extra_data_text(fine), fine);
}

// Opens real services in a temporary directory and fills them with 120 products, two containers
// and a label. Product 5 is called "cheese" and the others "Item 001" to "Item 120". Log records
// are collected so that tests can look for warnings.
class Catalogue : public testing::Test {
  protected:
    void SetUp() override {
        auto built = build_services(dir.path(), [this](RuntimeEvent event) {
            if (auto* log = std::get_if<LogRecord>(&event)) {
                std::lock_guard lock(logs_mutex);
                logs.push_back(*log);
            }
        });
        // A failed ASSERT returns from SetUp with services still empty, which is why TearDown
        // tests the station pointer.
        ASSERT_TRUE(built) << built.error().text;
        services = *built;
        // The products below refer to these containers and this label by id. The names and weights
        // that a search joins in come from here.
        exec("INSERT INTO container (id, name, weight) VALUES (1, 'tray', 12), (2, 'box', 250)");
        exec("INSERT INTO labels (id, name, structure) VALUES (1, 'pack label', '{}')");
        // Padding to three digits makes name order equal id order, for example "Item 002" before
        // "Item 010". Products 40, 80 and 120 are the ones with a fixed weight.
        for (int i = 1; i <= 120; ++i) {
            const std::string n = std::to_string(i);
            exec(
                "INSERT INTO nomenclature (id, name, article, exp_date, portion_container_id, "
                "box_container_id, templates_pack_label, is_fixed_weight) VALUES (" +
                n + ", 'Item " +
                (i < 10    ? "00"
                 : i < 100 ? "0"
                           : "") +
                n + "', 'A" + n + "', 5, 1, 2, 1, " + (i % 40 == 0 ? "1" : "0") + ")");
        }
        // "cheese" sorts before "Item", so product 5 leads the catalogue although its id is not
        // the lowest.
        exec("UPDATE nomenclature SET name = 'cheese' WHERE id = 5");
    }
    // Runs before the members are destroyed, so the station stops while the log vector and mutex
    // used by its callback still exist.
    void TearDown() override {
        if (services.station) services.station->shutdown();
    }
    // The database lock lasts only for this call, so a catalogue read that follows can take it. A
    // failed ASSERT here returns from the helper alone: the failure is recorded and the calling
    // test goes on.
    void exec(const std::string& sql) {
        auto lock = services.station->database()->lock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE((**lock).exec(sql));
    }
    // Returns copies made under the mutex, so a test can inspect them without holding it while the
    // callback adds more.
    std::vector<LogRecord> warnings_about(std::string_view text) {
        std::lock_guard lock(logs_mutex);
        std::vector<LogRecord> out;
        for (const auto& log : logs)
            if (log.level == "WARN" && log.message.find(text) != std::string::npos)
                out.push_back(log);
        return out;
    }
    // Members are destroyed in reverse order. With services declared last, they go before the
    // logs, the mutex and the directory they work with.
    support::TempDir dir;
    // Constructed together with the fixture, so the variable is in place before SetUp builds the
    // services.
    support::ScopedEnv ingress{"MORVENKAST_INGRESS_PORT", "0"};
    std::mutex logs_mutex;
    std::vector<LogRecord> logs;
    ProductionServices services;
};

// The sync stores a product's extra_data verbatim; one product nested 100,000 deep used to
// crash every read of the catalogue, the one at start-up included.
TEST_F(Catalogue, AProductThatCannotBeReadIsSkippedWithAWarning) {
    // The name begins with "cheese" so that this product matches the same searches as product 5.
    // Its absence from the results is then due to its extra_data and not to the query.
    exec(
        "INSERT INTO nomenclature (id, name, article, exp_date, extra_data) VALUES (200, "
        "'cheese hostile', 'H1', 5, '" +
        std::string(100000, '[') + std::string(100000, ']') + "')");
    exec("UPDATE nomenclature SET extra_data = '{\"price\": 899}' WHERE id = 5");

    auto found = search_products(services, "cheese");
    ASSERT_TRUE(found) << found.error().text;
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].id, 5);
    EXPECT_EQ((*found)[0].extra_data, "price: 899");
    const auto warned = warnings_about("product skipped: product #200: extra_data cannot be read");
    // One read gives one warning for the product. The check stands before the further reads below,
    // which come across the same row again.
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].target, "runtime");

    // Every road to the catalogue leaves it out the same way and counts only what it shows.
    auto page = load_products(services, 200, "cheese", 10);
    ASSERT_TRUE(page) << page.error().text;
    EXPECT_EQ(page->total, 1);
    EXPECT_FALSE(page->more_available);
    // The requested product 200 was skipped, so the selection falls to the first product on the
    // page.
    EXPECT_EQ(page->selected_id, 5);
    const ProductMatcher cheese = [](std::string_view name, std::string_view) {
        return name.starts_with("cheese");
    };
    auto matched = load_matching_products(services, std::nullopt, cheese, 10);
    ASSERT_TRUE(matched) << matched.error().text;
    EXPECT_EQ(matched->total, 1);
    ASSERT_EQ(matched->products.size(), 1u);
    EXPECT_EQ(matched->products[0].id, 5);
    // Looking the product up by id succeeds with an empty optional. The unreadable row does not
    // turn into an error of the call.
    auto by_id = find_native_product(services, 200);
    ASSERT_TRUE(by_id) << by_id.error().text;
    EXPECT_FALSE(*by_id);
    auto all = search_products(services, "");
    ASSERT_TRUE(all) << all.error().text;
    // The limit is applied before unreadable rows are dropped, and the gap is not filled from the
    // rows after it. Fifty rows less the skipped one leave 49.
    EXPECT_EQ(all->size(), kSearchLimit - 1);  // it sorts among the first fifty
}

TEST_F(Catalogue, SearchMatchesNameOrArticleWithJoinedNames) {
    // Blanks around the query and the case of its letters do not matter.
    auto found = search_products(services, "  CHEESE ");
    ASSERT_TRUE(found) << found.error().text;
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].id, 5);
    // The portion container is number 1 and the box container number 2, so a mix-up of the two
    // joins would show "box" here or a weight of 12 below.
    EXPECT_EQ((*found)[0].portion_container_name, "tray");
    EXPECT_EQ((*found)[0].box_weight, 250);
    EXPECT_EQ((*found)[0].pack_label_name, "pack label");

    auto by_article = search_products(services, "A11");
    ASSERT_TRUE(by_article);
    EXPECT_EQ(by_article->size(), 11u);  // A11, A110..A119
    auto all = search_products(services, "");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), kSearchLimit);
    // With an empty query the list holds only the fixed-weight products 40, 80 and 120.
    auto fixed = list_products(services, "");
    ASSERT_TRUE(fixed);
    ASSERT_EQ(fixed->size(), 3u);
    EXPECT_TRUE((*fixed)[0].is_fixed_weight);
    // The padding keeps product 12 out: its name is "Item 012", which does not contain "item 12".
    EXPECT_EQ(count_products(services, "item 12", true).value(), 1);  // only item 120
}

TEST_F(Catalogue, PagesBeyondAHundredLoadTheRequestedCountAndKeepTheSelection) {
    // The arguments are the product to keep selected, the query and the number of products wanted.
    auto page = load_products(services, 77, "", 60);
    ASSERT_TRUE(page) << page.error().text;
    EXPECT_EQ(page->total, 120);
    EXPECT_EQ(page->products.size(), 60u);
    EXPECT_TRUE(page->more_available);
    EXPECT_EQ(page->selected_id, 5);  // 77 is not among the first 60; "cheese" leads

    // A requested count of 0 does not give an empty page: all 21 matches come back. Product 112 is
    // among them, so it stays selected.
    auto small = load_products(services, 112, "item 1", 0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->total, 21);  // 100-120
    EXPECT_EQ(small->products.size(), 21u);
    EXPECT_FALSE(small->more_available);
    EXPECT_EQ(small->selected_id, 112);

    // With no match there is no first product to fall back to, so the selection is empty even
    // though product 3 exists.
    auto none = load_products(services, 3, "nothing like this", 10);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->selected_id);
    EXPECT_TRUE(none->products.empty());
}

// A matcher's search reads the products unsorted; the page must still be the first matches in
// catalogue order (name without regard to ASCII case, then id), counted in full.
TEST_F(Catalogue, MatchedSearchesPageTheFirstMatchesInCatalogueOrder) {
    // Catalogue order now runs against the ids, and byte order against both: "ITEM 002" sorts
    // before "item 001" by bytes.
    exec(
        "UPDATE nomenclature SET name = printf('%s %03d', CASE WHEN id % 2 = 0 THEN 'item' ELSE "
        "'ITEM' END, 121 - id)");
    // The two names differ only in case, so the id has to decide. Byte order would put "TWIN", id
    // 122, first.
    exec(
        "INSERT INTO nomenclature (id, name, article, exp_date) VALUES (121, 'twin', 'T1', 5), "
        "(122, 'TWIN', 'T2', 5)");
    const ProductMatcher items = [](std::string_view name, std::string_view) {
        return name.size() > 4 && (name.starts_with("item") || name.starts_with("ITEM"));
    };
    const ProductMatcher twins = [](std::string_view, std::string_view article) {
        return article.starts_with("T");
    };
    auto ids = [](const std::vector<NativeProduct>& products) {
        std::vector<std::int64_t> out;
        for (const auto& p : products) out.push_back(p.id);
        return out;
    };
    // Each name carries the number 121 - id, so id 120 is "item 001" and id 71 is "ITEM 050". The
    // first fifty in catalogue order are therefore the ids 120 down to 71.
    std::vector<std::int64_t> first_fifty;
    for (std::int64_t id = 120; id > 70; --id) first_fifty.push_back(id);

    auto page = load_matching_products(services, 3, items, 50);
    ASSERT_TRUE(page) << page.error().text;
    // The total counts all matches and not just the fifty on the page. The twins are outside it
    // because the matcher wants "item" or "ITEM" in front.
    EXPECT_EQ(page->total, 120);
    EXPECT_TRUE(page->more_available);
    EXPECT_EQ(ids(page->products), first_fifty);
    EXPECT_EQ(page->selected_id, 120);  // 3 is not on the page
    EXPECT_EQ(page->products.front().name, "item 001");

    // The picker's search returns only the products, cut to the limit. It has to choose the same
    // first matches as the page does.
    auto picker = search_matching_products(services, items, 3);
    ASSERT_TRUE(picker) << picker.error().text;
    EXPECT_EQ(ids(*picker), (std::vector<std::int64_t>{120, 119, 118}));

    auto tied = load_matching_products(services, std::nullopt, twins, 50);
    ASSERT_TRUE(tied) << tied.error().text;
    EXPECT_EQ(tied->total, 2);
    EXPECT_EQ(ids(tied->products), (std::vector<std::int64_t>{121, 122}));  // equal names: by id

    // A matcher that accepts nothing gives an empty page and a total of 0, not an error.
    auto none = load_matching_products(
        services, 3, [](auto, auto) { return false; }, 50);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->total, 0);
    EXPECT_TRUE(none->products.empty());
}

TEST_F(Catalogue, ActiveBoxProductIsTheNewestOpenBoxWithALivePack) {
    // Having no open box is a normal answer: the call succeeds with an empty optional.
    EXPECT_EQ(active_box_product(services).value(), std::nullopt);
    exec("INSERT INTO pallet (id, number) VALUES (1, 'P1')");
    exec(
        "INSERT INTO boxes (id, number, nomenclature_id, pallete_id, status) VALUES (1, 'B1', 4, "
        "1, 'Open'), (2, 'B2', 9, 1, 'Open')");
    exec(
        "INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
        "status) VALUES (1, '1', 1, 4, 1, 1, 'Active'), (2, '2', 2, 9, 1, 1, 'Deleted')");
    // Box 2 has the higher id, but its only pack is deleted, so box 1 with its active pack decides
    // and the answer is its product 4.
    EXPECT_EQ(active_box_product(services).value(), 4);
}

// Default-constructed services hold no station. The reads have to notice this and return an error
// before they reach for the database.
TEST(CatalogueServices, WithoutADatabaseEveryReadSaysSo) {
    ProductionServices none;
    EXPECT_EQ(search_products(none, "").error().text,
              "production operational state is not configured");
    EXPECT_EQ(load_products(none, std::nullopt, "", 1).error().text,
              "production operational state is not configured");
    EXPECT_EQ(active_box_product(none).error().text,
              "production operational state is not configured");
}

}  // namespace
}  // namespace native_ui
