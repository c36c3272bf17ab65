// Warnings of the station's parts that the operator has nothing to answer (a malformed body on
// the ingress port, the scale's connection dropping and coming back, a file that cannot be
// written, the network): the real station window over the runtime on a real back end, a real
// database and a loopback printer. Each is a notice in the window's language with its line
// beneath, no dialog, and the items put on after it are labelled by themselves; while the scale
// is gone the automatic print's line says so. A notice stands until its cause ends or the
// operator closes it, one never hides another unread, and the day's notices stay readable on the
// diagnostics page.
#include "native/native_ui/event_sink.h"
#include "native/weighing/handler_support.h"
#include "tests/native/production/station_window_fixture.h"

#include <string>
#include <string_view>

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
    // The window's item so named, or null.
    static QQuickItem* find(QQuickItem* under, const QString& name) {
        if (!under) return nullptr;
        if (under->objectName() == name) return under;
        for (QQuickItem* child : under->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    QQuickItem* item(const char* name) {
        settle();
        return find(window_->contentItem(), QString::fromUtf8(name));
    }
    // The band the window draws for the warning that stands, or null while none stands.
    QQuickItem* banner() {
        QQuickItem* band = item("NoticeBand");
        return band && band->isVisible() ? band : nullptr;
    }
    QString banner_text() {
        auto* text = banner() ? item("NoticeText") : nullptr;
        return text ? text->property("text").toString() : QString();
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
        EXPECT_EQ(root.notice_text().toStdString(), c.text);
        EXPECT_EQ(root.notice_detail_text().toStdString(),
                  std::string(c.target) + ": " + c.message);
        item_is_labelled(kg);
        kg += 0.01;
        // The scale's warning ends with the readings that labelled the item.
        if (std::string_view(c.target) == "scale") {
            EXPECT_EQ(root.notice_text(), QString());
            continue;
        }
        // Still there after the labels' own toasts have come and gone: read, then closed.
        ASSERT_TRUE(tick_until([&] {
            settle();
            return !root.toast_visible();
        }));
        EXPECT_EQ(root.notice_text().toStdString(), c.text);
        EXPECT_EQ(banner_text().toStdString(), c.text);
        root.close_notice();
        settle();
    }
    EXPECT_EQ(root.notice_text(), QString());
    // Beneath a dialog the operator is answering the notice stands under the dialog's cover,
    // out of reach, and then stands as the warning it is.
    root.set_product_picker_visible(true);
    settle();
    ASSERT_TRUE(root.dialog_open());
    log("ingress", "WARN", "print job rejected: unknown product 99");
    ASSERT_NE(banner(), nullptr);
    EXPECT_FALSE(banner()->isEnabled());
    root.set_product_picker_visible(false);
    settle();
    ASSERT_NE(banner(), nullptr);
    EXPECT_TRUE(banner()->isEnabled());
    EXPECT_EQ(banner_text().toStdString(),
              "The server sent an invalid print job: it was not accepted");
    EXPECT_EQ(root.notice_detail_text().toStdString(),
              "ingress: print job rejected: unknown product 99");
    root.close_notice();
    settle();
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
    EXPECT_EQ(root.notice_text().toStdString(),
              "The connection to the scale dropped: the station is connecting again");
    EXPECT_EQ(root.notice_detail_text().toStdString(),
              "TCP scale 127.0.0.1:4001: Connection refused (os error 111)");
    emit("scale-status", "connected");
    EXPECT_NE(root.auto_print_status().toStdString(), "AUTO PRINT: NO SCALE CONNECTION");
    // Its cause has ended: the notice is gone, and the day's list keeps it.
    EXPECT_EQ(root.notice_text(), QString());
    ASSERT_FALSE(root.notice_log().isEmpty());
    EXPECT_EQ(root.notice_log().front().toMap()[u"text"_qs].toString().toStdString(),
              "The connection to the scale dropped: the station is connecting again");
    item_is_labelled(0.53);
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
}

// The scale gone for a while, the station trying again and again: one notice for the whole drop
// that stays while it lasts, however many attempts fail; a malformed body meanwhile waits behind
// it and is not lost; once closed the scale's notice does not come back with the next attempt,
// and both stand in the day's list on the diagnostics page.
TEST_F(WarningNotice, ANoticeStaysAndNoneHidesAnotherUnread) {
    const std::string scale =
        "The connection to the scale dropped: the station is connecting again";
    const std::string body =
        "The server sent invalid synchronisation data: the station's data is unchanged";
    const auto logged = root.notice_log().size();
    for (int attempt = 0; attempt < 5; ++attempt) {
        emit("scale-status", "reconnecting");
        emit("scale-error", "TCP scale 127.0.0.1:4001: Connection refused (os error 111)");
        emit("scale-status", "connecting");
        EXPECT_EQ(root.notice_text().toStdString(), scale) << attempt;
        if (attempt == 1) log("ingress", "WARN", "sync body decode failed: expected value");
    }
    // A toast that comes and goes (a label's) takes nothing away.
    weighing::show_brief_toast(root, u"Label sent"_qs);
    settle();
    ASSERT_NE(item("ToastText"), nullptr);
    EXPECT_EQ(item("ToastText")->property("text").toString(), u"Label sent"_qs);
    EXPECT_EQ(banner_text().toStdString(), scale);
    ASSERT_TRUE(tick_until([&] {
        settle();
        return !root.toast_visible();
    }));
    EXPECT_EQ(root.notice_text().toStdString(), scale);
    EXPECT_EQ(banner_text().toStdString(), scale);
    EXPECT_EQ(root.notice_waiting(), 1);
    auto* more = item("NoticeDetail");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->property("text").toString().endsWith(u"More notices: 1"_qs))
        << more->property("text").toString().toStdString();
    EXPECT_EQ(root.notice_log().size(), logged + 2);

    // Closed with its button: the malformed body's notice stands next.
    auto* close = item("NoticeClose");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isVisible());
    QTest::mouseClick(
        window_, Qt::LeftButton, {},
        close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    settle();
    EXPECT_EQ(root.notice_text().toStdString(), body);
    EXPECT_EQ(root.notice_waiting(), 0);
    // The scale still tries and fails: its closed notice stays closed until it is back.
    emit("scale-error", "TCP scale 127.0.0.1:4001: Connection refused (os error 111)");
    EXPECT_EQ(root.notice_text().toStdString(), body);
    root.close_notice();
    settle();
    EXPECT_EQ(root.notice_text(), QString());
    EXPECT_EQ(banner(), nullptr);
    emit("scale-status", "connected");
    // Dropped again later: a new notice.
    emit("scale-error", "TCP scale 127.0.0.1:4001: Connection refused (os error 111)");
    EXPECT_EQ(root.notice_text().toStdString(), scale);
    EXPECT_EQ(root.notice_log().size(), logged + 3);

    // The day's list, newest first, on the diagnostics page.
    root.open_settings_tab(2);
    settle();
    auto* first = item("DiagnosticsNoticeText0");
    auto* second = item("DiagnosticsNoticeText1");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->property("text").toString().endsWith(QString::fromStdString(" · " + scale)));
    EXPECT_TRUE(second->property("text").toString().endsWith(QString::fromStdString(" · " + body)));
}

