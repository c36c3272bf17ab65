#include "native/native_runtime/frame/log_sink.h"

#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/frame/ui_feedback.h"

namespace native_runtime {

void log_event(common::RuntimeEventSink& sink, std::string_view target, std::string_view level,
               std::string_view message) {
    sink.log(target, level, message);
}

bool first_telling(std::unordered_set<std::string>& told, const native_ui::LogRecord& record) {
    if (!record.message.starts_with("product skipped: ")) return true;
    return told.insert(record.message).second;
}

bool apply_log_record(weighing::RootState& root, const native_ui::LogRecord& record) {
    if (record.level != "WARN" && record.level != "ERROR") return false;
    if (record.target == "printer") {
        // A delivery that failed where no print road tells it (the recovery of stored jobs at
        // start, say): the operator reads that printing failed and why in the window's
        // language; the printer's log line is the detail beneath.
        QString text = root.print_failed_other_text();
        const PrintReason reason = failure_reason(record.message);
        if (reason != PrintReason::other) text += u'\n' + reason_text(root, reason);
        show_alert(root, AttentionText{text, screen_text(record.message)});
        return true;
    }
    show_alert(root, QString::fromStdString(record.target + ": " + record.message));
    return true;
}

}  // namespace native_runtime
