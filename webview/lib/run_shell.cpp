#include "webview/lib/run_shell.h"

#include "core/persisted/printer_config.h"
#include "core/persisted/state.h"
#include "platform/memory/memory.h"
#include "platform/thread/worker.h"
#include "webview/commands/commands.h"
#include "webview/lib/setup.h"
#include "webview/lifecycle/shutdown.h"
#include "webview/shell/app.h"
#include "webview/shell/server.h"
#include "webview/shell/token.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace lib {

namespace {

// The station answers its page, its sync listener and its printers on threads of their own,
// each with an arena of the allocator: a large document or label takes tens of megabytes in
// whichever of them serves it. Past this, what such work frees at an arena's top goes back to
// the system as it is freed; an ordinary label never takes so much at once.
constexpr std::size_t kArenaTopKept = std::size_t{4} << 20;

int g_signal_pipe[2] = {-1, -1};

void on_stop_signal(int signo) {
    unsigned char byte = static_cast<unsigned char>(signo);
    (void)!::write(g_signal_pipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the station the same way as its exit entry. The handler only writes
// to a pipe; a thread turns that into the quit request outside the signal's context. The
// thread ends on its stop request, which writes a byte of its own to end the blocked read.
std::jthread watch_stop_signals(shell::App& app) {
    if (::pipe2(g_signal_pipe, O_CLOEXEC) != 0) return {};
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    auto thread =
        platform::thread::start_worker("morvenkast-signals", [&app](std::stop_token stop) {
            std::stop_callback wake(stop, [] { on_stop_signal(0); });
            unsigned char signo = 0;
            while (!stop.stop_requested()) {
                if (::read(g_signal_pipe[0], &signo, 1) != 1) {
                    if (errno == EINTR) continue;
                    return;
                }
                if (stop.stop_requested()) return;
                (void)lifecycle::request_runtime_exit(app, signo == SIGINT ? "SIGINT" : "SIGTERM");
            }
        });
    return thread ? std::move(*thread) : std::jthread();
}

[[noreturn]] void fail_start(const std::string& text, int code) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::exit(code);
}

bool env_is(const char* name, std::string_view value) {
    const char* v = std::getenv(name);
    return v && value == v;
}

int ipc_port() {
    const char* text = std::getenv("MORVENKAST_IPC_PORT");
    if (!text || !*text) return 0;
    int port = 0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), port);
    if (ec != std::errc() || *end != '\0' || port < 1 || port > 65535) {
        fail_start(
            "failed to run Morvenkast Webview runtime: MORVENKAST_IPC_PORT must be a port "
            "number in 1..65535",
            kExitSetupFailed);
    }
    return port;
}

void register_frame_commands(shell::App& app) {
    // The front end's exit entry; it answers at once and the shutdown runs on its own thread.
    app.commands().add("desktop_quit_app",
                       [&app](const nlohmann::json&) -> common::Result<nlohmann::json> {
                           if (auto r = lifecycle::request_runtime_exit(app); !r)
                               return std::unexpected(r.error());
                           return nullptr;
                       });
}

}  // namespace

void run_shell(const shell::WindowHostFactory& window) {
    platform::memory::trim_arena_tops_past(kArenaTopKept);
    const bool headless = env_is("MORVENKAST_WEBVIEW_HEADLESS", "1") || !window;
    const int port = ipc_port();
    std::string token;
    if (const char* fixed = std::getenv("MORVENKAST_IPC_TOKEN"); fixed && *fixed) {
        token = fixed;
    } else if (auto fresh = shell::new_ipc_token()) {
        token = *fresh;
    } else {
        fail_start("failed to run Morvenkast Webview runtime: " + fresh.error().text,
                   kExitSetupFailed);
    }

    // The host, the loop, the application and the server live until the process ends.
    std::unique_ptr<shell::WindowHost> host = headless ? nullptr : window();
    shell::QueueLoop headless_loop;
    shell::MainLoop& loop = host ? host->loop() : headless_loop;
    auto* app = new shell::App(loop);

    if (auto setup = setup_runtime(*app); !setup) {
        fail_start("Failed to setup app: " + setup.error().text, kExitSetupFailed);
    }
    register_frame_commands(*app);
    commands::register_commands(*app);

    shell::ServerOptions server_options{port, token, station_assets()};
    // A page opened with an earlier start's token is told so in the station's language.
    server_options.language = [persisted = app->state<persisted::PersistedState>()] {
        if (!persisted) return std::string();
        const auto config = persisted::load_printer_config(*persisted);
        const auto language = config.find("language");
        return language != config.end() && language->is_string() ? language->get<std::string>()
                                                                 : std::string();
    };
    auto* server = new shell::IpcServer(*app, std::move(server_options));
    auto bound = server->start();
    if (!bound) fail_start("failed to run Morvenkast Webview runtime: " + bound.error().text, 1);
    std::jthread signals = watch_stop_signals(*app);

    const std::string page = server->origin() + "/";
    if (host) {
        host->open(app->config(), page + "#token=" + token,
                   [app] { (void)lifecycle::request_runtime_exit(*app, "window close"); });
        if (auto dialog = host->file_dialog()) app->plugins().manage<shell::FileDialog>(dialog);
    } else {
        // The page needs the token; the address with it goes to the terminal of the user who
        // started the station on their own machine, never to a log.
        std::printf("webview shell listening on %s\n", page.c_str());
        std::printf("station page: %s#token=%s\n", page.c_str(), token.c_str());
        std::fflush(stdout);
    }
    const int code = loop.run();
    lifecycle::wait_for_shutdown(*app);
    signals.request_stop();
    if (signals.joinable()) signals.join();
    server->stop();
    host.reset();
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace lib
