/*
 * Checks how loosely typed JSON and stored records become the values the station screens show. The
 * first tests call the conversion functions directly with hand-made input: JSON scalars, the
 * station's identity, counters, container rows and printer settings. The OpenStation fixture then
 * runs the loading functions on real services with an empty database. The last test shows that
 * services without stores answer with an error.
 */
#include "native/native_ui/station_state.h"

#include "native/native_ui/json_values.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace native_ui {
namespace {

using nlohmann::json;

TEST(JsonValues, TextIntegerAndFloatRules) {
    EXPECT_EQ(json_text(7), "7");
    EXPECT_EQ(json_text("  x "), "  x ");
    // Blank text counts as absent, while text with any other character keeps its surrounding
    // blanks.
    for (const json& absent : {json(), json(true), json("   "), json::array(), json::object()}) {
        EXPECT_FALSE(json_text(absent).has_value()) << absent.dump();
    }
    EXPECT_EQ(json_i64(12), 12);
    // Fractions are cut toward zero, so -3.9 gives -3 and not -4.
    EXPECT_EQ(json_i64(-3.9), -3);
    // Converting a double outside the range of int64 is undefined in C++, so such a value has to
    // be clamped and not simply cast.
    EXPECT_EQ(json_i64(1e300), INT64_MAX);
    EXPECT_EQ(json_i64("+42"), 42);
    EXPECT_EQ(json_i64("-42"), -42);
    // Text must be an integer from its first to its last character, with at most a sign in front.
    // Twenty nines do not fit into 64 bits and give nothing, unlike the large float above, which
    // is clamped.
    for (const json& absent : {json(" 1"), json("1 "), json("1.5"), json("99999999999999999999"),
                               json(""), json("+"), json(nullptr)}) {
        EXPECT_FALSE(json_i64(absent).has_value()) << absent.dump();
    }
    // The second argument is returned when the text is not a number. A decimal comma and a leading
    // blank both lead to it, hence the 0 and the 7.
    EXPECT_EQ(json_f64("12.5", 0), 12.5);
    EXPECT_EQ(json_f64("12,5", 0), 0);
    EXPECT_EQ(json_f64(" 1", 7), 7);
}

TEST(StationInfo, TypedStationRecordUnderTheIdentity) {
    const operational::StationInfo row{"row-uuid", std::string("A"), std::string("07")};
    const StationInfo from_row = station_info_from(std::optional(row), std::nullopt);
    EXPECT_EQ(from_row.station_uuid, "row-uuid");
    EXPECT_EQ(from_row.station_number, "07");
    EXPECT_EQ(from_row.station_name, "A");
    EXPECT_TRUE(from_row.registered);

    // The identity is laid over the row field by field: its number "02" replaces "07", while the
    // blank uuid leaves the row's value in place.
    const StationInfo mixed = station_info_from(
        std::optional(row),
        json{{"station_uuid", "   "}, {"station_number", "02"}, {"last_sync_time", "t"}});
    EXPECT_EQ(mixed.station_uuid, "row-uuid");  // blank identity text falls back
    EXPECT_EQ(mixed.station_number, "02");
    EXPECT_EQ(mixed.last_sync_time, "t");
    EXPECT_FALSE(mixed.sync_received_time.has_value());
    // The receipt comes from the identity file alone, beside the document's time.
    const StationInfo received =
        station_info_from(std::optional(row), json{{"last_sync_time", "t"}},
                          json{{"last_sync_time", "t"}, {"received_at", "r"}});
    EXPECT_EQ(received.last_sync_time, "t");
    EXPECT_EQ(received.sync_received_time, "r");

    const StationInfo none = station_info_from(std::nullopt, std::nullopt);
    EXPECT_FALSE(none.station_uuid.has_value());
    EXPECT_FALSE(none.registered);
    EXPECT_FALSE(none.last_sync_time.has_value());
    // A uuid alone does not make a station registered. This row has no number, and that is enough
    // for false.
    const StationInfo no_number = station_info_from(
        std::optional(operational::StationInfo{"row-uuid", std::nullopt, std::nullopt}),
        std::nullopt);
    EXPECT_FALSE(no_number.registered);
}

TEST(Counters, TypedCountersKeepTheBoxWeightOnlyWithAnOpenBox) {
    // The untouched counters show what a fresh station displays: the last numbers are the text
    // "0", and the box fields are empty.
    operational::Counters counters;
    const NativeCounters empty = native_counters(counters);
    EXPECT_EQ(empty.lastPackNumber, "0");
    EXPECT_EQ(empty.lastBoxNumber, "0");
    EXPECT_EQ(empty.totalUnits, 0);
    EXPECT_FALSE(empty.currentBoxId.has_value());
    EXPECT_FALSE(empty.currentBoxNumber.has_value());
    EXPECT_EQ(empty.boxNetWeight, 0);

    counters.last_pack_number = "12";
    counters.total_units = 5;
    counters.units_in_box = 3;
    counters.box_net_weight = 12.5;
    // The weight of 12.5 is already set here. It is reported only after current_box is filled
    // below.
    EXPECT_EQ(native_counters(counters).boxNetWeight, 0);  // no open box
    counters.current_box = operational::CurrentBox{4, "B-4"};
    const NativeCounters open = native_counters(counters);
    EXPECT_EQ(open.lastPackNumber, "12");
    EXPECT_EQ(open.currentBoxId, 4);
    EXPECT_EQ(open.currentBoxNumber, "B-4");
    EXPECT_EQ(open.totalUnits, 5);
    EXPECT_EQ(open.unitsInBox, 3);
    EXPECT_EQ(open.boxNetWeight, 12.5);
    // The box is still open, so this zero comes from the value itself: a weight that is not a
    // number is replaced. NaN would not even compare equal to itself.
    counters.box_net_weight = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(native_counters(counters).boxNetWeight, 0);
}

TEST(Containers, RowsNeedAnIdAndAName) {
    // The id may be text, as "12" is here, but it has to be an integer.
    auto parsed = parse_container({{"id", "12"}, {"name", "Лоток"}, {"weight", 15}});
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->id, 12);
    EXPECT_EQ(parsed->weight, 15);
    EXPECT_EQ(parse_container({{"id", 12}, {"name", ""}}).error().text,
              "container row has no string name");
    EXPECT_EQ(parse_container({{"id", "x"}, {"name", "a"}}).error().text,
              "container row has no integer id");
}

