/*
 * Checks how a station's identity is loaded and how printable unit, box and pallet numbers are
 * issued from it. The tests seed a temporary data folder with a station row, an identity file, a
 * numbering configuration or a sequence store, then call the persisted functions and compare
 * returned text, error text and file contents. Allocation needs a loadable identity first; after
 * that the number combines the station, a counter stored per kind and a tail that depends on the
 * configured length. The counters live in the folder, so they continue when a new PersistedState
 * is opened on it.
 */
#include "core/operational/database.h"
#include "core/persisted/identity.h"
#include "core/persisted/numbering_config.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using json::Json;

// Google Test builds a new fixture object for each test, so no counters or station rows carry over
// from one test to the next.
class Identity : public ::testing::Test {
  protected:
    // The argument is pasted in as SQL text, so callers write five literals in column order and
    // quote strings themselves. Opening the database also provides the station table the insert
    // needs. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void station_row(const std::string& values) {
        auto conn = operational::open_operational_db(dir_.path());
        ASSERT_TRUE(conn) << conn.error().text;
        ASSERT_TRUE(
            conn->exec("INSERT INTO station (uuid, number, name, server_url, "
                       "last_sync_time) VALUES (" +
                       values + ")"));
    }
    // Sets one length for all three kinds and saves it through the fixture's own state_, so later
    // allocations on state_ use it.
    void numbering_length(Json length) {
        Json config = persisted::default_numbering_config();
        for (const char* kind : {"unit", "box", "pallet"}) config[kind]["length"] = length;
        ASSERT_TRUE(persisted::save_numbering_config(state_, config));
    }
    // Must stay declared before state_: members are initialised in declaration order, and state_
    // takes its path from this folder.
    support::TempDir dir_;
    persisted::PersistedState state_{dir_.path()};
};

TEST_F(Identity, DatabaseRowWinsAndEmptyTableFallsBackToFile) {
    ASSERT_TRUE(persisted::write_identity_file(
        state_, {{"station_uuid", "file-uuid"}, {"station_number", "09"}}));
    ASSERT_TRUE(operational::open_operational_db(dir_.path()));  // empty station table
    EXPECT_EQ((*persisted::load_identity(state_))["station_uuid"], "file-uuid");

    // The identity file written above is still present, so this row has to override it. The
    // integer 5 is loaded as the two-digit text "05", and the NULL server_url becomes an empty
    // string.
    station_row("'db-uuid', 5, 'Line 5', NULL, '2024-01-01 10:00:00'");
    EXPECT_EQ(*persisted::load_identity(state_), Json({{"station_uuid", "db-uuid"},
                                                       {"station_number", "05"},
                                                       {"station_name", "Line 5"},
                                                       {"server_url", ""},
                                                       {"last_sync_time", "2024-01-01 10:00:00"}}));
}

TEST_F(Identity, RowValuesAndFileShapes) {
    // A NULL station number still yields a usable identity: it loads as "00" and is no reason to
    // fall back to the file.
    station_row("'u', NULL, NULL, NULL, NULL");
    EXPECT_EQ((*persisted::load_identity(state_))["station_number"], "00");

    // A second folder with no station row makes the file the only source. An absent file and a
    // file holding an array both give no identity, and allocation then stops with an error.
    support::TempDir other;
    persisted::PersistedState state(other.path());
    EXPECT_FALSE(persisted::load_identity(state));
    support::write_text(other / "identity.json", "[1]");
    EXPECT_FALSE(persisted::load_identity(state));
    auto n = persisted::next_sequence_number(state, "unit");
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().text, "Station identity not loaded");
    EXPECT_EQ(persisted::write_identity_file(state, Json::array()).error().text,
              "identity must be a JSON object");
    // A numeric station_number is converted only when it comes from the database row. In the file
    // it must be a string, so the 7 is written without complaint and refused at allocation.
    ASSERT_TRUE(persisted::write_identity_file(state, {{"station_number", 7}}));
    EXPECT_EQ(persisted::next_sequence_number(state, "unit").error().text,
              "station identity has no string station_number");
}

TEST_F(Identity, RowWithWrongColumnTypeFallsBackToFile) {
    // The insert accepts the text 'seven' as a number, so the mismatch shows up only on loading.
    // The whole row is then passed over, and the file's "03" is used.
    station_row("'u', 'seven', NULL, NULL, NULL");
    ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_number", "03"}}));
    EXPECT_EQ((*persisted::load_identity(state_))["station_number"], "03");
}

