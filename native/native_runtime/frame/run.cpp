#include "native/native_runtime/frame/run.h"

#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"
#include "core/persisted/state.h"
#include "core/selector_log/selector_log.h"
#include "core/station/saved_scale.h"
#include "core/update/version.h"
#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_runtime/frame/log_sink.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/settings_notice.h"
#include "native/native_runtime/frame/start_failure.h"
#include "native/native_runtime/frame/start_settings.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/device_status.h"
#include "native/native_runtime/production/status_header.h"
#include "native/native_runtime/update/update_texts.h"
#include "native/native_update/apply_outcome.h"
#include "native/weighing/station_window.h"
#include "platform/process/process.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/frame/calendar.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace native_runtime {

namespace {

using common::Status;

// The back end did not come up. With a restore point the station opens on its update screen to
// let the operator restore the previous version; without one it still opens, so a station
// without a console shows why it cannot work. Either way nothing touches the data.
void enter_recovery(NativeRuntime& runtime, const std::filesystem::path& database,
                    const std::string& cause, bool restore_point) {
    selector_log::append_selector_log(
        (restore_point ? "native runtime initialization failed; entering recovery mode: "
                       : "native runtime initialization failed; no restore point: ") +
        cause);
    auto& root = runtime.root();
    runtime.mode = Mode::recovery;
    runtime.start_failure = start_failure_text(root, database, cause, restore_point);
    root.set_operator_login_visible(false);
    root.set_server_online(false);
    root.set_scale_connected(false);
    root.set_printer_ready(false);
    if (restore_point) {
        root.set_current_page(9);
        root.set_update_state(QStringLiteral("recovery"));
        root.set_update_status(QStringLiteral("Режим восстановления"));
        root.set_update_error(root.recovery_update_error_text());
    }
    show_alert(root, runtime.start_failure);
}

// Back-end mode, steps from the data folder to the long-lived workers. Answers the settings
// read on the way; an error ends the start.
// `unusable` is set when the station opened without its data and no restore point: the run
// ends with it once the operator closes the window.
common::Result<Settings> bring_up_backend(NativeRuntime& runtime, const EnvLookup& env,
                                          std::optional<common::Error>& unusable) {
    auto data_dir = station::resolve_data_dir();
    if (!data_dir) return common::fail("resolve Morvenkast data directory", data_dir.error());
    auto update = native_update::startup_update_state(
        *data_dir, env("MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS").has_value());
    if (!update) return std::unexpected(update.error());
    runtime.update_context = *update;
    update_screen_texts(runtime.root(), native_update::updater_state(*update));

    Settings settings = read_start_settings(*data_dir, runtime.switches());
    runtime.root().set_language(settings.language);
    // An update the helper could not install left the previous version running: said once,
    // on the update screen and in the attention dialog.
    if (auto failed = native_update::take_failed_update(*data_dir)) {
        selector_log::append_selector_log("native update to " + failed->version +
                                          " failed in state " + failed->state + ": " +
                                          failed->cause);
        const AttentionText told = failed_update_text(runtime.root(), *failed);
        runtime.root().set_update_error(told.text + QStringLiteral("\n") + told.detail);
        show_alert(runtime.root(), told);
    }

    ResultSender sender = runtime.sender();
    auto services = native_ui::build_services(*data_dir, [sender](native_ui::RuntimeEvent event) {
        sender.send(RuntimeEventMessage{std::move(event)});
    });
    // Without its services or its first workstation read the station cannot work; it opens
    // without them to say why, in recovery where a restore point exists.
    const auto failed_start = [&](const common::Error& error) -> common::Result<Settings> {
        const bool restore_point = native_update::rollback_available(*update);
        if (!restore_point) unusable = common::context("initialize native Native runtime", error);
        enter_recovery(runtime, *data_dir / "client_data.db", error.text, restore_point);
        settings.auto_print = false;
        return settings;
    };
    if (!services) return failed_start(services.error());
    // Each screen comes back on the product its operator chose on it, or on none.
    const KeptChoices kept = kept_screen_choices(*services);
    auto workstation = native_ui::load_workstation_state(*services, kept.weighing);
    if (!workstation) return failed_start(workstation.error());
    runtime.fixed_tasks.selected_fixed_product_id = kept.fixed_weight;
    runtime.services = std::move(*services);
    // The back end's own reads of the printer file come from this value from now on, so the
    // file's damage is told once, in the notice below, and not again as a warning of the
    // first worker that reads it.
    (void)persisted::read_printer_config(*runtime.services->station->persisted());
    runtime.print_state = std::make_shared<native_print::PrintState>(
        *data_dir, &runtime.services->station->printers()->store());
    auto& root = runtime.root();
    auto& station = *runtime.services->station;
    status_header(runtime, std::move(*workstation), false, local_today());

    if (runtime.switches().skip_operator_prompt) {
        root.set_operator_bypass_active(true);
        root.set_operator_login_visible(false);
    }
    runtime.pack_printer_configured = settings.pack_printer_usable;
    for (const auto& file : settings.damaged) {
        if (file.file == persisted::kPrinterConfigFile) runtime.printer_config_problem = file.cause;
    }
    root.set_scale_configured(!settings.no_scale);
    show_settings_notice(root, settings.damaged);
    root.set_printer_ready(false);
    root.show_text("printer_status_text", settings.pack_printer_usable
                                              ? u"printer_chip_configured_text"
                                              : unconfigured_printer_text(runtime));

    if (settings.no_scale) {
        // No simulator stands in for a damaged scale file: the station starts without a scale,
        // on the page where its settings are saved again.
        root.set_scale_connected(false);
        root.show_text("scale_status_line", u"scale_chip_unconfigured_text");
        // No weight was ever read, and none will be: the figures show none, and the automatic
        // print's line does not say it is ready.
        root.set_weight_text(QStringLiteral("—"));
        root.set_net_weight_text(QStringLiteral("—"));
        root.set_weight_stable(false);
        if (root.auto_print_status() == root.auto_print_ready_text() ||
            root.auto_print_status() == root.auto_print_printer_stopped_text())
            show_auto_print_ready(root);
        root.set_current_page(kScaleSettingsPage);
        // The page shows the file's damage and no connection chosen from the first frame on,
        // before its load: the window's own first values are no choice of the operator's.
        root.set_scale_connection(QString());
        root.set_scale_device_caption(QStringLiteral("Подключение не выбрано"));
        for (const auto& file : settings.damaged) {
            if (file.file != persisted::kScaleConfigFile) continue;
            root.set_scale_file_damage(QString::fromStdString(file.cause));
            sender.send(RuntimeEventMessage{
                native_ui::LogRecord{"scale", "ERROR", station::scale_file_unusable(file)}});
        }
    } else {
        root.show_text("scale_status_line", u"scale_chip_connecting_text");
        if (auto started = station.start_scale(settings.scale); !started) {
            root.show_text("scale_status_line", u"scale_chip_error_text");
            sender.send(
                RuntimeEventMessage{native_ui::LogRecord{"scale", "ERROR", started.error().text}});
        }
    }
    if (auto started = station.start_ingress(); !started) {
        root.set_server_online(false);
        root.set_sync_status_text(QStringLiteral("Синхронизация: резервный режим"));
        sender.send(
            RuntimeEventMessage{native_ui::LogRecord{"ingress", "INFO", started.error().text}});
    }
    if (auto files = native_ui::data_files_status(*runtime.services)) {
        runtime.data_files_snapshot = *files;
    }
    return settings;
}

void stop_backend(NativeRuntime& runtime) {
    runtime.stop_workers();
    if (!runtime.services) return;
    auto& station = *runtime.services->station;
    station.stop(station::Stage::ingress);
    station.stop(station::Stage::scale);
    log_event(*runtime.services->events, "scale", "INFO", "Backend scale worker disconnected");
    station.stop(station::Stage::printers);
}

native_update::HealthInputs health_inputs(const EnvLookup& env,
                                          const std::vector<std::string>& args) {
    native_update::HealthInputs inputs;
    inputs.marker_path = env("MORVENKAST_UPDATE_HEALTH_FILE");
    if (auto token = env("MORVENKAST_UPDATE_HEALTH_TOKEN");
        token && QString::fromUtf8(*token).toUtf8() == QByteArray::fromStdString(*token)) {
        inputs.token_env = token;
    }
    inputs.args = args;
    return inputs;
}

// Answers an exit code when the process must end here (self-test), else nothing.
common::Result<std::optional<int>> run_station(const std::vector<std::string>& args) {
    const EnvLookup env = process_environment();
    const Switches switches = read_switches(env, args);

    weighing::RootState root;
    QQmlApplicationEngine engine;
    auto window = weighing::create_station_window(engine, root);
    if (!window) return common::fail("initialize Native weighing UI", window.error());
    (*window)->resize(static_cast<int>(switches.window.width),
                      static_cast<int>(switches.window.height));
    root.set_window_frameless(!switches.windowed);

    NativeRuntime runtime(root, *window, switches);
    runtime.refresh_layout();

    Settings settings;
    settings.auto_print = false;
    runtime.mode = switches.self_test ? Mode::self_test
                   : switches.ui_only ? Mode::ui_only
                                      : Mode::backend;
    std::optional<common::Error> unusable;
    if (runtime.mode == Mode::backend) {
        auto brought_up = bring_up_backend(runtime, env, unusable);
        if (!brought_up) return std::unexpected(brought_up.error());
        settings = *brought_up;
    }

    apply_picker_test_pages(runtime);
    runtime.auto_print.enabled = settings.auto_print && runtime.mode == Mode::backend;
    root.set_auto_print_enabled(runtime.auto_print.enabled);
    if (runtime.auto_print.enabled)
        root.show_text("auto_print_status", u"auto_print_preparing_text");
    else
        root.set_auto_print_status(QString());
    apply_status_header_test_page(runtime);
    if (runtime.auto_print.enabled) {
        QTimer::singleShot(kArmAutoPrintDelay, &root, [&runtime] { arm_auto_print(runtime); });
    }

    // The station's local date, as on every other screen of the station.
    const auto [today, yesterday] = today_and_yesterday(local_today());
    if (!parse_marking_date(root.marking_date())) root.set_marking_date(today);
    root.set_today_date(today);
    root.set_yesterday_date(yesterday);
    apply_session_test_pages(runtime);

    install_handlers(runtime);
    apply_start_page(runtime);
    // The scale page a damaged scale file opened on is filled as the file stands, as a page
    // opened from the rail is.
    if (!root.scale_configured() && root.current_page() == kScaleSettingsPage)
        root.reset_scale_settings();

    if (runtime.mode == Mode::self_test) {
        if (auto failure = run_self_test(root)) {
            std::fprintf(stderr, "%s\n", failure->c_str());
            return std::optional<int>(kExitSelfTestFailed);
        }
        if (auto confirmed = native_update::confirm_update_health(health_inputs(env, args));
            !confirmed) {
            return common::fail("confirm updater self-test health", confirmed.error());
        }
        return std::optional<int>(0);
    }

    runtime.start_timers();
    // The rail shows the server's state from the first minute on, not after the first poll.
    if (runtime.mode == Mode::backend && !runtime.switches().sidebar_info_test)
        poll_server_sync(runtime);
    if (runtime.mode == Mode::backend) start_printer_readiness(runtime);
    if (runtime.mode == Mode::backend) look_for_owed_labels(runtime);
    if (runtime.mode == Mode::backend) {
        const auto health = health_inputs(env, args);
        auto confirmed = native_update::confirm_update_health(health);
        if (!confirmed) {
            stop_backend(runtime);
            return common::fail("confirm updater startup health", confirmed.error());
        }
        // A package named another version than its programs: installed, but not what the
        // station offered, so the same offer would come again.
        if (auto offered =
                native_update::mismatched_update_version(health, update::program_version());
            *confirmed == native_update::HealthOutcome::written && offered) {
            show_alert(root, root.update_version_mismatch_text().arg(
                                 qs(*offered), qs(update::program_version())));
        }
    }

    // The start-up benchmark times the program from its start to this line on its output.
    if (env("MORVENKAST_NATIVE_REPORT_FIRST_FRAME")) {
        QObject::connect(
            *window, &QQuickWindow::frameSwapped, *window,
            [] {
                std::fputs("first frame\n", stdout);
                std::fflush(stdout);
            },
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    if (switches.windowed) {
        (*window)->show();
    } else {
        weighing::show_full_screen(**window);
    }
    const int loop = QGuiApplication::exec();
    (*window)->hide();
    stop_backend(runtime);
    if (loop != 0) {
        return common::fail("run Native event loop",
                            "event loop ended with code " + std::to_string(loop));
    }
    if (unusable) return std::unexpected(*unusable);
    return std::optional<int>();
}

// SIGTERM and SIGINT end the event loop like a closed window, so the back end stops in order
// instead of dying with printer jobs half handed over. The handler only writes to a pipe; the
// event loop reads it.
class TerminationRequests {
  public:
    TerminationRequests() {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        write_fd_ = fds_[1];
        notifier_.emplace(fds_[0], QSocketNotifier::Read);
        QObject::connect(&*notifier_, &QSocketNotifier::activated, [] { QGuiApplication::quit(); });
        struct sigaction action {};
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] auto written = ::write(write_fd_, &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    ~TerminationRequests() {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        notifier_.reset();
        if (write_fd_ >= 0) {
            ::close(fds_[0]);
            ::close(fds_[1]);
        }
    }
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

  private:
    // A signal handler can reach only static storage; there is one event loop per process.
    static inline volatile sig_atomic_t write_fd_ = -1;
    int fds_[2] = {-1, -1};
    std::optional<QSocketNotifier> notifier_;
};

}  // namespace

int main(int argc, char** argv) {
    // The version compiled in, without a display or a data folder: what names this program's
    // update package (scripts/make-update reads it).
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("%.*s\n", static_cast<int>(update::program_version().size()),
                    update::program_version().data());
        return 0;
    }
    // The GPU renderer unless the environment chose one; a machine without a GPU sets
    // QT_QUICK_BACKEND=software.
    std::string backend = "opengl";
    if (const char* chosen = std::getenv("QSG_RHI_BACKEND")) {
        backend = QString::fromUtf8(chosen).toStdString();
    } else if (!std::getenv("QT_QUICK_BACKEND")) {
        setenv("QSG_RHI_BACKEND", "opengl", 0);
    } else {
        backend = QString::fromUtf8(std::getenv("QT_QUICK_BACKEND")).toStdString();
    }
    selector_log::append_selector_log("starting standalone native sidecar backend=" + backend);
    // Every printer, scale, database and sync connection of the station, and Qt's and GLib's own
    // pipes, count against the soft limit of open descriptors.
    if (auto raised = platform::process::raise_descriptor_limit(); !raised) {
        selector_log::append_selector_log(raised.error().text);
    }

    QGuiApplication app(argc, argv);
    TerminationRequests termination;
    std::vector<std::string> args(argv, argv + argc);
    auto outcome = run_station(args);
    if (!outcome) {
        selector_log::append_selector_log("standalone native runtime failed: " +
                                          outcome.error().text);
        std::fprintf(stderr, "%s\n", outcome.error().text.c_str());
        return kExitFailed;
    }
    if (*outcome) return **outcome;
    selector_log::append_selector_log("standalone native runtime stopped cleanly");
    return 0;
}

}  // namespace native_runtime
