// Warnings of the station's parts that the operator has nothing to answer (a malformed body on
// the ingress port, the scale's connection dropping and coming back, a file that cannot be
// written, the network): the real station window over the runtime on a real back end, a real
// database and a loopback printer. Each is a notice in the window's language with its line
// beneath, no dialog, and the items put on after it are labelled by themselves; while the scale
// is gone the automatic print's line says so.
#include "native/native_ui/event_sink.h"
#include "tests/native/production/station_window_fixture.h"

#include <string>

namespace native_runtime {
namespace {

class WarningNotice : public native_test::StationWindowFixture {
  protected:
    void SetUp() override {
        StationWindowFixture::SetUp();
        root.set_language(QStringLiteral("en"));
        open_window();
    }

    // An item put on the emptied scale is recorded and labelled by itself.
    void item_is_labelled(double kg) {
        empty_scale();
        const auto packs = count("pack");
        const auto printed = printer.job_connections().size();
        for (int i = 0; i < 3; ++i) reading(kg);
        ASSERT_TRUE(tick_until([&] {
            settle();
            return count("pack") == packs + 1 && !runtime.auto_print.in_flight;
        })) << "alert: "
            << root.alert_text().toStdString();
        EXPECT_TRUE(tick_until([&] { return printer.job_connections().size() == printed + 1; }));
    }
    void log(const char* target, const char* level, const std::string& message) {
        runtime.services->station->events()->log(target, level, message);
        settle();
        settle();
    }
    void emit(const char* name, const nlohmann::json& payload) {
        native_ui::emit_event(*runtime.services->station->events(), name, payload);
        settle();
        settle();
    }
};

TEST_F(WarningNotice, AWarningOfTheNetworkTheScaleOrAFileHoldsNoItemBack) {
    struct Case {
        const char* target;
        const char* level;
        std::string message;
        const char* text;
    };
    const Case cases[] = {
        {"ingress", "WARN", "sync body decode failed: expected value at line 1 column 1",
         "The server sent invalid synchronisation data: the station's data is unchanged"},
        {"ingress", "WARN", "print job decode failed: unexpected end of input",
         "The server sent an invalid print job: it was not accepted"},
        {"ingress", "WARN", "sync ingress response failed: connection timed out after 30 s",
         "Receiving data from the server failed: the station works on"},
        {"scale", "WARN", "scale transport: connection reset by peer (os error 104)",
         "The connection to the scale dropped: the station is connecting again"},
        {"pan", "WARN", "failed to write /data/pan: No space left on device (os error 28)",
         "A data file of the station was not written: the station works on"},
        {"persisted", "WARN", "failed to write settings: Read-only file system",
         "A data file of the station was not written: the station works on"},
        {"telemetry", "ERROR", "production telemetry: server answered 500",
         "Communication with the server failed: the station works on"},
    };
    double kg = 0.61;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + ": " + c.message);
        log(c.target, c.level, c.message);
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        EXPECT_FALSE(root.dialog_open());
        EXPECT_TRUE(root.toast_visible());
        EXPECT_TRUE(root.toast_warning());
        EXPECT_EQ(root.toast_text().toStdString(), c.text);
        EXPECT_EQ(root.toast_detail_text().toStdString(), std::string(c.target) + ": " + c.message);
        item_is_labelled(kg);
        kg += 0.01;
    }
    // Beneath a dialog the operator is answering the notice waits for it to close, and then
    // stands as the warning it is.
    root.set_product_picker_visible(true);
    settle();
    ASSERT_TRUE(root.dialog_open());
    log("ingress", "WARN", "print job rejected: unknown product 99");
    EXPECT_FALSE(root.toast_visible());
    root.set_product_picker_visible(false);
    settle();
    EXPECT_TRUE(root.toast_visible());
    EXPECT_TRUE(root.toast_warning());
    EXPECT_EQ(root.toast_text().toStdString(),
              "The server sent an invalid print job: it was not accepted");
    EXPECT_EQ(root.toast_detail_text().toStdString(),
              "ingress: print job rejected: unknown product 99");
    item_is_labelled(kg);

    // A printer's warning is a label that did not print: still the attention dialog.
    log("printer", "WARN", "durable print recovery failed: job=1 error=refused");
    EXPECT_TRUE(root.alert_visible());
}

// The scale's connection drops and comes back within a second: the line says the automatic
// print has no scale until it is back, the notice is the station's, and the next item is
// labelled by itself.
TEST_F(WarningNotice, TheScaleDroppingAndComingBackTellsTheLineAndHoldsNothing) {
    item_is_labelled(0.52);
    emit("scale-status", "reconnecting");
    emit("scale-error", "TCP scale 127.0.0.1:4001: Connection refused (os error 111)");
    EXPECT_EQ(root.auto_print_status().toStdString(), "AUTO PRINT: NO SCALE CONNECTION");
    EXPECT_TRUE(root.auto_print_warns(root.auto_print_status()));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.toast_text().toStdString(),
              "The connection to the scale dropped: the station is connecting again");
    EXPECT_EQ(root.toast_detail_text().toStdString(),
              "TCP scale 127.0.0.1:4001: Connection refused (os error 111)");
    emit("scale-status", "connected");
    EXPECT_NE(root.auto_print_status().toStdString(), "AUTO PRINT: NO SCALE CONNECTION");
    item_is_labelled(0.53);
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
}

}  // namespace
}  // namespace native_runtime