TEST(PrinterEndpoint, NamesTheTransportAndItsAddress) {
    struct Case {
        json printer;
        std::string expected;
    };
    // A tcp printer without a port gets 9100, and a port given as text is accepted. The transport
    // is taken from "type" when "connection" is absent. A serial printer without an address shows
    // a question mark, and a transport that is not recognised shows a dash; the match is
    // case-sensitive, so "TCP" is one of these.
    const Case cases[] = {
        {{{"connection", "tcp"}, {"ip", "10.0.0.5"}}, "tcp:10.0.0.5:9100"},
        {{{"connection", "tcp"}, {"ip", "10.0.0.5"}, {"port", "9101"}}, "tcp:10.0.0.5:9101"},
        {{{"type", "serial"}}, "serial:?"},
        {{{"connection", "windows_driver"}, {"driverName", "ZDesigner"}}, "spooler:ZDesigner"},
        {{{"connection", "TCP"}, {"ip", "10.0.0.5"}}, "—"},
        {json::object(), "—"},
    };
    for (const auto& c : cases) EXPECT_EQ(printer_endpoint_text(c.printer), c.expected);
}

// Real services on a fresh temporary directory, with no rows added. The members are declared so
// that services are destroyed before the directory they use.
class OpenStation : public testing::Test {
  protected:
    void SetUp() override {
        auto built = build_services(dir.path(), [](RuntimeEvent) {});
        ASSERT_TRUE(built.has_value()) << built.error().text;
        services = *built;
    }
    void TearDown() override {
        if (services.station) services.station->shutdown();
    }
    support::TempDir dir;
    support::ScopedEnv ingress{"MORVENKAST_INGRESS_PORT", "0"};
    ProductionServices services;
};

TEST_F(OpenStation, AnEmptyDatabaseHasNoStationAndZeroCounters) {
    // An empty database is not a failure: both loads succeed and report an unregistered station
    // and zero counters.
    auto info = load_station_info(services);
    ASSERT_TRUE(info.has_value()) << info.error().text;
    EXPECT_FALSE(info->registered);
    auto counters = load_counters(services, std::nullopt);
    ASSERT_TRUE(counters.has_value()) << counters.error().text;
    EXPECT_EQ(counters->counters.lastPackNumber, "0");
    EXPECT_EQ(counters->counters.totalUnits, 0);
}

TEST_F(OpenStation, DataFilesReportWhatExists) {
    // Removing the file makes the third entry absent whether or not start-up created it. The call
    // does not fail when there is nothing to remove.
    std::filesystem::remove(dir / "printer-config.json");
    auto status = data_files_status(services);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE((*status)[0].exists);
    EXPECT_GT((*status)[0].size, 0u);
    EXPECT_GT((*status)[0].modified_ns, 0u);
    // A missing file is reported as a default-constructed status and does not turn the whole call
    // into an error.
    EXPECT_EQ((*status)[2], DataFileStatus{});
}

TEST(Services, WithoutStoresEveryReadSaysWhatIsMissing) {
    ProductionServices none;
    // The messages name different stores: station information needs the persisted state, the
    // counters the operational one.
    EXPECT_EQ(load_station_info(none).error().text, "production persisted state is not configured");
    EXPECT_EQ(load_counters(none, 1).error().text,
              "production operational state is not configured");
}

}  // namespace
}  // namespace native_ui
