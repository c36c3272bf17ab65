/*
 * Pins the JSON that the reply converters build from operational and transfer results, with no
 * station or database running: each test fills a result by hand, converts it and checks the
 * outcome. Most checks compare the dumped text, so key order, number form and null against an
 * absent key all count. Two kinds of output appear: replies with a fixed, non-alphabetical key
 * order, dumped straight from the converter's return value, and replies held as json::Json, whose
 * keys come out sorted. Counters and render data are compared as values, so key order is not
 * checked there.
 */
#include "webview/commands/operational_replies.h"
#include "webview/commands/transfer_replies.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using operational::TableRow;

// An empty barcode_value stays in the reply as "" rather than being dropped or turned to null, and
// the number "0013" keeps its leading zeros because it travels as text.
TEST(OperationalReplies, RecordPackKeepsItsKeyOrder) {
    // The stored pack number is the station's, which the page's label and line use.
    operational::RecordPackResult r{.pack_id = 5,
                                    .number = "0013",
                                    .box_id = 2,
                                    .box_number = "B-1",
                                    .new_box_created = false,
                                    .barcode_value = ""};
    // Dumped directly from the returned value: held in a json::Json first, as the tables below do,
    // the keys would be sorted and "success" would no longer lead.
    EXPECT_EQ(commands::record_pack_json(r).dump(),
              R"({"success":true,"packId":5,"packNumber":"0013","boxId":2,"boxNumber":"B-1",)"
              R"("newBoxCreated":false,"barcodeValue":""})");
}

