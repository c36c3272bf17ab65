#include "native/native_runtime/frame/ui_feedback.h"

#include "native/native_runtime/frame/operator_texts.h"

#include <QDateTime>

#include <fmt/format.h>

#include <algorithm>

namespace native_runtime {

void show_alert(weighing::RootState& root, const QString& text) {
    show_alert(root, AttentionText{text, {}});
}

void show_alert(weighing::RootState& root, const AttentionText& text) {
    // The text first: a new text clears the old detail, then its own detail follows.
    root.set_alert_text(text.text);
    root.set_alert_detail_text(text.detail);
    root.set_alert_visible(true);
}

void show_toast(weighing::RootState& root, const QString& text) {
    weighing::show_brief_toast(root, text);
}

void show_notice(weighing::RootState& root, const QString& key, const AttentionText& text,
                 bool lasting) {
    root.post_notice(key, text.text, text.detail, lasting);
}

QString local_time_of_day() {
    return time_of_day(QDateTime::currentDateTime());
}

}  // namespace native_runtime
