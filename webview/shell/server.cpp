#include "webview/shell/server.h"

#include "core/json/strict.h"
#include "platform/memory/memory.h"
#include "platform/thread/thread_name.h"
#include "webview/shell/admission.h"
#include "webview/shell/closing_server.h"
#include "webview/shell/config.h"
#include "webview/shell/token.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace shell {

namespace {

constexpr auto kEventWait = std::chrono::milliseconds(250);
// A comment line now and then finds readers that went away: the write after the one the gone
// reader's socket refused fails. A closed working page hands the work on once it is found gone.
constexpr auto kKeepAliveEvery = std::chrono::seconds(1);
// A call body past this (a label document with large pictures or data, an exchange file) is
// given back once its command answered; an ordinary call stays clear of the allocator's trim.
constexpr std::size_t kLargeBody = std::size_t{1} << 20;
// A small call may take much to answer (a label of a wide table, a picture that decodes to
// megabytes): what the station grew past this over its calls is given back once one answered.
constexpr std::uint64_t kCallGrowthGivenBack = std::uint64_t{8} << 20;

std::string envelope_error(const std::string& text) {
    return nlohmann::json{{"ok", false}, {"error", text}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void answer_json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json");
}

}  // namespace

struct IpcServer::Impl {
    App& app;
    ServerOptions options;
    ClosingServer server;
    std::jthread thread;
    int port = 0;
    // Event streams whose response has not ended yet.
    std::mutex streams_mutex;  // guards open_streams
    std::condition_variable streams_ended;
    int open_streams = 0;
    platform::memory::GiveBackPastGrowth give_back{kCallGrowthGivenBack};

    Impl(App& a, ServerOptions o) : app(a), options(std::move(o)) {}

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Refusal text, or empty when the request may go on.
    std::string refusal(const httplib::Request& req, const std::string& token) const {
        if (req.has_header("Origin") && req.get_header_value("Origin") != origin()) {
            return "forbidden: foreign origin";
        }
        if (!token_matches(options.token, token)) return "forbidden: missing or wrong IPC token";
        return {};
    }

    void handle_command(const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        // Once parsed, the body's text is not needed: it is let go before the command runs, so
        // a large one is not held beside its parsed form. The request object is the server's
        // own, not a constant one.
        const std::size_t body_bytes = req.body.size();
        auto arguments = ipc_arguments(req.body);
        std::string().swap(const_cast<std::string&>(req.body));
        // A browser's call carries its Origin; the station's pages name themselves.
        const Caller caller{req.has_header("Origin"), req.get_header_value("X-Morvenkast-Page")};
        auto answer = app.invoke(name, std::move(arguments), caller);
        // What the parsed body and its copies took is free by now; what grew with a large one
        // or over the calls is given back rather than kept by the allocator for good.
        give_back.after_work(body_bytes >= kLargeBody);
        nlohmann::ordered_json reply;
        if (answer) {
            reply["ok"] = true;
            reply["value"] = std::move(*answer);
        } else {
            reply["error"] = answer.error().text;
            if (answer.error().delivery_uncertain) reply["delivery"] = "uncertain";
            if (!answer.error().held.empty()) reply["held"] = answer.error().held;
            if (answer.error().label_refused) reply["refused"] = true;
            reply["ok"] = false;
        }
        answer_json(res, 200, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    void handle_events(const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(streams_mutex);
            ++open_streams;
        }
        auto subscription = app.events().subscribe();
        app.work().stream_opened(subscription->id(), req.get_param_value("page"),
                                 req.get_param_value("visit"));
        auto last_write = std::make_shared<std::chrono::steady_clock::time_point>(
            std::chrono::steady_clock::now());
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [subscription, last_write, first = true](size_t, httplib::DataSink& sink) mutable {
                if (first) {
                    first = false;
                    static constexpr std::string_view kHello = ": connected\n\n";
                    return sink.write(kHello.data(), kHello.size());
                }
                if (!sink.is_writable()) return false;
                auto next = subscription->wait_next(kEventWait);
                if (next.ended) {
                    sink.done();
                    return true;
                }
                const auto now = std::chrono::steady_clock::now();
                if (next.data) {
                    *last_write = now;
                    std::string message = "data: " + *next.data + "\n\n";
                    return sink.write(message.data(), message.size());
                }
                if (now - *last_write >= kKeepAliveEvery) {
                    *last_write = now;
                    static constexpr std::string_view kPing = ": keep-alive\n\n";
                    return sink.write(kPing.data(), kPing.size());
                }
                return true;
            },
            // Runs once the response is over, its last chunk written or the reader gone: a
            // stream the hub did not end (not `ended`) ended because its page went away.
            [this, subscription](bool ended) {
                app.events().unsubscribe(subscription, !ended);
                app.work().stream_ended(subscription->id());
                std::lock_guard lock(streams_mutex);
                --open_streams;
                streams_ended.notify_all();
            });
    }

