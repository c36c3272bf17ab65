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

// The product asked for is the working one, kept in the list when it sorts beyond the first
// rows. Without one nothing is chosen: not the product of an open box (another screen's), not
// the first of the list, and no box shows.
TEST_F(Workstation, OnlyTheChosenProductIsTheWorkingOne) {
    auto fresh = load_workstation_state(services(), std::nullopt);
    ASSERT_TRUE(fresh) << fresh.error().text;
    EXPECT_EQ(fresh->products.size(), 50u);
    EXPECT_EQ(fresh->selection, std::nullopt);
    EXPECT_EQ(fresh->counters.unitsInBox, 0);

    // Product 299 sorts far beyond the first fifty names.
    open_box(299, 2);
    auto unchosen = load_workstation_state(services(), std::nullopt);
    ASSERT_TRUE(unchosen) << unchosen.error().text;
    EXPECT_EQ(unchosen->selection, std::nullopt);
    EXPECT_EQ(unchosen->counters.unitsInBox, 0);
    EXPECT_EQ(unchosen->counters.currentBoxNumber, std::nullopt);

    auto state = load_workstation_state(services(), 299);
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_EQ(state->products.front().id, 299);
    EXPECT_EQ(state->selection, 299);
    EXPECT_EQ(state->counters.unitsInBox, 2);
    EXPECT_EQ(state->counters.currentBoxNumber, "B1");

    // Another product asked for shows its own box, none.
    auto other = load_workstation_state(services(), 4);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->selection, 4);
    EXPECT_EQ(other->counters.unitsInBox, 0);

    // A product gone from the catalogue is chosen no more.
    auto gone = load_workstation_state(services(), 9999);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->selection, std::nullopt);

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
