/*
 * Puts alerts and toasts on the root state and formats the UTC time of day.
 */
#include "native/native_runtime/ui_feedback.h"

#include <QDateTime>

#include <fmt/format.h>

#include <algorithm>

namespace native_runtime {

void show_alert(weighing::RootState& root, const QString& text) {
    root.set_alert_text(text);
    root.set_alert_visible(true);
}

void show_toast(weighing::RootState& root, const QString& text) {
    weighing::show_brief_toast(root, text);
}

QString utc_time_of_day() {
    // A clock before 1970 counts as 0 and gives "00:00:00"; 90061 leaves 3661, so "01:01:01".
    const qint64 seconds = std::max<qint64>(QDateTime::currentSecsSinceEpoch(), 0) % 86400;
    return QString::fromStdString(
        fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60));
}

}  // namespace native_runtime
