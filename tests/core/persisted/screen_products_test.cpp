/*
 * Checks the product and batch that each weighing screen remembers between runs in
 * screen-products.json. Values go in through the remember functions and come back through the
 * chosen functions, often by way of a second PersistedState over the same directory, which stands
 * for another process. No product reads as nullopt and no batch as an empty string, and a refused
 * value leaves the earlier one in place.
 */
#include "core/persisted/screen_products.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using persisted::chosen_product;
using persisted::kFixedWeightScreen;
using persisted::kWeighingScreen;
using persisted::remember_chosen_product;

TEST(ScreenBatches, EachScreenKeepsItsBatchBesideItsProduct) {
    support::TempDir dir;
    persisted::PersistedState state{dir.path()};
    EXPECT_EQ(persisted::chosen_batch(state, kWeighingScreen), "");
    ASSERT_TRUE(remember_chosen_product(state, kWeighingScreen, 7));
    ASSERT_TRUE(persisted::remember_chosen_batch(state, kWeighingScreen, "77"));
    ASSERT_TRUE(persisted::remember_chosen_batch(state, kFixedWeightScreen, "B-2"));
    persisted::PersistedState other{dir.path()};
    EXPECT_EQ(persisted::chosen_batch(other, kWeighingScreen), "77");
    EXPECT_EQ(persisted::chosen_batch(other, kFixedWeightScreen), "B-2");
    EXPECT_EQ(chosen_product(other, kWeighingScreen), 7) << "the batch leaves the product alone";
    // An unknown screen name and a batch of 129 characters are both refused; the next check shows
    // that "77" survived them.
    EXPECT_FALSE(persisted::remember_chosen_batch(state, "pallet", "1"));
    EXPECT_FALSE(persisted::remember_chosen_batch(state, kWeighingScreen, std::string(129, '7')));
    EXPECT_EQ(persisted::chosen_batch(state, kWeighingScreen), "77");
    // The reverse lookup: product 7 is the weighing screen's choice, and 8 is chosen nowhere.
    EXPECT_EQ(persisted::screen_of_product(state, 7), kWeighingScreen);
    EXPECT_EQ(persisted::screen_of_product(state, 8), std::nullopt);
}

class ScreenProducts : public ::testing::Test {
  protected:
    support::TempDir dir_;
    persisted::PersistedState state_{dir_.path()};
};

// Each screen keeps its own choice; clearing one leaves the other's; the file is a settings
// document of its own.
TEST_F(ScreenProducts, EachScreenKeepsItsOwnChoice) {
    EXPECT_EQ(chosen_product(state_, kWeighingScreen), std::nullopt);
    ASSERT_TRUE(remember_chosen_product(state_, kWeighingScreen, 7));
    ASSERT_TRUE(remember_chosen_product(state_, kFixedWeightScreen, 3));
    EXPECT_EQ(chosen_product(state_, kWeighingScreen), 7);
    EXPECT_EQ(chosen_product(state_, kFixedWeightScreen), 3);
    // Passing nullopt clears the choice; the file then keeps the key with a null, as the text
    // below shows.
    ASSERT_TRUE(remember_chosen_product(state_, kFixedWeightScreen, std::nullopt));
    EXPECT_EQ(chosen_product(state_, kFixedWeightScreen), std::nullopt);
    EXPECT_EQ(support::read_text(dir_ / "screen-products.json"),
              "{\n  \"fixed_weight\": null,\n  \"weighing\": 7\n}");
    // Another process (the other front end) reads what this one wrote.
    persisted::PersistedState other{dir_.path()};
    EXPECT_EQ(chosen_product(other, kWeighingScreen), 7);
}

// What cannot be a choice is none, and refused on the way in; a damaged file forgets the
// choices and the next choice writes the file anew.
TEST_F(ScreenProducts, WhatIsNoChoiceIsNone) {
    // In turn a string, zero, a fraction, a document that is no object, a cut-off text and a
    // repeated key. With the repeated key neither 7 nor 8 wins: the file counts as damaged.
    const char* stored[] = {"{\"weighing\": \"7\"}", "{\"weighing\": 0}",
                            "{\"weighing\": 2.5}",   "[7]",
                            "{\"weighing\": 7",      "{\"weighing\": 7, \"weighing\": 8}"};
    for (const char* text : stored) {
        support::write_text(dir_ / "screen-products.json", text);
        EXPECT_EQ(chosen_product(state_, kWeighingScreen), std::nullopt) << text;
    }
    // The file still holds the repeated-key text from the last round, so this save has to replace
    // a damaged file, not extend it.
    ASSERT_TRUE(remember_chosen_product(state_, kWeighingScreen, 4));
    EXPECT_EQ(chosen_product(state_, kWeighingScreen), 4);

    EXPECT_FALSE(remember_chosen_product(state_, "print_tasks", 4));
    EXPECT_EQ(chosen_product(state_, "print_tasks"), std::nullopt);
    EXPECT_FALSE(remember_chosen_product(state_, kWeighingScreen, 0));
    EXPECT_EQ(chosen_product(state_, kWeighingScreen), 4);
}

// Two screens saving at once both keep their choice.
TEST_F(ScreenProducts, ScreensSavingAtOnceKeepEachOthersChoice) {
    std::vector<std::thread> savers;
    // Starts at 1 because product 0 is refused. The screens use separate ranges, 1 to 20 and 101
    // to 120.
    for (int round = 1; round <= 20; ++round) {
        savers.emplace_back(
            [&, round] { (void)remember_chosen_product(state_, kWeighingScreen, round); });
        savers.emplace_back(
            [&, round] { (void)remember_chosen_product(state_, kFixedWeightScreen, 100 + round); });
    }
    // All saves must be over before the choices are read, and a std::thread destroyed without
    // being joined would end the program.
    for (auto& saver : savers) saver.join();
    // Only presence is checked, since the order in which the threads save is not fixed. A save
    // that wrote back an old copy of the file could lose the other screen's key.
    EXPECT_TRUE(chosen_product(state_, kWeighingScreen).has_value());
    EXPECT_TRUE(chosen_product(state_, kFixedWeightScreen).has_value());
}

}  // namespace
