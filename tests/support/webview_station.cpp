/*
 * Starts the station program, learns its port from the ready line and talks to it over HTTP.
 * Commands go out through post(), on which invoke() and call() build, while a reader thread keeps
 * one streaming request open and appends what arrives to events_. wait_event(), events() and
 * settle() look at that list under events_mutex_ and are woken through events_cv_. The list is
 * never cleared, so it holds the history since the stream opened.
 */
#include "tests/support/webview_station.h"

#include <httplib.h>
#include <signal.h>

namespace support {

namespace {

using namespace std::chrono_literals;
// The port is cut off right after this text, so it must match the start of the station's line
// exactly: a line ending in ":43127" gives port 43127.
constexpr const char* kReady = "webview shell listening on http://127.0.0.1:";
constexpr const char* kToken = "station-test-token";

}  // namespace

WebviewStation::WebviewStation(const std::filesystem::path& program,
                               const std::filesystem::path& folder,
                               const std::map<std::string, std::optional<std::string>>& env)
    : folder_(folder) {
    // Defaults first, then the caller's entries over them. nullopt removes a variable, so a value
    // in the test's own environment does not reach the station.
    std::map<std::string, std::optional<std::string>> all = {
        {"XDG_DATA_HOME", (folder / "xdg").string()},
        {"MORVENKAST_DATA_DIR", (folder / "data").string()},
        {"MORVENKAST_WEBVIEW_HEADLESS", "1"},
        {"MORVENKAST_UI_RUNTIME", "webview"},
        {"MORVENKAST_IPC_TOKEN", kToken},
        {"MORVENKAST_IPC_PORT", std::nullopt},
        {"MORVENKAST_SPOOL_DIR", (folder / "spool").string()},
        {"MORVENKAST_OPEN_FOLDER_PROGRAM", "/bin/true"},
        {"MORVENKAST_TEST_DIALOG_ANSWERS", std::nullopt},
        // Stations side by side on free ports, announcing nowhere.
        {"MORVENKAST_INGRESS_PORT", "0"},
        {"MORVENKAST_DISCOVERY_PORT", "0"},
        {"MORVENKAST_DISCOVERY_TARGETS", "none"},
    };
    for (const auto& [k, v] : env) all[k] = v;
    run_ = std::make_unique<ProgramRun>(program, std::vector<std::string>{}, all);
    auto line = run_->wait_for_line(kReady, 15s);
    // port_ stays 0, which ready() reports as false, and no reader thread is started.
    if (!line) return;
    // Set before the thread starts, because read_events() connects to it.
    port_ = std::stoi(line->substr(std::string(kReady).size()));
    reader_ = std::thread([this] { read_events(); });
    std::unique_lock lock(events_mutex_);
    // Waits for the stream to open, so that events of the test's first command are not missed.
    // Without it in 5 seconds the station counts as not ready.
    if (!events_cv_.wait_for(lock, 5s, [this] { return stream_open_; })) port_ = 0;
}

WebviewStation::~WebviewStation() {
    if (run_) {
        // The station has to end before the join: the reader sits in its request until the
        // connection closes. SIGKILL follows if SIGTERM has not worked within 15 seconds.
        run_->send_signal(SIGTERM);
        if (!run_->wait_exit(15s)) run_->send_signal(SIGKILL);
    }
    if (reader_.joinable()) reader_.join();
}

std::filesystem::path WebviewStation::log_dir() const {
    // Follows the default XDG_DATA_HOME set in the constructor; an override passed in env is not
    // taken into account.
    return folder_ / "xdg" / "com.morvenkast.desktop" / "logs";
}

void WebviewStation::read_events() {
    httplib::Client client("127.0.0.1", port_);
    // The stream may stay silent for long stretches, which a short read timeout would take for a
    // dead connection.
    client.set_read_timeout(3600, 0);
    std::string buffer;
    client.Get(std::string("/ipc/events?token=") + kToken, [&](const char* data, size_t size) {
        // Pieces arrive cut at arbitrary points, so bytes are collected until a blank line ends a
        // message. One piece may complete several messages, or none.
        buffer.append(data, size);
        for (auto end = buffer.find("\n\n"); end != std::string::npos; end = buffer.find("\n\n")) {
            std::string message = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            std::lock_guard lock(events_mutex_);
            if (message.starts_with(": connected")) stream_open_ = true;
            if (message.starts_with("data: ")) {
                // Skips the six characters of "data: ". A message without a payload is stored with
                // a null one.
                auto parsed = nlohmann::ordered_json::parse(message.substr(6));
                events_.push_back({parsed["event"].get<std::string>(),
                                   parsed.value("payload", nlohmann::ordered_json())});
            }
            // Set for each message, comment lines included, so these also restart the quiet time
            // in settle().
            last_event_ = std::chrono::steady_clock::now();
            events_cv_.notify_all();
        }
        return true;
    });
}

std::string WebviewStation::post(const std::string& name, const std::string& body,
                                 std::chrono::seconds timeout) const {
    // A client of its own per call, separate from the connection that carries the events.
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(timeout);
    httplib::Headers headers{{"X-Morvenkast-Token", kToken}};
    auto res = client.Post(("/ipc/" + name).c_str(), headers, body, "application/json");
    // The HTTP status is not looked at: an error reply returns its body like any other.
    return res ? res->body : std::string();
}

nlohmann::ordered_json WebviewStation::invoke(const std::string& name,
                                              const nlohmann::json& args) const {
    const std::string body = post(name, args.dump());
    // No answer becomes a JSON null, since parsing an empty text would throw.
    if (body.empty()) return nullptr;
    return nlohmann::ordered_json::parse(body);
}

nlohmann::ordered_json WebviewStation::call(const std::string& name,
                                            const nlohmann::json& payload) const {
    return invoke(name, nlohmann::json{{"payload", payload}});
}

std::optional<WebviewStation::Event> WebviewStation::wait_event(const std::string& name,
                                                                std::chrono::milliseconds timeout,
                                                                std::size_t skip) {
    std::unique_lock lock(events_mutex_);
    std::optional<Event> found;
    // The whole list is searched on each wake-up, so an event that came before this call counts as
    // well. With events A, B, A and skip 1, a wait for A returns the third entry. To wait for a
    // new event, take events(name).size() before the command and pass it as skip.
    events_cv_.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const auto& e : events_) {
            if (e.name != name) continue;
            if (seen++ == skip) {
                found = e;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<WebviewStation::Event> WebviewStation::events(const std::string& name) const {
    std::lock_guard lock(events_mutex_);
    std::vector<Event> out;
    for (const auto& e : events_)
        if (e.name == name) out.push_back(e);
    return out;
}

void WebviewStation::settle(std::chrono::milliseconds quiet) {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    std::unique_lock lock(events_mutex_);
    // The quiet time is counted from this call, not from an event long past, so a command just
    // sent has the full span to produce one.
    last_event_ = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() - last_event_ >= quiet) return;
        // Releases the mutex so the reader can add events. A quiet time of 150 ms is checked at
        // least about every 50 ms; after 3 seconds the loop gives up without telling the caller.
        events_cv_.wait_for(lock, quiet / 3);
    }
}

}  // namespace support
