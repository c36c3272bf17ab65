// The handlers of the update screen. Each starts one update operation on the worker pool with
// its own copy of the update client; the result comes back as UpdateFinished (the download's
// progress as UpdateDownloadProgress) and the tick shows it.

#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/update/update_actions.h"
#include "native/native_runtime/update/update_texts.h"

#include "core/common/text.h"
#include "core/selector_log/selector_log.h"
#include "native/native_update/updater.h"

#include <QCoreApplication>
#include <QTimer>

namespace native_runtime {

namespace {

using weighing::RootState;
using Operation = std::function<common::Result<native_update::UpdaterSnapshot>(
    const native_update::UpdateContext&, const ResultSender&)>;

struct Action {
    const char16_t* callback;
    const char* word;
    const char16_t* status;  // the status line while it runs; none keeps the line
    bool clears_error;
};

// Starts `operation` on the pool; a refused job clears the busy mark again.
void start(NativeRuntime& runtime, const Action& action, Operation operation) {
    RootState& root = runtime.root();
    root.set_update_busy(true);
    if (action.clears_error) show_update_error(root, {});
    if (action.status) root.set_update_status(QString::fromUtf16(action.status));
    auto window = runtime.root_handle();
    runtime.spawn(
        [context = *runtime.update_context, sender = runtime.sender(), word = action.word,
         operation = std::move(operation)] {
            sender.send(UpdateFinished{word, operation(context, sender)});
        },
        [window] {
            if (window) window->set_update_busy(false);
        });
}

// Installs a handler that refuses without an update client and runs `body` with one.
void install_action(NativeRuntime& runtime, const Action& action,
                    std::function<void(const QVariantList&)> body) {
    auto window = runtime.root_handle();
    runtime.root().install(action.callback,
                           [&runtime, window, body = std::move(body)](const QVariantList& args) {
                               if (!window) return QVariant();
                               if (!runtime.update_context) {
                                    show_update_error(*window, {});
                                    window->set_update_error(window->update_no_updater_text());
                               } else if (window->update_busy()) {
                                   // Every update action writes the same staged package and state
                                   // record, so a second one (Enter in the path field, say) waits
                                   // for the one that runs.
                                   show_toast(*window, window->wait_operation_text());
                               } else {
                                   body(args);
                               }
                               return QVariant();
                           });
}

constexpr Action kCheck{u"check_update", "check", u"Проверка канала обновлений…", true};
constexpr Action kOffline{u"check_offline_package", "offline", u"Проверка офлайн-пакета…", true};
constexpr Action kDownload{u"download_update", "download", nullptr, true};
constexpr Action kInstall{u"install_update", "install", u"Создание точки восстановления…", false};
constexpr Action kRollback{u"restore_previous_version", "rollback",
                           u"Подготовка ручного восстановления…", true};

}  // namespace

void install_update_handlers(NativeRuntime& runtime) {
    install_action(runtime, kCheck, [&runtime](const QVariantList&) {
        start(runtime, kCheck, [](const auto& context, const ResultSender&) {
            return native_update::check_for_update(context);
        });
    });
    install_action(runtime, kOffline, [&runtime](const QVariantList& args) {
        const std::string path(common::trim_unicode_space(args.value(0).toString().toStdString()));
        if (path.empty()) {
            show_update_error(runtime.root(), {});
            runtime.root().set_update_error(runtime.root().update_path_missing_text());
            return;
        }
        start(runtime, kOffline, [path](const auto& context, const ResultSender&) {
            return native_update::check_offline_package(context, path);
        });
    });
    install_action(runtime, kDownload, [&runtime](const QVariantList&) {
        start(runtime, kDownload, [](const auto& context, const ResultSender& sender) {
            return native_update::download_package(
                context, [&sender](std::uint64_t received, std::uint64_t total) {
                    sender.send(UpdateDownloadProgress{received, total});
                });
        });
    });
    install_action(runtime, kInstall, [&runtime](const QVariantList&) {
        start(runtime, kInstall, [](const auto& context, const ResultSender&) {
            return native_update::install_update(context);
        });
    });
    install_action(runtime, kRollback, [&runtime](const QVariantList&) {
        start(runtime, kRollback, [](const auto& context, const ResultSender&) {
            return native_update::start_manual_rollback(context);
        });
    });
}

void apply_update_finished(NativeRuntime& runtime, UpdateFinished& message) {
    RootState& root = runtime.root();
    root.set_update_busy(false);
    const bool rollback = message.operation == "rollback";
    if (!message.result) {
        const std::string& error = message.result.error().text;
        // The selector log outlives the station's own output, so a failed update is still
        // traceable after the restart.
        selector_log::append_selector_log("native updater action=" + message.operation +
                                          " failed: " + error);
        root.set_update_state(QStringLiteral("error"));
        root.show_text("update_status",
                       rollback ? u"rollback_failed_status_text" : u"update_failed_status_text");
        show_update_error(root, error);
        // The update screen's banner tells it; the attention dialog only where that screen is
        // not shown.
        constexpr int kUpdatePage = 9;
        if (root.current_page() != kUpdatePage) {
            const AttentionText told = update_error_text(root, error);
            const QString title = root.table_text(rollback ? u"rollback_failed_title_text"
                                                           : u"update_failed_title_text");
            show_alert(root, {title + QStringLiteral(": ") + told.text, told.detail});
        }
        return;
    }
    update_screen_texts(root, *message.result);
    if (message.operation == "download") {
        show_toast(root, root.update_package_checked_text());
    } else if (message.operation == "offline") {
        show_toast(root, root.offline_package_checked_text());
    } else if (message.operation == "install" || rollback) {
        const QString restart = rollback ? QStringLiteral("Перезапуск для восстановления…")
                                         : QStringLiteral("Перезапуск для установки…");
        root.set_update_status(restart);
        show_toast(root, restart);
        // The helper waits for this process to end before it touches any file.
        QTimer::singleShot(kHandOverQuitDelay, &root, [] { QCoreApplication::quit(); });
    }
}

}  // namespace native_runtime
