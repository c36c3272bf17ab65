/*
 * Joins the root's translated texts into one message, a line each: the headline, the database
 * file, the cause and the advice.
 */
#include "native/native_runtime/frame/start_failure.h"

namespace native_runtime {

QString start_failure_text(const weighing::RootState& root, const std::filesystem::path& database,
                           const std::string& cause, bool restore_point) {
    QString text = restore_point ? root.start_failed_restorable_text() : root.start_failed_text();
    text += u'\n' +
            root.table_text(u"start_failed_file_text", {QString::fromStdString(database.string())});
    // An empty cause drops its whole line, so the message then has three lines instead of four.
    if (!cause.empty())
        text +=
            u'\n' + root.table_text(u"start_failed_cause_text", {QString::fromStdString(cause)});
    text += u'\n' + (restore_point ? root.start_failed_restore_advice_text()
                                   : root.start_failed_no_restore_advice_text());
    return text;
}

}  // namespace native_runtime
