// The fixed-weight screen in the real station window at the size classes an operator meets, in
// Russian and English: every control stays inside its card and the window, no text is cut, the
// quick-value caption stands over its keys, and the toast leaves the action buttons readable.

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace native_test {
namespace {

QRectF scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A one-pixel allowance for the fractional positions that centring leaves.
bool holds(const QRectF& outer, const QRectF& inner) {
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

// Every visible text below `from`: none may be elided, and a text that is never elided (a
// button's caption) may not reach past the face that holds it.
int check_texts(const QQuickItem* from, const std::string& where) {
    int checked = 0;
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) continue;
        checked += check_texts(child, where);
        if (!child->property("truncated").isValid() || child->property("text").toString().isEmpty())
            continue;
        ++checked;
        const std::string text = child->property("text").toString().toStdString();
        EXPECT_FALSE(child->property("truncated").toBool()) << where << ": " << text;
        if (child->property("elide").toInt() != Qt::ElideNone) continue;
        const double painted = child->property("contentWidth").toDouble();
        const QRectF box = scene_rect(child);
        const double left = box.left() + [&] {
            switch (child->property("horizontalAlignment").toInt()) {
                case Qt::AlignHCenter:
                    return (box.width() - painted) / 2;
                case Qt::AlignRight:
                    return box.width() - painted;
                default:
                    return 0.0;
            }
        }();
        const QRectF holder = scene_rect(from);
        EXPECT_GE(left, holder.left() - 0.5) << where << ": " << text;
        EXPECT_LE(left + painted, holder.right() + 0.5) << where << ": " << text;
    }
    return checked;
}

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};

const char* const kCardControls[] = {"product_selector", "verify_mode_button", "batch_mode_button"};
const char* const kBatchControls[] = {
    "minus_key",      "count_box",     "plus_key",     "keypad_button", "quick_key_1",
    "quick_key_5",    "quick_key_10",  "quick_key_25", "quick_key_50",  "quick_key_100",
    "progress_track", "cancel_button", "start_button"};
const char* const kActionButtons[] = {"keypad_button", "cancel_button", "start_button",
                                      "print_button"};

TEST(FixedWeightFit, EveryControlStaysInItsCardAndNoTextIsCut) {
    for (const Size size : kSizes) {
        for (const char* language : {"ru", "en"}) {
            for (const char* mode : {"verify", "batch"}) {
                for (const bool good : {true, false}) {
                    std::ostringstream where;
                    where << size.width << "x" << size.height << " " << language << " " << mode
                          << (good ? " ready" : " offline");
                    SCOPED_TRACE(where.str());
                    StationWindow station(size.width, size.height);
                    auto& root = station.root();
                    root.set_language(QString::fromUtf8(language));
                    root.set_fixed_mode(QString::fromUtf8(mode));
                    root.set_scale_connected(good);
                    root.set_printer_ready(good);
                    root.set_auto_print_enabled(good);
                    root.set_current_page(5);
                    station.settle();

                    const QQuickItem* card = station.item(u"work_card"_qs);
                    ASSERT_NE(card, nullptr);
                    const QRectF window(0, 0, size.width, size.height);
                    EXPECT_TRUE(holds(window, scene_rect(card)));
                    // Each control inside the card that draws around it: the mode panel's
                    // own card for its controls, the work card for the panel and the rest.
                    const bool batch = std::string(mode) == "batch";
                    const QQuickItem* panel =
                        station.item(batch ? u"batch_card"_qs : u"verify_card"_qs);
                    ASSERT_NE(panel, nullptr);
                    std::vector<std::pair<const QQuickItem*, const char*>> inside;
                    for (const char* name : kCardControls) inside.emplace_back(card, name);
                    inside.emplace_back(card, batch ? "batch_card" : "verify_card");
                    if (batch)
                        for (const char* name : kBatchControls) inside.emplace_back(panel, name);
                    else
                        inside.emplace_back(panel, "print_button");
                    for (const auto& [holder, name] : inside) {
                        const QQuickItem* item = station.item(QString::fromUtf8(name));
                        ASSERT_NE(item, nullptr) << name;
                        EXPECT_TRUE(holds(scene_rect(holder), scene_rect(item)))
                            << name << " ends at " << scene_rect(item).bottom() << ", its card at "
                            << scene_rect(holder).bottom();
                    }
                    for (const char* name : {"refresh_button", "scale_status_tile",
                                             "printer_status_tile", "auto_print_tile"}) {
                        const QQuickItem* item = station.item(QString::fromUtf8(name));
                        ASSERT_NE(item, nullptr) << name;
                        EXPECT_TRUE(holds(window, scene_rect(item))) << name;
                    }
                    const QQuickItem* page = station.item(u"header_block"_qs)->parentItem();
                    EXPECT_GT(check_texts(page, where.str()), 15);
                }
            }
        }
    }
}

