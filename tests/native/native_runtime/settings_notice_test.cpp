// Damaged settings files: the station runs on the defaults and leaves the file as it is, and the
// operator is told which file is damaged and why until they dismiss the notice; the printer
// chip says the printer settings are damaged instead of calling the printer not set up.
#include "native/native_runtime/frame/settings_notice.h"
#include "core/common/event_sink.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(SettingsNotice, NamesTheDamagedFileAndWhatIsWrongAndLeavesItAlone) {
    struct Case {
        const char* file;
        const char* bytes;
        const char* cause;  // a part of the cause; none for a sound file
    };
    const Case cases[] = {
        {"scale-config.json", R"({"type": "tcp", "host": "10.0.0.5", "po)", "failed to parse"},
        {"scale-config.json", "weights by the window", "failed to parse"},
        {"scale-config.json", R"({"type": 5})", "type must be a string"},
        {"scale-config.json", R"({"type": "tcp", "port": "4001"})", "port must be an integer"},
        {"scale-config.json", "[1, 2]", "scale config must be a JSON object"},
        {"scale-config.json", R"({"type": "tcp", "protocolId": "generic", "host": "h", "port": 1})",
         nullptr},
        {"printer-config.json", R"({"packPrinter": {"connection": "tcp", "ip": "10.0)",
         "failed to parse"},
        {"printer-config.json", "<printers/>", "failed to parse"},
        {"printer-config.json", R"({"packPrinter": "tcp"})", "packPrinter must be a JSON object"},
        {"printer-config.json", R"({"packPrinter": {"port": "9100"}})",
         "packPrinter.port must be a number"},
        {"printer-config.json", R"({"autoPrintOnStable": "yes"})",
         "autoPrintOnStable must be a boolean"},
        {"printer-config.json", R"({"language": 7})", "language must be a string"},
        {"printer-config.json", R"({"packPrinter": {"active": true, "connection": "tcp"}})",
         nullptr},
    };
    // The readers' answer is the one the notice tells: they warn nothing themselves.
    const auto read_problem = [](const persisted::PersistedState& files, std::string_view file) {
        return file == persisted::kScaleConfigFile ? persisted::read_scale_config(files).problem
                                                   : persisted::read_printer_config(files).problem;
    };
    weighing::RootState root;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.bytes);
        support::TempDir dir;
        support::write_text(dir / c.file, c.bytes);
        common::RecordingEventSink sink;
        const persisted::PersistedState files(dir.path(), &sink);
        const auto problem = read_problem(files, c.file);
        EXPECT_EQ(support::read_text(dir / c.file), c.bytes);
        EXPECT_TRUE(sink.logs().empty()) << sink.logs().front().message;
        if (!c.cause) {
            EXPECT_FALSE(problem) << problem->cause;
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->file, c.file);
        EXPECT_NE(problem->cause.find(c.cause), std::string::npos) << problem->cause;
        // The file and what to do in the window's language; the reader's words, which name
        // the data folder, on the line beneath. A scale file so damaged leaves no scale, and
        // the notice says so and sends the operator to the scale's settings.
        const bool scale = std::string_view(c.file) == persisted::kScaleConfigFile;
        root.set_scale_configured(!scale);
        for (const char* language : {"ru", "en", "de"}) {
            root.set_language(QString::fromUtf8(language));
            const QString text = settings_notice_text(root, {*problem});
            const QString sentence = text.section(u'\n', 0, 0);
            EXPECT_TRUE(sentence.contains(QString::fromUtf8(c.file))) << text.toStdString();
            EXPECT_EQ(text.section(u'\n', 1), QString::fromStdString(problem->cause))
                << text.toStdString();
            EXPECT_FALSE(sentence.contains(dir.path().string().c_str())) << text.toStdString();
            EXPECT_EQ(sentence,
                      (scale ? root.scale_file_damaged_text() : root.settings_file_damaged_text())
                          .arg(QString::fromUtf8(c.file)));
            if (scale) {
                EXPECT_TRUE(sentence.contains(root.scale_settings_title()));
            }
        }
        root.set_scale_configured(true);
    }
    support::TempDir empty;
    const persisted::PersistedState none(empty.path());
    EXPECT_FALSE(read_problem(none, persisted::kScaleConfigFile));
    EXPECT_FALSE(read_problem(none, persisted::kPrinterConfigFile));
}

// Without a scale (its file damaged) a press is refused in words that say why and where to
// mend it: nothing is recorded and no label goes out.
TEST(SettingsNotice, APressWithoutAScaleIsRefused) {
    support::TempDir dir;
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
    ASSERT_TRUE(native_test::attach_backend(runtime, dir.path()));
    root.set_operator_bypass_active(true);
    runtime.selected_product_id = 1;
    root.set_scale_configured(false);
    for (const char* language : {"ru", "en", "de"}) {
        root.set_language(QString::fromUtf8(language));
        root.set_alert_visible(false);
        root.print_pack();
        EXPECT_TRUE(root.alert_visible()) << language;
        EXPECT_EQ(root.alert_text(), root.scale_unconfigured_refusal_text());
        EXPECT_EQ(runtime.print_roads, 0);
        EXPECT_FALSE(runtime.auto_print.in_flight);
    }
    native_test::detach_backend(runtime);
}

// The printer file damaged under a running station: the reload tells it once in the notice,
// not again in the attention dialog, and the chip says the settings are damaged; mended, the
// chip says what it said before.
TEST(SettingsNotice, APrinterFileDamagedUnderTheStationIsToldOnceAndOnTheChip) {
    support::TempDir dir;
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
    ASSERT_TRUE(native_test::attach_backend(runtime, dir.path()));
    const auto file = dir / "printer-config.json";
    support::write_text(file, R"({"packPrinter": {"connection": )");

    spawn_workstation_load(runtime, false, true, std::nullopt);
    ASSERT_TRUE(native_test::tick_until(
        runtime, [&] { return !runtime.guards.workstation_load.in_flight; }));
    for (int i = 0; i < 5; ++i) runtime.tick();  // the reader's own warning, when it comes late
    EXPECT_TRUE(root.settings_notice_text().contains(u"printer-config.json"))
        << root.settings_notice_text().toStdString();
    EXPECT_TRUE(root.settings_notice_text().contains(u"failed to parse"));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.printer_status_text(), root.printer_config_damaged_text());
    EXPECT_EQ(support::read_text(file), R"({"packPrinter": {"connection": )");

    root.set_settings_notice_text(QString());  // dismissed
    support::write_text(file, R"({"autoPrintOnStable": true})");
    spawn_workstation_load(runtime, false, true, std::nullopt);
    ASSERT_TRUE(native_test::tick_until(
        runtime, [&] { return !runtime.guards.workstation_load.in_flight; }));
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: не настроен"));
    EXPECT_TRUE(root.settings_notice_text().isEmpty());
    native_test::detach_backend(runtime);
}

}  // namespace
}  // namespace native_runtime
