#include "core/printer/model/print_action.h"
#include "core/printer/model/receipt.h"

#include <gtest/gtest.h>

namespace {

using namespace printer;

Bytes bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(Records, FingerprintsAreStableAndSeparateKindsAndPageFields) {
    // Stored with durable jobs: these values must never change between versions.
    EXPECT_EQ(job_fingerprint(RawAction{}), 0x89f6c11960ff5191ull);
    EXPECT_EQ(job_fingerprint(RawAction{bytes("a")}),
              (0x89f6c11960ff5191ull ^ 'a') * 1099511628211ull);
    EXPECT_EQ(job_fingerprint(RawAction{bytes("^XA^XZ")}),
              job_fingerprint(RawAction{bytes("^XA^XZ")}));
    EXPECT_NE(job_fingerprint(RawAction{bytes("^XA^XZ")}),
              job_fingerprint(RawAction{bytes("^XA^XZ ")}));
    EXPECT_NE(job_fingerprint(DriverBitmapAction{8, 1, {0xFF}}),
              job_fingerprint(DriverBitmapAction{1, 8, {0xFF}}));

    DriverPageAction page{{8, 1, 210, 297, {}, "fit-printable", "Sheet A"}, {0x80}};
    DriverPageAction renamed = page;
    renamed.page.document_name = "Sheet B";
    EXPECT_NE(job_fingerprint(page), job_fingerprint(renamed));
}

TEST(Records, ReceiptWritesFixedKeysAndReadsBackStoredForms) {
    PrintReceipt r;
    r.printer_id = "p1";
    r.physical_key = "tcp:10.0.0.5:9100";
    r.bytes = 42;
    r.attempts = 1;
    r.delivery_state = "transport-accepted";
    r.confirmation_mode = "transport-write";
    r.durable_job_id = "0b4e9d44-8c43-4d7c-9b70-2a3f3f0f6a10";
    r.durable_state = "accepted";
    EXPECT_EQ(
        r.serialize(),
        R"({"printerId":"p1","physicalKey":"tcp:10.0.0.5:9100","bytes":42,"queueMs":0,)"
        R"("sendMs":0,"attempts":1,"reusedConnection":false,"deliveryState":"transport-accepted",)"
        R"("confirmationMode":"transport-write","idempotencyKey":null,"deduplicated":false,)"
        R"("durableJobId":"0b4e9d44-8c43-4d7c-9b70-2a3f3f0f6a10","durableState":"accepted"})");
    auto back = PrintReceipt::deserialize("  " + r.serialize() + "\n");
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, r);

    auto without_state = json::parse(r.serialize());
    without_state->erase("durableState");
    (*without_state)["unknownKey"] = 1;
    auto read = PrintReceipt::deserialize(without_state->dump());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->durable_state);

    auto without_bytes = json::parse(r.serialize());
    without_bytes->erase("bytes");
    EXPECT_EQ(PrintReceipt::deserialize(without_bytes->dump()).error().text,
              "missing field `bytes`");
    EXPECT_FALSE(PrintReceipt::deserialize(R"({"printerId":"a","printerId":"b"})"));

    auto as_array = PrintReceipt::deserialize(
        R"(["p1","k",1,2,3,2,true,"transport-accepted","transport-write",null,false,null,null,null])");
    ASSERT_TRUE(as_array) << as_array.error().text;
    EXPECT_EQ(as_array->attempts, 2);
}

TEST(Records, StatusReportKeepsOptionalPreviewAndRequiresTheRest) {
    PrinterStatusReport rep;
    rep.printer_id = "p1";
    rep.printer_name = "p1";
    rep.physical_key = "tcp:h:9100";
    rep.protocol = "zpl";
    rep.connection = "tcp";
    rep.status = "ready";
    rep.details = {"ok"};
    rep.queried_at_ms = 5;
    PrintReceipt r;
    r.delivery_state = "status-queried";
    r.confirmation_mode = "protocol-status";
    r.status_report = rep;
    auto back = PrintReceipt::deserialize(r.serialize());
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(back->status_report, rep);

    auto j = *json::parse(rep.serialize());
    j.erase("responsePreview");
    j.erase("rawResponseHex");
    auto read = PrinterStatusReport::from_json(j);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->response_preview);
    EXPECT_FALSE(read->raw_response_hex);
    j.erase("queriedAtMs");
    EXPECT_EQ(PrinterStatusReport::from_json(j).error().text, "missing field `queriedAtMs`");
}

TEST(Records, MarginsAndPageMetadataReadTheirStoredForms) {
    auto m = margins_from_json(*json::parse(R"({"top":1,"left":2.5})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (PageMarginsMm{1, 0, 0, 2.5}));
    m = margins_from_json(*json::parse("[1,2,3]"));
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (PageMarginsMm{1, 2, 3, 0}));
    EXPECT_FALSE(margins_from_json(*json::parse("[1,2,3,4,5]")));
    EXPECT_FALSE(margins_from_json(*json::parse(R"({"top":"1"})")));

    PageMetadata page{800, 1200, 210, 297, {10, 10, 10, 10}, "actual-size", "Pallet 7"};
    const auto text = page_metadata_to_json(page).dump();
    EXPECT_EQ(text, R"({"width":800,"height":1200,"pageWidthMm":210.0,"pageHeightMm":297.0,)"
                    R"("marginsMm":{"top":10.0,"right":10.0,"bottom":10.0,"left":10.0},)"
                    R"("fitMode":"actual-size","documentName":"Pallet 7"})");
    auto back = page_metadata_from_json(*json::parse(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, page);
    auto missing = *json::parse(text);
    missing.erase("documentName");
    EXPECT_EQ(page_metadata_from_json(missing).error().text, "missing field `documentName`");
}

}  // namespace
