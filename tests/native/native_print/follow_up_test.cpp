// What the operator does after a print: repeat the last label, take back the last pack.
#include "core/operational/counters.h"
#include "native/native_print/pack/delete_last_pack.h"
#include "native/native_print/pack/reprint.h"
#include "native/native_print/settings_test.h"
#include "tests/native/native_print/print_fixture.h"

#include <filesystem>

namespace native_print::test {
namespace {

using namespace std::chrono_literals;

class FollowUp : public PrintFixture {};

TEST_F(FollowUp, ReprintSendsTheStoredLabelAgainAsANewJobEachTime) {
    auto fresh = reprint_last(services_);
    ASSERT_FALSE(fresh);
    EXPECT_EQ(fresh.error().text, "нет сохранённой этикетки для повтора");

    auto printed = print_pack(services_, request(0.5));
    ASSERT_TRUE(printed) << printed.error().text;
    // A restart, and the pack role now points at another printer of the same language: the
    // repeat goes there, the stored label's bytes as they are.
    services_.print = restarted_print_state();
    // Deliberate presses, each past the window that keeps a double tap to one copy.
    services_.print->repeats = std::make_shared<printer::RepeatWindow>(0ms);
    support::LoopbackPrinter other;
    set_printer("packPrinter", {{"id", "other"},
                                {"active", true},
                                {"name", "Other"},
                                {"connection", "tcp"},
                                {"protocol", "zpl"},
                                {"ip", "127.0.0.1"},
                                {"port", other.port()}});
    for (int i = 0; i < 2; ++i) {
        auto again = reprint_last(services_);
        ASSERT_TRUE(again) << again.error().text;
        EXPECT_EQ(again->kind, "repeat");
        EXPECT_EQ(again->number, printed->number);
        EXPECT_EQ(again->packId, printed->packId);
    }
    const auto first = received_labels(printer_, 1);
    const auto labels = received_labels(other, 2);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], first[0]);
    EXPECT_EQ(labels[1], first[0]);
    const auto keys = rows("SELECT idempotency_key FROM printer_delivery_jobs ORDER BY id");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[1]["idempotency_key"].get<std::string>().starts_with("native-repeat:"));
    EXPECT_NE(keys[1], keys[2]);
}

TEST_F(FollowUp, DeleteLastPackTakesItOffTheBoxAndForgetsItsLabel) {
    auto first = print_pack(services_, request(0.4));
    ASSERT_TRUE(first);
    auto second = print_pack(services_, request(0.6));
    ASSERT_TRUE(second);

    auto deleted = delete_last_pack(services_, 1);
    ASSERT_TRUE(deleted) << deleted.error().text;
    EXPECT_EQ(*deleted, second->packId);
    auto counters = operational::get_latest_counters(*services_.station->database(), 1);
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->units_in_box, 1);
    EXPECT_NEAR(counters->box_net_weight, 0.385, 0.001);  // 0.4 kg less the demo's 15 g tray
    EXPECT_FALSE(services_.print->last_print());
    // Nor after a restart, and no older label takes its place.
    EXPECT_FALSE(restarted_print_state()->last_print());
    EXPECT_EQ(rows("SELECT status FROM pack WHERE id = " + std::to_string(*deleted))[0]["status"],
              "Deleted");

    ASSERT_TRUE(delete_last_pack(services_, 1));
    auto empty = delete_last_pack(services_, 1);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text, "в текущем коробе нет упаковок для удаления");
    auto bad = delete_last_pack(services_, 0);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text, "nomenclatureId must be a positive integer");
}

TEST_F(FollowUp, DeletingAPackLeavesAStoredBoxLabelInPlace) {
    exec("UPDATE nomenclature SET close_box_counter = 1, templates_box_label = 1");
    set_printer("boxPrinter", loopback_config("box"));
    ASSERT_TRUE(print_pack(services_, request(0.5)));
    ASSERT_TRUE(print_pack(services_, request(0.5)));
    ASSERT_EQ(services_.print->last_print()->kind, "box");
    // Both boxes closed: nothing left to take back, and the box label stays repeatable.
    EXPECT_FALSE(delete_last_pack(services_, 1));
    EXPECT_TRUE(services_.print->last_print());
}

}  // namespace
}  // namespace native_print::test

namespace native_print::test {
namespace {

TEST_F(FollowUp, SettingsTestPrintReachesThePrinterAndRecordsNothing) {
    const json::Json config = loopback_config("t");
    for (int i = 0; i < 2; ++i) {
        auto receipt = print_settings_test(*services_.print, *services_.station->generator(),
                                           *services_.station->printers(),
                                           services_.station->events(), config, "packPrinter");
        ASSERT_TRUE(receipt) << receipt.error().text;
    }
    const auto labels = received_labels(printer_, 2);
    ASSERT_EQ(labels.size(), 2u);  // a fresh key each time: never taken for a duplicate
    EXPECT_NE(labels[0].find("MK-2026-000001"), std::string::npos);
    EXPECT_TRUE(rows("SELECT id FROM pack").empty());
    EXPECT_FALSE(services_.print->last_print());
    const auto doc = settings_test_document({{"widthMm", "-3"}}, "palletPrinter");
    EXPECT_EQ(doc["widthMm"], 210.0);
    EXPECT_EQ(doc["canvas"]["labelType"], "pallet");
}

}  // namespace
}  // namespace native_print::test
