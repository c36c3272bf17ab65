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

namespace {

// The sentence of a warning of the station's own parts, by the part that logged it (and for
// the ingress, by what it was sent); the line itself is only the detail beneath.
const char16_t* notice_name(const native_ui::LogRecord& record) {
    const std::string_view target = record.target;
    const std::string_view message = record.message;
    if (target == "ingress") {
        if (message.starts_with("sync body") || message.starts_with("sync import"))
            return u"notice_ingress_sync_text";
        if (message.starts_with("print job ")) return u"notice_ingress_print_job_text";
        return u"notice_ingress_text";
    }
    // A settings file that cannot be used leaves no scale to connect to again.
    if (target == "scale")
        return message.find(" cannot be used, the station has no scale") != std::string_view::npos
                   ? u"notice_scale_file_text"
                   : u"notice_scale_text";
    if (target == "pan" || target == "persisted") return u"notice_file_text";
    if (target == "network" || target == "telemetry" || target == "sync")
        return u"notice_network_text";
    if (target == "runtime" && message.starts_with("product skipped: "))
        return u"notice_product_skipped_text";
    return u"notice_other_text";
}

}  // namespace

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
    // Nothing here is the operator's to answer: a notice that holds no load back, since
    // nothing is recorded beneath the attention dialog.
    // The scale's own warnings end when it is back (status_events.cpp withdraws them).
    const QString name = QString::fromUtf16(notice_name(record));
    show_notice(
        root, name,
        AttentionText{root.table_text(name), screen_text(record.target + ": " + record.message)},
        record.target == "scale");
    return false;
}

}  // namespace native_runtime
