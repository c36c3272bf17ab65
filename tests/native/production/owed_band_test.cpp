// What the station owes, on its working screens while it works: the real station window over the
// runtime on a real back end, a real database and a loopback printer. A label that failed while
// the item lay on the pan is named on the weighing and the fixed-weight screens after ПОНЯТНО and
// the lift, with its reason and a way to print it, until it is printed or declined in words; a
// logout with a label owed says so and asks.
#include "native/native_runtime/frame/operator_texts.h"
#include "tests/native/production/station_window_fixture.h"

#include <string>

namespace native_runtime {
namespace {

class OwedBand : public native_test::StationWindowFixture {
  protected:
    void SetUp() override {
        StationWindowFixture::SetUp();
        open_window();
    }

    static QQuickItem* find(QQuickItem* under, const QString& name) {
        if (!under) return nullptr;
        if (under->objectName() == name) return under;
        for (QQuickItem* child : under->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    // The band's text as the window shows it on the page shown; empty while it is not shown.
    QString band_shown() {
        settle();
        QQuickItem* band = find(window_->contentItem(), u"OwedLabelsBand"_qs);
        if (!band || !band->isVisible() || band->height() <= 0) return {};
        QQuickItem* text = find(band, u"OwedBandText"_qs);
        return text ? text->property("text").toString() : QString();
    }
    // An item put on the emptied scale, labelled by itself or failing; the pan emptied after.
    void item(double kg) {
        empty_scale();
        const auto packs = count("pack");
        for (int i = 0; i < 3; ++i) reading(kg);
        ASSERT_TRUE(tick_until([&] {
            settle();
            return count("pack") == packs + 1 && !runtime.auto_print.in_flight &&
                   runtime.print_roads == 0;
        })) << root.alert_text().toStdString();
    }
    QString newest_pack_name() {
        const auto pack = rows("SELECT number FROM pack ORDER BY id DESC LIMIT 1");
        return label_name(root, "pack", pack.at(0)["number"].get<std::string>(),
                          "Сыр Российский 45%");
    }

    // The owed print follows the refused one at once: no fail-fast hold in between.
    support::ScopedEnv hold_{"MORVENKAST_PRINTER_FAIL_FAST_MS", "0"};
};

TEST_F(OwedBand, AFailedLabelIsNamedOnTheWorkingScreensUntilPrintedOrDeclinedAndALogoutAsks) {
    printer.refuse();
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "printed from the band" : "declined from the band");
        item(print ? 0.61 : 0.62);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(root.alert_visible()) << "the label did not fail";
        const QString name = newest_pack_name();
        // ПОНЯТНО, and the item lifted.
        root.set_alert_visible(false);
        empty_scale();
        const QString named = root.table_text(u"owed_band_failed_text", {name});
        ASSERT_TRUE(tick_until([&] { return band_shown() == named; }))
            << band_shown().toStdString();
        root.set_current_page(5);
        EXPECT_EQ(band_shown(), named) << "the fixed-weight screen";
        root.set_current_page(1);
        EXPECT_EQ(band_shown(), QString()) << "the print queue is no working screen";
        root.set_current_page(0);
        EXPECT_EQ(band_shown(), named);

        // Выйти says what is owed and asks; staying keeps everything as it was, working without
        // an operator included.
        const bool without_login = root.operator_bypass_active();
        root.logout_operator();
        settle();
        EXPECT_EQ(root.logout_owed_text(),
                  root.table_text(u"logout_owed_question_text", {u"1"_qs, name}));
        EXPECT_FALSE(runtime.logout.has_value()) << "logged out unasked";
        root.logout_owed_stay();
        settle();
        EXPECT_EQ(root.logout_owed_text(), QString());
        EXPECT_EQ(band_shown(), named);
        EXPECT_EQ(root.operator_bypass_active(), without_login) << "staying asked for a login";

        if (print) printer.accept_again();
        const auto labels = printer.job_connections().size();
        root.owed_band_print();
        settle();
        ASSERT_FALSE(root.owed_label_text().isEmpty()) << root.alert_text().toStdString();
        if (print) {
            root.owed_label_print();
            ASSERT_TRUE(tick_until([&] {
                settle();
                return printer.job_connections().size() == labels + 1;
            }));
        } else {
            EXPECT_TRUE(root.owed_label_text().contains(root.owed_label_stays_pack_text()))
                << root.owed_label_text().toStdString();
            root.owed_label_skip();
        }
        // Printed or declined, the ledger settles it and the band names it no more.
        const std::string settled = print ? "printed" : "declined";
        ASSERT_TRUE(tick_until([&] {
            return band_shown().isEmpty() &&
                   rows(
                       "SELECT COALESCE(settled, 'owed') AS settled FROM due_labels WHERE "
                       "label_key = 'record-pack:' || (SELECT MAX(id) FROM pack)")
                           .at(0)["settled"] == settled;
        }));
        EXPECT_EQ(printer.job_connections().size(), labels + (print ? 1 : 0));
        // Nothing owed: a logout asks nothing of labels.
        root.logout_operator();
        settle();
        EXPECT_EQ(root.logout_owed_text(), QString());
        // Its answer shown (the login, or a refusal for the open box) before the next item,
        // which is weighed without an operator as before.
        ASSERT_TRUE(tick_until([&] {
            settle();
            return !runtime.logout.has_value() &&
                   (root.operator_login_visible() || root.alert_visible());
        }));
        root.set_alert_visible(false);
        root.continue_without_operator();
        settle();
    }
}

}  // namespace
}  // namespace native_runtime