    void handle_asset(const httplib::Request& req, httplib::Response& res) {
        std::string path = req.path == "/" ? "/index.html" : req.path;
        auto asset = options.assets ? options.assets(path) : std::nullopt;
        res.set_header("X-Content-Type-Options", "nosniff");
        if (!asset) {
            res.status = 404;
            res.set_content("not found", "text/plain; charset=utf-8");
            return;
        }
        res.set_header("Content-Security-Policy", std::string(kContentSecurityPolicy));
        if (path == "/index.html") res.set_header("Cache-Control", "no-store");
        res.set_content(std::move(asset->body), asset->content_type);
    }

    void install_routes() {
        // Replies leave at once: without this a kept-alive connection waits for the page's
        // delayed acknowledgement (some 40 ms) before the next reply goes out.
        server.set_tcp_nodelay(true);
        // The gate runs before the body is read, so a refused caller costs nothing.
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            // Every caller is on this machine: a reply crosses the loopback faster than it is
            // compressed (Brotli took the barcode renderer's module 2-3 s, which the page's
            // first label waited for), so each goes as it stands. The request object is the
            // server's own, not a constant one.
            const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
            if (!req.path.starts_with("/ipc/")) return httplib::Server::HandlerResponse::Unhandled;
            const bool events = req.path == "/ipc/events" && req.method == "GET";
            std::string token =
                events ? req.get_param_value("token") : req.get_header_value("X-Morvenkast-Token");
            std::string refused = refusal(req, token);
            if (refused.empty()) return httplib::Server::HandlerResponse::Unhandled;
            answer_json(res, 403, envelope_error(refused));
            return httplib::Server::HandlerResponse::Handled;
        });
        // Any name reaches the command table, which answers "Command <name> not found" for one
        // it does not hold, blanks and all.
        server.Post(R"(/ipc/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            handle_command(req, res);
        });
        server.Get("/ipc/events", [this](const httplib::Request& req, httplib::Response& res) {
            handle_events(req, res);
        });
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            handle_asset(req, res);
        });
    }
};

IpcServer::IpcServer(App& app, ServerOptions options)
    : impl_(std::make_unique<Impl>(app, std::move(options))) {
    impl_->install_routes();
}

IpcServer::~IpcServer() {
    stop();
}

common::Result<int> IpcServer::start() {
    auto& s = impl_->server;
    const std::string host = "127.0.0.1";
    int port = impl_->options.port;
    // SO_REUSEADDR alone, not the library's SO_REUSEPORT: with that a second station of the
    // same user would bind this port beside the first without a word and take a share of the
    // page's calls; now it fails naming the port. A restart still binds at once, the last
    // run's connections closing on the port.
    s.set_socket_options([](int fd) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    });
    if (port == 0) {
        port = s.bind_to_any_port(host);
        if (port < 0) return common::fail("failed to listen on 127.0.0.1:0");
    } else if (!s.bind_to_port(host, port)) {
        return common::fail("failed to listen on 127.0.0.1:" + std::to_string(port));
    }
    impl_->port = port;
    GateLimits limits;
    limits.head_time = impl_->options.keep_alive;
    auto opened = s.open_gate(limits, [this](const RequestHead& head) {
        return admit_request(head, impl_->options.token, impl_->origin(), impl_->options.language);
    });
    if (!opened) return std::unexpected(opened.error());
    impl_->thread = std::jthread([this] {
        platform::thread::set_current_name("morvenkast-shell-http");
        impl_->server.listen_after_bind();
    });
    // A stop() before the loop runs would be lost and leave the server listening for good.
    while (!s.is_running()) std::this_thread::yield();
    return port;
}

void IpcServer::stop() {
    if (!impl_->thread.joinable()) return;
    // The streams end with their last chunk, so the page sees the station close them; httplib
    // would cut a stream short once it stops. Then the idle connections close and the ones
    // being answered finish. A stream's writes time out, so a reader that stopped reading
    // cannot hold this up for long.
    impl_->app.events().close();
    {
        std::unique_lock lock(impl_->streams_mutex);
        impl_->streams_ended.wait(lock, [&] { return impl_->open_streams == 0; });
    }
    impl_->server.stop_all();
    impl_->thread.join();
}

int IpcServer::port() const {
    return impl_->port;
}

std::string IpcServer::origin() const {
    return impl_->origin();
}

}  // namespace shell