// The panel's words on a load that has its pack (to be taken off, perhaps another item, more
// laid on), with a long pack number, are read whole inside the panel's line at every size and in
// every language: the line clips what runs past it.
TEST(FixedWeightFit, ThePanelsWordsOnThePackFitItsLine) {
    for (const Size size : kSizes) {
        StationWindow station(size.width, size.height);
        auto& root = station.root();
        root.set_current_page(5);
        root.set_fixed_product_id(3);
        root.set_fixed_mode(u"verify"_qs);
        root.set_pan_pack_number(u"00012345"_qs);
        for (const char* language : {"ru", "en", "de", "uk"}) {
            root.set_language(QString::fromUtf8(language));
            for (const char16_t* name :
                 {u"fixed_pack_on_pan_text", u"fixed_pack_unsure_text", u"fixed_pack_more_text"}) {
                root.show_text("pan_pack_text", name,
                               {u"00012345"_qs, root.fixed_print_label_text()});
                station.settle();
                SCOPED_TRACE(testing::Message()
                             << size.width << "x" << size.height << " " << language << " "
                             << root.pan_pack_text().toStdString());
                const QQuickItem* line = station.item(u"message_text"_qs);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->property("text").toString(), root.pan_pack_text());
                EXPECT_FALSE(line->property("truncated").toBool());
                EXPECT_LE(line->property("contentHeight").toDouble(), line->height() + 0.5)
                    << line->property("lineCount").toInt() << " lines";
                EXPECT_LE(line->property("contentWidth").toDouble(), line->width() + 0.5);
            }
        }
    }
}

TEST(FixedWeightFit, QuickValueCaptionStandsOverItsKeys) {
    for (const Size size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        StationWindow station(size.width, size.height);
        station.root().set_fixed_mode(u"batch"_qs);
        station.root().set_current_page(5);
        station.settle();
        const QQuickItem* caption = station.item(u"BatchQuickPick"_qs);
        if (size.height < 720) {
            EXPECT_EQ(caption, nullptr) << "a short window has no room for the caption";
            continue;
        }
        ASSERT_NE(caption, nullptr);
        const double text_bottom =
            caption->mapToScene(QPointF(0, 0)).y() + caption->property("contentHeight").toDouble();
        const double gap = scene_rect(station.item(u"quick_row"_qs)).top() - text_bottom;
        EXPECT_GE(gap, 0);
        EXPECT_LE(gap, 12) << "the caption drifts away from the keys it names";
    }
}

// From 720 px up the card ends above the toast's band. A shorter window has no such room: there
// the toast stands over the page's header instead.
TEST(FixedWeightFit, TheToastLeavesTheActionButtonsUncovered) {
    for (const Size size : kSizes) {
        for (const char* mode : {"verify", "batch"}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << mode);
            StationWindow station(size.width, size.height);
            auto& root = station.root();
            root.set_fixed_mode(QString::fromUtf8(mode));
            root.set_current_page(5);
            root.set_toast_text(u"Последняя упаковка удалена"_qs);
            root.set_toast_visible(true);
            station.settle();
            const QQuickItem* toast = station.item(u"ToastBanner"_qs);
            ASSERT_NE(toast, nullptr);
            int seen = 0;
            for (const char* name : kActionButtons) {
                const QQuickItem* button = station.item(QString::fromUtf8(name));
                if (!button) continue;
                ++seen;
                EXPECT_FALSE(scene_rect(toast).intersects(scene_rect(button))) << name;
            }
            EXPECT_GE(seen, 1);
        }
    }
}

}  // namespace
}  // namespace native_test