// Three files the station could not write, one after another: one cause, three notices, each
// read with its own file on the band in its turn and each in the day's list with its file; the
// same failure again while it stands is counted on it, not queued or listed twice.
TEST_F(WarningNotice, EveryWarningOfOneCauseIsReadWithItsOwnDetail) {
    const std::string text = "A data file of the station was not written: the station works on";
    const std::string files[] = {"/data/pan", "/data/session.json", "/data/printer-config.json"};
    const auto logged = root.notice_log().size();
    for (const std::string& file : files)
        log("persisted", "WARN", "failed to write " + file + ": No space left on device");
    log("persisted", "WARN", "failed to write /data/pan: No space left on device");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        ASSERT_NE(banner(), nullptr);
        EXPECT_EQ(banner_text().toStdString(), text);
        EXPECT_EQ(root.notice_waiting(), 2 - i);
        auto* detail = item("NoticeDetail");
        ASSERT_NE(detail, nullptr);
        const QString shown = detail->property("text").toString();
        EXPECT_TRUE(
            shown.startsWith(QString::fromStdString("persisted: failed to write " + files[i])))
            << shown.toStdString();
        // The first came twice: its band says so.
        EXPECT_EQ(shown.contains(u"Times so far: 2"_qs), i == 0) << shown.toStdString();
        root.close_notice();
        settle();
    }
    EXPECT_EQ(banner(), nullptr);
    ASSERT_EQ(root.notice_log().size(), logged + 3);
    root.open_settings_tab(2);
    settle();
    for (int i = 0; i < 3; ++i) {
        // Newest first.
        const QVariantMap entry = root.notice_log()[2 - i].toMap();
        EXPECT_EQ(entry[u"text"_qs].toString().toStdString(), text);
        EXPECT_TRUE(entry[u"detail"_qs].toString().contains(QString::fromStdString(files[i])));
        EXPECT_EQ(entry[u"count"_qs].toInt(), i == 0 ? 2 : 1);
    }
}

}  // namespace
}  // namespace native_runtime