// A missing result is an answer, not an error: closing with nullopt gives only "success":false,
// with no closedBox or palletId key beside it.
TEST(OperationalReplies, SuccessForms) {
    struct Case {
        // Keys in this type dump alphabetically, so expected strings must be written sorted,
        // nested objects included: closedBox before success, weightBrutto before weightNetto,
        // whatever order the struct fields have.
        json::Json got;
        const char* expected;
    };
    // Deleting replies name the parent left behind: a deleted pack reports its box (10), a deleted
    // box its pallet (1). Progress quantities are floating point, so 4 of 10 dumps as 4.0 and
    // 10.0.
    const Case cases[] = {
        {commands::close_box_json(operational::ClosedBox{.id = 4,
                                                         .number = "0004",
                                                         .packs = 3,
                                                         .limit = 3,
                                                         .weight_netto = 1.5,
                                                         .weight_brutto = 1.75}),
         R"({"closedBox":{"boxId":4,"boxNumber":"0004","limit":3,"packs":3,"weightBrutto":1.75,)"
         R"("weightNetto":1.5},"success":true})"},
        {commands::close_box_json(std::nullopt), R"({"success":false})"},
        {commands::deleted_pack_json({10}), R"({"boxId":10,"success":true})"},
        {commands::deleted_box_json({1}), R"({"palletId":1,"success":true})"},
        {commands::close_pallet_json(std::nullopt), R"({"success":false})"},
        {commands::close_pallet_json(1), R"({"palletId":1,"success":true})"},
        {commands::completed_print_job_json({1}), R"({"discardedEmptyBoxes":1,"success":true})"},
        {commands::print_job_deleted_json(), R"({"success":true})"},
        {commands::print_job_progress_json({"in_progress", 4, 10}),
         R"({"printed_qty":4.0,"quantity":10.0,"status":"in_progress","success":true})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.dump(), c.expected);
}

// No station at all and a station with gaps differ: nullopt yields two null keys and no
// station_name, while an existing station has all three keys, with null for the one it lacks.
TEST(OperationalReplies, StationInfo) {
    using Info = operational::StationInfo;
    struct Case {
        std::optional<Info> info;
        const char* expected;
    };
    // Info is filled as uuid, name, number. The number is text, so "07" is not shortened to 7.
    const Case cases[] = {
        {std::nullopt, R"({"station_number":null,"uuid_client":null})"},
        {Info{"u-1", "Line 1", "07"},
         R"({"station_name":"Line 1","station_number":"07","uuid_client":"u-1"})"},
        {Info{"u-1", std::nullopt, "123"},
         R"({"station_name":null,"station_number":"123","uuid_client":"u-1"})"},
        {Info{"u-1", "L", std::nullopt},
         R"({"station_name":"L","station_number":null,"uuid_client":"u-1"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(commands::station_info_json(c.info).dump(), c.expected);
}

TEST(OperationalReplies, OperatorKeepsItsKeyOrder) {
    // The same direct dump as for a recorded pack, since uuid, full_name, short_code, has_pin is
    // not alphabetical order.
    EXPECT_EQ(commands::operator_json({"u-a", "Alice", "AL", true}).dump(),
              R"({"uuid":"u-a","full_name":"Alice","short_code":"AL","has_pin":true})");
}

TEST(OperationalReplies, CountersWithAndWithoutBox) {
    // Default counters give "0" as text for the last numbers but 0 as a number for the totals, and
    // null for both box fields.
    EXPECT_EQ(commands::counters_json({}),
              json::parse(R"({"lastPackNumber":"0","lastBoxNumber":"0","totalUnits":0,
        "totalBoxes":0,"boxesInPallet":0,"currentBoxId":null,"currentBoxNumber":null,
        "unitsInBox":0,"boxNetWeight":0.0})")
                  .value());
    operational::Counters c;
    // One optional holds both id and number, so currentBoxId and currentBoxNumber are either both
    // set or both null.
    c.current_box = operational::CurrentBox{7, "B-7"};
    c.units_in_box = 2;
    c.box_net_weight = 0.75;
    json::Json got = commands::counters_json(c);
    EXPECT_EQ(got["currentBoxId"], 7);
    EXPECT_EQ(got["currentBoxNumber"], "B-7");
    EXPECT_EQ(got["boxNetWeight"], 0.75);
    c.box_net_weight = std::nan("");
    // Tests the value itself, not its dumped text, so the converter has to replace NaN with null
    // before returning.
    EXPECT_TRUE(commands::counters_json(c)["boxNetWeight"].is_null());
}

TEST(OperationalReplies, PalletContentAndRenderData) {
    EXPECT_TRUE(commands::open_pallet_content_json(std::nullopt).is_null());
    // Only the pallet and one box are filled: the unset open box must appear as null and its packs
    // as an empty array, with both keys still present.
    operational::OpenPalletContent content;
    content.pallet.columns = {{"id", std::int64_t{1}}, {"number", std::string("P1")}};
    content.boxes_in_pallet = {TableRow{{{"id", std::int64_t{3}}}}};
    EXPECT_EQ(commands::open_pallet_content_json(content).dump(),
              R"({"boxesInPallet":[{"id":3}],"openBox":null,"packsInCurrentBox":[],)"
              R"("pallet":{"id":1,"number":"P1"}})");

    EXPECT_TRUE(commands::pallet_render_json(std::nullopt).is_null());
    operational::PalletRenderData data;
    // Grouping no rows still gives printable totals, as text: "0" for the count and "0.000", with
    // three decimals, for the weight.
    data.groups = operational::pallet_render_groups({});
    data.pallet_number = "P1";
    json::Json got = commands::pallet_render_json(data);
    EXPECT_EQ(got["items"], json::Json::array());
    EXPECT_EQ(got["total_count"], "0");
    EXPECT_EQ(got["weight_total"], "0.000");
    EXPECT_EQ(got["operator_name"], "");
    EXPECT_EQ(got["pallet_number"], "P1");
    EXPECT_EQ(got["hasOpenBox"], false);
}

TEST(TransferReplies, FormsOfExportsImportsAndDemoData) {
    // Shared by the data update and identity import cases: both report its 91 rows and message,
    // but only the update passes on its type and printer config.
    processor::ImportSummary summary{"full_sync", "full_sync processed successfully.",
                                     json::Json{{"labelPrinter", nullptr}}, 91};
    struct Case {
        json::Json got;
        const char* expected;
    };
    // The two job import strings use the delimiter R"j( because "job(s)" followed by a quote would
    // end a plain raw string early. Importing 0 jobs still counts as success, and the demo exit
    // message follows the restored flag.
    const Case cases[] = {
        {commands::data_export_json({"/media/usb/REPORT.MKR", 2, 1}),
         R"({"deletedCount":1,"message":"Data exported successfully",)"
         R"("path":"/media/usb/REPORT.MKR","printedCount":2,"success":true})"},
        {commands::usb_export_json("/media/usb/carry.json"),
         R"({"path":"/media/usb/carry.json","success":true})"},
        {commands::usb_import_json(json::Json{{"n", 1}}), R"({"data":{"n":1},"success":true})"},
        {commands::data_update_json(summary),
         R"({"importedRows":91,"message":"full_sync processed successfully.",)"
         R"("printerConfig":{"labelPrinter":null},"success":true,"type":"full_sync"})"},
        {commands::identity_import_json({json::Json{{"station_uuid", "S-1"}}, summary}),
         R"({"identity":{"station_uuid":"S-1"},"importedRows":91,)"
         R"("message":"full_sync processed successfully.","success":true})"},
        {commands::print_job_import_json(2),
         R"j({"count":2,"message":"Imported 2 job(s)","success":true})j"},
        {commands::print_job_import_json(0),
         R"j({"count":0,"message":"Imported 0 job(s)","success":true})j"},
        {commands::demo_seeded_json({8}),
         R"({"importedRows":8,"message":"Демо-данные загружены","success":true})"},
        {commands::demo_exit_json({true}),
         R"({"message":"Реальная идентификация восстановлена","restored":true,"success":true})"},
        {commands::demo_exit_json({false}),
         R"({"message":"Демо-режим завершён","restored":false,"success":true})"},
        {commands::installer_started_json({"2.0.4-20260101T000000Z"}),
         R"({"backupId":"2.0.4-20260101T000000Z",)"
         R"("message":"Установщик запущен. Приложение закроется.","success":true})"},
        {commands::rollback_prepared_json("b-1"),
         R"({"message":"Откат на бэкап \"b-1\" подготовлен. Перезапустите приложение.",)"
         R"("restartRequired":true,"success":true})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.dump(), c.expected);
    // Kept out of the table because storing it in a json::Json would sort the keys, and this reply
    // must start with id, then version.
    EXPECT_EQ(
        commands::backup_json({"b-1", "2.0.4", "2026-01-01T00:00:00Z", "/data/backups/b-1", 42})
            .dump(),
        R"({"id":"b-1","version":"2.0.4","createdAt":"2026-01-01T00:00:00Z",)"
        R"("path":"/data/backups/b-1","sizeBytes":42})");
}

}  // namespace