TEST_F(Identity, NumbersAreBuiltFromStationCounterAndLength) {
    // A number is the station padded to two digits, the counter padded to five, then a tail ending
    // in 1 that fills up to the length. With station "7" and length 10, "07" + "00001" + "001"
    // gives "0700001001". The tail keeps at least one digit, so length 3 still yields eight
    // characters.
    struct Case {
        std::string station;
        Json length;  // null: no numbering file; {}: an entry without "length"
        std::string kind;
        std::string expected;
    } cases[] = {
        {"01", nullptr, "unit", "01000011"},              // the default length 3
        {"01", Json::object(), "unit", "0100002000001"},  // no length: 13
        {"01", 3, "box", "01000011"},
        {"7", 10, "pallet", "0700001001"},
        {"ABC", 0, "unit", "ABC0000300001"},  // 0 means the default 13
        {"Лин", -4, "unit", "Лин000041"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_number", c.station}}));
        persisted::PersistedState state(dir_.path());  // fresh numbering cache
        if (!c.length.is_null()) {
            Json config = persisted::default_numbering_config();
            if (c.length.is_object()) {
                config[c.kind].erase("length");
            } else {
                config[c.kind]["length"] = c.length;
            }
            support::write_text(dir_ / "numbering-config.json", config.dump());
        } else {
            fs::remove(dir_ / "numbering-config.json");
        }
        auto n = persisted::next_sequence_number(state, c.kind);
        ASSERT_TRUE(n) << n.error().text;
        EXPECT_EQ(*n, c.expected) << c.station << " " << c.length;
    }
}

TEST_F(Identity, LengthLimitAndUnknownKind) {
    ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_number", "01"}}));
    // Kinds are matched by case, so "Unit" is not taken for "unit".
    EXPECT_EQ(persisted::next_sequence_number(state_, "Unit").error().text,
              "unsupported sequence type: Unit");
    // 4096 is the largest length accepted, and 4097 below is refused with an error instead of
    // being cut down.
    numbering_length(4096);
    auto n = persisted::next_sequence_number(state_, "unit");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->size(), 4096u);
    EXPECT_TRUE(n->starts_with("0100001000") && n->ends_with("01")) << n->substr(0, 12);

    persisted::PersistedState fresh(dir_.path());
    Json config = persisted::default_numbering_config();
    config["box"]["length"] = 4097;
    ASSERT_TRUE(persisted::save_numbering_config(fresh, config));
    EXPECT_EQ(persisted::next_sequence_number(fresh, "box").error().text,
              "sequence length 4097 exceeds 4096");
}

TEST_F(Identity, StoredCountersAreSanitisedAndOtherKeysKept) {
    ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_number", "01"}}));
    numbering_length(3);
    // A negative or fractional counter is treated as 0, so box and pallet both issue 1, while unit
    // goes on from 41 to 42. The unrelated "note" key must survive the rewrites.
    support::write_text(dir_ / "sequence-store.json",
                        R"({"unit": 41, "box": -3, "pallet": 2.5, "note": "keep"})");
    EXPECT_EQ(*persisted::next_sequence_number(state_, "box"), "01000011");
    EXPECT_EQ(*persisted::next_sequence_number(state_, "unit"), "01000421");
    EXPECT_EQ(*persisted::next_sequence_number(state_, "pallet"), "01000011");
    EXPECT_EQ(support::read_text(dir_ / "sequence-store.json"),
              "{\n  \"box\": 1,\n  \"note\": \"keep\",\n  \"pallet\": 1,\n  \"unit\": 42\n}");

    // This is the largest signed 64-bit value, so one more step cannot be represented and the call
    // must fail, not wrap around.
    support::write_text(dir_ / "sequence-store.json", "{\"box\": 9223372036854775807}");
    EXPECT_EQ(persisted::next_sequence_number(state_, "box").error().text,
              "box sequence counter overflow");
}

// Restarting numbering at 0 would print unit, box and pallet numbers that are already on
// labels; a store that cannot be used stops allocation instead.
TEST_F(Identity, UnusableSequenceStoreRefusesAndIsLeftAsItIs) {
    ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_number", "01"}}));
    // Four unusable contents: a cut-off object, a valid array, an object behind a byte order mark,
    // and an empty file. An empty store is an error too and does not mean "start from 0".
    for (std::string content : {std::string("{\"unit\": 5"), std::string("[5]"),
                                std::string("\xEF\xBB\xBF{\"unit\": 5}"), std::string()}) {
        support::write_text(dir_ / "sequence-store.json", content);
        auto n = persisted::next_sequence_number(state_, "unit");
        ASSERT_FALSE(n) << content;
        EXPECT_TRUE(
            n.error().text.starts_with("sequence store cannot be used, no number is allocated: "))
            << n.error().text;
        EXPECT_EQ(support::read_text(dir_ / "sequence-store.json"), content);
    }
}

TEST_F(Identity, NumbersStayUniqueAndIncreasingAcrossRestartsAndThreads) {
    ASSERT_TRUE(persisted::write_identity_file(state_, {{"station_number", "01"}}));
    std::vector<std::string> issued;
    for (int run = 0; run < 3; ++run) {
        persisted::PersistedState state(dir_.path());  // a new station run
        for (int i = 0; i < 5; ++i)
            issued.push_back(*persisted::next_sequence_number(state, "box"));
    }
    // Text order equals counter order here because station, width and tail are the same
    // throughout. Three runs of five end at counter 15, hence "01000151".
    EXPECT_TRUE(std::is_sorted(issued.begin(), issued.end()));
    EXPECT_EQ(std::set<std::string>(issued.begin(), issued.end()).size(), issued.size());
    EXPECT_EQ(issued.back(), "01000151");

    persisted::PersistedState state(dir_.path());
    // Sized before the threads start, so the references they hold stay valid, and each thread
    // appends only to its own vector.
    std::vector<std::vector<std::string>> per_thread(4);
    {
        // The inner block ends the life of the jthreads, which joins them before the results are
        // read.
        std::vector<std::jthread> threads;
        for (auto& out : per_thread) {
            threads.emplace_back([&state, &out] {
                for (int i = 0; i < 25; ++i) {
                    auto n = persisted::next_sequence_number(state, "unit");
                    // A failed call is skipped here but still detected, because the set then holds
                    // fewer than 100 numbers.
                    if (n) out.push_back(*n);
                }
            });
        }
    }
    std::set<std::string> units;
    for (const auto& out : per_thread) units.insert(out.begin(), out.end());
    EXPECT_EQ(units.size(), 100u);
    // The unit counter starts from nothing, as the runs above used only box. 4 threads × 25 calls
    // must therefore end at exactly 100, with no gaps.
    EXPECT_EQ(*units.rbegin(), "01001001");
}

}  // namespace
