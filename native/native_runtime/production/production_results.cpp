// What the tick does with the answers of the delete button and of the operator login: the
// workstation read after each is applied first, then the answer is told.

#include "core/session/session.h"
#include "native/native_runtime/frame/runtime.h"

#include "native/native_runtime/frame/calendar.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/status_header.h"
// After the back end's headers: Qt's keyword macros would clash with their names.

#include <fmt/format.h>

namespace native_runtime {

namespace {

// Why the operator cannot change yet: the open box and the open pallet, in the window's
// language. The box is closed by КОРОБ on the weighing screen: a box of the fixed-weight
// screen's product (that screen has no box button) says so, and how to reach it.
QString open_work_text(const NativeRuntime& runtime, const json::OrderedJson& answer) {
    const auto& root = runtime.root();
    QStringList parts;
    const auto count = [&](const char* key) {
        const auto it = answer.find(key);
        return it != answer.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
    };
    if (count("openBoxCount") >= 1) {
        const auto number = answer.find("openBoxNumber");
        const std::int64_t product = count("openBoxProduct");
        const bool fixed = product > 0 &&
                           runtime.fixed_tasks.selected_fixed_product_id == product &&
                           runtime.selected_product_id != product;
        parts.push_back(root.table_text(
            fixed ? u"logout_close_fixed_box_text" : u"logout_close_box_weighing_text",
            {number != answer.end() && number->is_string() ? screen_text(number->get<std::string>())
                                                           : QStringLiteral("?")}));
    }
    // The button that closes the pallet is named, and the way out for a pallet whose sheet
    // cannot be made: its refusal offers to close the pallet without one.
    if (count("openPalletCount") >= 1) parts.push_back(root.logout_close_pallet_text());
    if (parts.empty()) return root.logout_close_work_text();
    return parts.join(QStringLiteral("; "));
}

}  // namespace

void apply_last_pack_deleted(NativeRuntime& runtime, LastPackDeleted& message) {
    auto& root = runtime.root();
    root.set_delete_pack_busy(false);
    if (message.snapshot)
        status_header(runtime, std::move(*message.snapshot), false, local_today());
    if (!message.result)
        show_alert(root, root.table_text(u"delete_failed_text", {qs(message.result.error().text)}));
    else
        show_toast(root, root.table_text(u"pack_deleted_text", {QString::number(*message.result)}));
    end_print_road(runtime);
}

void apply_last_pack_found(NativeRuntime& runtime, LastPackFound& message) {
    auto& root = runtime.root();
    root.set_delete_pack_busy(false);
    runtime.delete_question_pack.reset();
    if (!message.pack) {
        show_alert(root, qs("Удаление: " + message.pack.error().text));
    } else if (!*message.pack) {
        show_alert(root, root.delete_no_pack_text());
    } else if (runtime.selected_product_id != message.product) {
        show_toast(root, QStringLiteral("Выбор товара изменился; повторите действие"));
    } else {
        // The question stands before the road ends, so the load that waited for the read
        // waits on beneath the question.
        runtime.delete_question_pack = (*message.pack)->id;
        root.show_text("delete_pack_target", u"delete_pack_target_text",
                       {qs((*message.pack)->number)});
        root.set_delete_pack_dialog_visible(true);
    }
    end_print_road(runtime);
}

void apply_operator_session(NativeRuntime& runtime, OperatorSession& message) {
    auto& root = runtime.root();
    root.set_operator_login_busy(false);
    if (message.action == "logout") {
        runtime.logout.reset();
        root.set_logout_waiting(false);
    }
    if (message.snapshot)
        status_header(runtime, std::move(*message.snapshot), false, local_today());
    // A logout refused or called off leaves the operator at work: what their prints said
    // meanwhile is theirs, told now.
    if (!message.result && message.result.error().text == session::kLogoutCancelled) {
        show_toast(root, root.logout_cancelled_text());
        if (message.action == "logout") tell_kept_print_alerts(runtime, false);
        return;
    }
    if (!message.result) {
        const AttentionText refusal{
            root.table_text(u"operator_session_failed_text", {qs(message.result.error().text)}),
            {}};
        if (message.action == "logout")
            tell_kept_print_alerts(runtime, false, refusal);
        else
            show_alert(root, refusal);
        return;
    }
    const json::OrderedJson& answer = *message.result;
    const auto reason = answer.find("reason");
    const std::string why =
        reason != answer.end() && reason->is_string() ? reason->get<std::string>() : std::string();
    if (answer.value("ok", false) == true) {
        root.set_pin_error_text(QString());
        root.set_pin_entry(QString());
        root.set_pin_dialog_visible(false);
        const bool login = message.action == "login";
        root.set_operator_login_visible(!login);
        show_toast(root, login ? root.operator_chosen_text() : root.operator_choose_next_text());
        // What the last operator's prints said during the logout reaches the next one only
        // now, as past events that name their labels.
        if (login) tell_kept_print_alerts(runtime, true);
        if (!login) runtime.after_logout = true;
    } else if (why == "bad_pin") {
        root.set_pin_entry(QString());
        root.set_pin_dialog_visible(true);
        root.set_operator_login_visible(true);
        root.show_text("pin_error_text", u"pin_wrong_text");
    } else if (why == "open_entities") {
        tell_kept_print_alerts(
            runtime, false,
            AttentionText{
                root.table_text(u"logout_refused_text", {open_work_text(runtime, answer)}), {}});
    } else {
        root.set_pin_entry(QString());
        root.set_pin_dialog_visible(false);
        root.set_operator_login_visible(true);
        root.show_text("pin_error_text", u"login_failed_text");
    }
}

}  // namespace native_runtime
