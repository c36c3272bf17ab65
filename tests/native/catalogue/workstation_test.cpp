// The working snapshot and the change of the working product, on a real database.
#include "native/native_ui/workstation.h"
#include "tests/native/catalogue/catalogue_fixture.h"

namespace native_test {
namespace {

using native_ui::load_workstation_state;
using native_ui::select_product;

class Workstation : public CatalogueRuntime {
  protected:
    const native_ui::ProductionServices& services() { return *runtime.services; }
};

TEST_F(Workstation, TheOpenBoxDecidesTheWorkingProductAndKeepsItInTheList) {
    auto fresh = load_workstation_state(services(), std::nullopt);
    ASSERT_TRUE(fresh) << fresh.error().text;
    EXPECT_EQ(fresh->products.size(), 50u);
    EXPECT_EQ(fresh->selection, fresh->products.front().id);
    EXPECT_EQ(fresh->counters.unitsInBox, 0);

    // Product 299 sorts far beyond the first fifty names; its open box still makes it current.
    open_box(299, 2);
    auto state = load_workstation_state(services(), std::nullopt);
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_EQ(state->products.front().id, 299);
    EXPECT_EQ(state->selection, 299);
    EXPECT_EQ(state->counters.unitsInBox, 2);
    EXPECT_EQ(state->counters.currentBoxNumber, "B1");

    // A search never adds the working product.
    auto searched = load_workstation_state(services(), 299, "Item 1");
    ASSERT_TRUE(searched);
    EXPECT_NE(searched->selection, 299);
}

TEST_F(Workstation, SelectionIsRefusedWhileTheCurrentBoxHoldsPacks) {
    auto same = select_product(services(), 7, 7);
    ASSERT_TRUE(same) << same.error().text;
    EXPECT_EQ(same->selection, 7);

    open_box(3, 2, "0100025");
    struct Case {
        std::optional<std::int64_t> current;
        std::int64_t next;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {3, 7, "Перед сменой товара закройте короб 0100025 (упаковок: 2)"},
        {std::nullopt, 7, "Перед сменой товара закройте короб 0100025 (упаковок: 2)"},
        {3, 3, ""},  // the product already current skips the box check
        {8, 7, ""},  // the box belongs to another product than the one named current
        {3, 0, "Товар больше не существует; обновите список номенклатуры"},
        {3, 9999, "Товар больше не существует; обновите список номенклатуры"},
    };
    for (const auto& c : cases) {
        auto result = select_product(services(), c.current, c.next);
        if (c.error.empty()) {
            ASSERT_TRUE(result) << result.error().text;
            EXPECT_EQ(result->selection, c.next);
        } else {
            ASSERT_FALSE(result) << c.next;
            EXPECT_EQ(result.error().text, c.error);
        }
    }
}

TEST(WorkstationServices, WithoutADatabaseTheSnapshotSaysSo) {
    native_ui::ProductionServices none;
    EXPECT_EQ(load_workstation_state(none, std::nullopt).error().text,
              "production operational state is not configured");
    EXPECT_EQ(select_product(none, std::nullopt, 1).error().text,
              "production operational state is not configured");
}

}  // namespace
}  // namespace native_test
