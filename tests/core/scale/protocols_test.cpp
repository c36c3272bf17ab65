/*
 * Compares the scale protocol table with a literal copy: order, ids, serial defaults, parser kind,
 * framing and poll request bytes. Further tests check the lookup that falls back to the generic
 * row and the JSON form of the table. A deliberate change to a row has to be made in the expected
 * values here as well.
 */
#include "core/scale/protocols.h"
#include "core/scale/json_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives uppercase pairs with single blanks between them, so the bytes 0x53 0x0D become "53 0D". An
// absent request reads "none" and a present but empty one "", which keeps the two cases apart.
std::string hex(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return "none";
    std::string out;
    for (auto b : *bytes) {
        // Two digits, the blank and the terminating zero fill the four bytes exactly.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(ProtocolTable, RowsInOrderWithLineSettingsAndPollRequests) {
    struct Row {
        const char* id;
        std::uint32_t baud;
        const char* format;
        // Kind and framing hold the numeric values of the enumerators, so reordering those enums
        // fails this test too.
        int kind;
        int framing;
        bool polling;
        const char* request;
    } rows[] = {
        {"cas_simple", 9600, "8N1", 0, 0, true, "57"},
        {"mettler_sics", 9600, "8N1", 1, 0, true, "53 0D 0A"},
        {"massak_100", 19200, "8E1", 2, 1, true, "F8 55 CE 01 00 A0 20 78"},
        {"massak_p1", 9600, "8N1", 3, 0, true, "57 0D 0A"},
        {"massak_astb", 9600, "8N1", 5, 0, true, "05"},
        {"massak_astbp", 4800, "8N1", 7, 0, true, "50 0D 0A"},
        {"massak_j", 4800, "8E1", 8, 2, true, "4A"},
        {"massak_cont", 9600, "8N1", 6, 0, false, "none"},
        {"massak_lite", 9600, "8N1", 4, 0, true, "45"},
        {"shtrih_m", 9600, "8N1", 9, 0, true, "02 05 39 3E"},
        {"mertech", 115200, "8N1", 10, 0, true, "57"},
        {"and_standard", 2400, "7N1", 11, 0, true, "51 0D 0A"},
        {"dibal_delta", 9600, "8N1", 12, 0, true, "44 0D 0A"},
        {"ohaus", 9600, "8N1", 13, 0, true, "49 50 0D 0A"},
        {"sartorius_sbi", 9600, "7O1", 13, 0, true, "1B 50 0D 0A"},
        {"radwag", 9600, "8N1", 13, 0, true, "53 49 0D 0A"},
        {"kern", 9600, "8N1", 13, 0, true, "77 0D 0A"},
        {"dini_argeo", 9600, "8N1", 14, 0, true, "52 45 41 44 0D 0A"},
        {"simulator", 9600, "8N1", 15, 0, true, "53 49 4D"},
        {"generic", 9600, "8N1", 16, 0, false, "none"},
    };
    auto table = scale::protocol_table();
    // Has to be fatal: the loop below indexes rows with positions taken from the table.
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(row.id, rows[i].id);
        // Compares addresses: the lookup must return a reference to the table entry itself, not to
        // an equal copy.
        EXPECT_EQ(&scale::protocol_by_id(rows[i].id), &row);
        EXPECT_EQ(row.default_baud_rate, rows[i].baud);
        EXPECT_EQ(scale::serial_format(row), rows[i].format);
        EXPECT_EQ(static_cast<int>(row.parser_kind), rows[i].kind);
        EXPECT_EQ(static_cast<int>(row.framing), rows[i].framing);
        EXPECT_EQ(row.polling_required, rows[i].polling);
        EXPECT_EQ(hex(scale::build_poll_request(row)), rows[i].request);
    }
}

TEST(ProtocolTable, UnknownOrMiscasedIdFallsBackToGeneric) {
    // The match is exact, with no case folding and no trimming: "KERN" and "kern " both miss the
    // kern row.
    for (const char* id : {"KERN", "kern ", "", "nope"}) {
        EXPECT_EQ(scale::protocol_by_id(id).id, "generic") << id;
    }
    // A kind-13 row unknown to the request rule sends nothing.
    scale::ScaleProtocol other = scale::protocol_by_id("kern");
    // The row was copied, so the table keeps its own id. Nothing but the id differs from kern,
    // which shows that the parser kind alone does not select a request.
    other.id = "other";
    EXPECT_FALSE(scale::build_poll_request(other));
}

TEST(ProtocolTable, InfoJsonKeepsKeyOrderAndTexts) {
    auto all = scale::protocols_json();
    ASSERT_EQ(all.size(), 20u);
    // Comparing the dumped text instead of single values also fixes the order of the keys.
    EXPECT_EQ(all[14].dump(),
              R"j({"id":"sartorius_sbi","name":"Sartorius / Minebea (SBI)","description":)j"
              R"j("Sartorius SBI: печать по ESC P, ASCII со знаком и единицей",)j"
              R"j("pollingRequired":true,"defaultBaudRate":9600,"serialFormat":"7O1"})j");
    EXPECT_EQ(all[6]["serialFormat"], "8E1");
    EXPECT_EQ(all[6]["defaultBaudRate"], 4800);
    EXPECT_EQ(all[7]["name"], "Massa-K (Непрерывный)");
}

}  // namespace
