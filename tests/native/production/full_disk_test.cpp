// A pack pressed while the station's disk is full, on the real back end with its database on a
// small file system of its own and a loopback printer: nothing is recorded or printed, and the
// attention card says that the pack was not recorded, and why, rather than that its label was
// not printed.
#include "native/native_print/pack/pack_road.h"
#include "native/native_ui/products.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/support/small_disk.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(FullDisk, APackTheDiskHasNoRoomForIsToldNotRecorded) {
    support::TempDir scratch;
    support::SmallDisk disk(scratch.path(), 16 * 1024 * 1024);
    if (!disk.made()) GTEST_SKIP() << disk.why_not();
    support::LoopbackPrinter printer;
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
    auto attached = native_test::attach_backend(runtime, disk.path() / "data");
    ASSERT_TRUE(attached) << attached.error().text;
    auto seeded = native_test::seed_demo_station(runtime, printer.port());
    ASSERT_TRUE(seeded) << seeded.error().text;
    root.set_operator_bypass_active(true);
    root.set_printer_ready(true);
    root.set_batch_number(QStringLiteral("B-1"));
    root.set_marking_date(QStringLiteral("15.01.2026"));
    auto product = native_print::find_product(*runtime.services->station->database(), 1);
    ASSERT_TRUE(product && *product);
    runtime.selected_product_id = 1;
    runtime.selected_product_record = native_ui::parse_product(**product).value();
    const auto packs = [&] {
        auto lock = runtime.services->station->database()->lock();
        auto found =
            lock ? operational::query_json_rows(**lock, "SELECT count(*) AS n FROM pack", {})
                 : common::Result<std::vector<json::Json>>(common::fail("locked"));
        return found && !found->empty() ? (*found)[0]["n"].get<std::int64_t>() : -1;
    };
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        native_test::reading(runtime, 0.0);
        for (int i = 0; i < 3; ++i) native_test::reading(runtime, 0.61);
        disk.leave_free(0);
        root.set_alert_visible(false);
        root.print_pack();
        ASSERT_TRUE(native_test::tick_until(runtime, [&] { return root.alert_visible(); }));
        const QString headline = root.alert_text().section(u'\n', 0, 0);
        EXPECT_EQ(headline, root.table_text(u"print_not_recorded_pack_text"))
            << root.alert_text().toStdString();
        EXPECT_TRUE(root.alert_text().contains(root.table_text(u"print_reason_disk_full_text")))
            << root.alert_text().toStdString();
        disk.free_all();
        EXPECT_EQ(packs(), 0);
        // No label data: the station's status questions, on connections of their own, are none,
        // and a connection the printer has taken but not yet read from holds nothing yet.
        EXPECT_EQ(printer.print_data(), "");
    }
    native_test::detach_backend(runtime);
}

}  // namespace
}  // namespace native_runtime
