/*
 * Runs the thread that keeps a scale connected and feeds its readings to the host.
 * start_scale_worker checks the configuration, ends the old worker, takes a new generation and
 * starts a Worker, which either simulates readings or loops over opening a transport, running it
 * until it fails, and pausing. Within a connection, one loop polls, reads, cuts bytes into frames
 * and hands them to the reading filter. Statuses, readings and errors are emitted only while the
 * worker's generation is current.
 */
#include "core/scale/worker.h"

#include "core/scale/frame_buffer.h"
#include "core/scale/protocols.h"
#include "core/scale/reading.h"
#include "core/scale/transport_open.h"
#include "platform/serial/serial.h"
#include "platform/thread/worker.h"

#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace scale {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A scale that is asked for its weight and gives no answer this long is no longer connected.
constexpr auto kSilenceBeforeConnecting = 3s;
constexpr auto kFirstPause = 250ms;
constexpr auto kLongestPause = 2000ms;
// An unchanged error text is emitted again only after this long; the log gets each failure.
constexpr auto kErrorRepeatInterval = 10s;

// Only the letters A to Z change, independent of the locale, so the bytes of non-ASCII characters
// in an error text stay intact.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// One open connection to the scale, serial or TCP.
class Transport {
  public:
    // Transports are owned through unique_ptr<Transport>, so the virtual destructor is what lets
    // the derived port or socket be released.
    virtual ~Transport() = default;
    // Bytes read (0: nothing this time), or the failure text that ends the connection run;
    // a time-out is reported as 0 with timed_out set.
    struct ReadResult {
        std::size_t count = 0;
        bool timed_out = false;
    };
    virtual common::Result<ReadResult> read(std::span<std::uint8_t> buffer) = 0;
    virtual common::Status send_poll(std::span<const std::uint8_t> request) = 0;
    virtual bool is_serial() const = 0;
};

class SerialTransport final : public Transport {
  public:
    explicit SerialTransport(platform::serial::SerialPort port) : port_(std::move(port)) {}
    common::Result<ReadResult> read(std::span<std::uint8_t> buffer) override {
        auto n = port_.read(buffer);
        // A count of 0 is passed on as a quiet moment, not a failure, unlike on TCP.
        if (n) return ReadResult{*n, false};
        if (n.error().timed_out()) return ReadResult{0, true};
        return common::fail("scale read", n.error().text);
    }
    common::Status send_poll(std::span<const std::uint8_t> request) override {
        if (auto w = port_.write_all(request); !w)
            return common::fail("scale poll write", w.error().text);
        if (auto f = port_.flush(); !f) return common::fail("scale poll flush", f.error().text);
        return common::ok();
    }
    bool is_serial() const override { return true; }

  private:
    platform::serial::SerialPort port_;
};

class TcpTransport final : public Transport {
  public:
    explicit TcpTransport(platform::net::TcpSocket socket) : socket_(std::move(socket)) {}
    common::Result<ReadResult> read(std::span<std::uint8_t> buffer) override {
        auto n = socket_.receive(buffer);
        // A TCP receive of 0 bytes into a non-empty buffer means the peer has closed its side, so
        // the run must end for the loop to reconnect.
        if (n && *n == 0) return common::fail("TCP scale closed the connection");
        if (n) return ReadResult{*n, false};
        if (n.error().timed_out()) return ReadResult{0, true};
        return common::fail("scale read", n.error().text);
    }
    common::Status send_poll(std::span<const std::uint8_t> request) override {
        if (auto w = socket_.send_all(request); !w) {
            return common::fail("scale poll write", w.error().text);
        }
        return common::ok();
    }
    bool is_serial() const override { return false; }

  private:
    platform::net::TcpSocket socket_;
};

// Lives on the worker thread for one generation. It refers to the ScaleState without owning it, so
// the state must outlive the thread; stopping joins the thread for that reason.
class Worker {
  public:
    Worker(ScaleState& state, std::shared_ptr<common::RuntimeEventSink> sink, ScaleConfig config,
           std::uint64_t generation, std::stop_token stop)
        : state_(state),
          sink_(std::move(sink)),
          config_(std::move(config)),
          generation_(generation),
          stop_(std::move(stop)),
          row_(protocol_by_id(config_.protocol_id)) {}

    void run() {
        // A row whose id differs from the configured one shows that the lookup fell back to
        // another protocol.
        if (row_.id != config_.protocol_id) {
            log("WARN",
                "unknown scale protocol '" + config_.protocol_id + "'; generic parser selected");
        }
        if (config_.type == "simulator") {
            run_simulator();
        } else {
            run_connection_loop();
        }
        // After a stop the generation has already moved on, so this status is dropped;
        // disconnect_scale announces the end itself.
        status(ScaleStatus::disconnected);
    }

  private:
    bool current() const {
        // The stop token ends the loops and wakes the pauses; the generation also ends a worker
        // that has been replaced before the stop request reaches it.
        return !stop_.stop_requested() && state_.generation.load() == generation_;
    }
    void status(ScaleStatus s) { emit_scale_status(state_, *sink_, generation_, s); }
    void log(std::string_view level, const std::string& message) {
        sink_->log("scale", level, message);
    }

    void run_simulator() {
        status(ScaleStatus::connected);
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
        std::uint64_t seed = ns > 0 ? static_cast<std::uint64_t>(ns) : 1;
        // Each draw steps the seed with arithmetic that wraps at 64 bits. The shift leaves the top
        // 53 bits, which a double holds exactly, and scaling by 2 to the power of -53 gives a
        // value from 0 up to but not including 1.
        auto draw = [&seed] {
            seed = seed * 6364136223846793005ULL + 1;
            return static_cast<double>(seed >> 11) * 0x1.0p-53;
        };
        // A polling interval of 200 ms is raised to 700 ms; one of 1000 ms is kept.
        auto period = std::max(std::chrono::milliseconds(config_.polling_interval),
                               std::chrono::milliseconds(700));
        ReadingFilter filter(config_.stability_count);
        while (current()) {
            ScaleReading reading;
            // About one reading in five is an empty scale. The others lie between 0.5 and 5.5,
            // rounded to three decimals: a second draw of 0.25 gives 0.25 * 5 + 0.5 = 1.75.
            reading.weight = draw() > 0.8 ? 0.0 : std::round((draw() * 5.0 + 0.5) * 1000) / 1000;
            reading.stable = draw() > 0.2;
            publish_one(state_, *sink_, generation_, filter, reading);
            if (sleep_unless_stopped(stop_, period)) break;
        }
    }

    // Tries to open and run the connection until the worker is stopped or replaced. The pauses
    // after successive failures are 250, 500, 1000 and 2000 ms, then stay at 2000 ms.
    void run_connection_loop() {
        auto pause = std::chrono::milliseconds(kFirstPause);
        while (current()) {
            // The first attempt counts too, so the counter is 1 before anything has failed.
            state_.reconnect_attempts.fetch_add(1);
            status(ScaleStatus::reconnecting);
            std::string failure;
            {
                auto transport = open_transport();
                if (!transport) {
                    failure = transport.error().text;
                } else {
                    auto run = connection_run(**transport);
                    if (run) return;  // stopped or replaced
                    failure = run.error().text;
                }
            }  // the port or socket is released before the pause
            // A stop may arrive while opening or reading fails; leaving here keeps that failure
            // from being logged as a lost scale.
            if (!current()) return;
            status(ScaleStatus::disconnected);
            report(failure);
            bool stopped = sleep_unless_stopped(stop_, pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(kLongestPause));
            if (stopped) return;
        }
    }

    common::Result<std::unique_ptr<Transport>> open_transport() {
        if (config_.type == "serial") return open_serial();
        // The simulator was handled in run, so each type other than serial is opened as TCP.
        return open_tcp();
    }

    common::Result<std::unique_ptr<Transport>> open_serial() {
        std::string path = config_.path.value_or("");
        std::uint32_t speed = config_.baud_rate.value_or(row_.default_baud_rate);
        auto port = open_serial_scale(path, row_, speed);
        if (!port) return std::unexpected(port.error());
        // An open line does not yet prove that a scale is there. The status becomes connected only
        // when publish_reading gets a reading out of a frame.
        status(ScaleStatus::connecting);
        log("INFO", "serial scale opened " + path + " at " + std::to_string(speed));
        return std::make_unique<SerialTransport>(std::move(*port));
    }

    common::Result<std::unique_ptr<Transport>> open_tcp() {
        auto socket = connect_tcp_scale(config_.host.value_or(""), config_.port.value_or(0));
        if (!socket) return std::unexpected(socket.error());
        status(ScaleStatus::connecting);
        log("INFO", "TCP scale connected to " + socket->peer().to_string());
        return std::make_unique<TcpTransport>(std::move(*socket));
    }

    // Runs until the transport fails (its text) or the worker is stopped (success).
    common::Status connection_run(Transport& transport) {
        auto poll = build_poll_request(row_);
        // Only a scale that is asked can fall silent: one that sends when its weight changes
        // stays connected with its last reading while the line is open (a closed or failed
        // line ends the run and is told as lost).
        const bool asked = row_.polling_required && poll.has_value();
        // Due at once, so the first request goes out on the first pass instead of one interval
        // later.
        auto next_poll = Clock::now();
        auto period = std::chrono::milliseconds(config_.polling_interval);
        // The frame buffer and the filter start empty for each connection, so half a frame or an
        // old weight from a broken line does not affect the next one.
        FrameBuffer buffer(row_.framing);
        ReadingFilter filter(config_.stability_count);
        std::array<std::uint8_t, 4096> chunk{};
        auto last_valid = Clock::now();
        bool first_logged = false;
        while (current()) {
            auto now = Clock::now();
            if (row_.polling_required && now >= next_poll) {
                if (poll) {
                    if (auto sent = transport.send_poll(*poll); !sent) return sent;
                }
                // Counted from this pass, not from the missed due time, so a late pass causes no
                // burst of requests: with a 200 ms period, a poll due at 200 but sent at 250 is
                // followed by one at 450.
                next_poll = now + period;
            }
            std::vector<Frame> frames;
            auto got = transport.read(chunk);
            if (!got) return std::unexpected(got.error());
            if (got->count > 0) {
                frames = buffer.push(std::span(chunk.data(), got->count));
            } else if (got->timed_out) {
                auto last = buffer.last_data_time();
                // Some text arrives without a line end, and only silence shows that it is
                // complete. The check runs after a read time-out; other framings are not flushed
                // on silence.
                if (row_.framing == ScaleFraming::text_lines && !buffer.empty() && last &&
                    Clock::now() - *last >= kScaleIdleFlush) {
                    frames.push_back(*buffer.take_pending());
                }
            } else if (transport.is_serial()) {
                // A serial read may return 0 bytes without timing out; the short sleep keeps the
                // loop from spinning. TCP does not get here, as its 0 is either a time-out or an
                // error.
                std::this_thread::sleep_for(5ms);
            }
            // Runs on each pass, even without frames, because a scale that went quiet after a move
            // sends nothing more to trigger it. A move held 50 ms after a publication goes out on
            // the first pass at 120 ms or later.
            publish_held(state_, *sink_, generation_, filter);
            if (!frames.empty() &&
                publish_reading(state_, *sink_, row_.parser_kind, generation_, filter, frames)) {
                // Any parsed reading counts, even one the filter suppresses, so a resting scale
                // that repeats its weight is not taken for silent.
                last_valid = now;
                if (!first_logged) {
                    first_logged = true;
                    log("INFO", "scale first valid frame: protocol=" + std::string(row_.id));
                }
            }
            // The line stays open and polling goes on; the next frame with a reading sets
            // connected again. Testing for connected first means the change is made once per
            // silence.
            if (asked && state_.current_status() == ScaleStatus::connected &&
                Clock::now() - last_valid > kSilenceBeforeConnecting) {
                status(ScaleStatus::connecting);
            }
        }
        return common::ok();
    }

    void report(const std::string& failure) {
        // Classifying comes before the comparison below, so differently worded failures with the
        // same code count as one repeated error.
        std::string text = config_.type == "serial"
                               ? classify_serial_failure(failure, config_.path.value_or(""))
                               : failure;
        log("WARN", "scale transport: " + text);
        auto now = Clock::now();
        // The time is that of the last emitted error, not of the last failure. With the same text
        // at 0, 4 and 11 s, the first and third are emitted; a different text goes out at once.
        if (last_error_ && *last_error_ == text && now - last_error_time_ < kErrorRepeatInterval) {
            return;
        }
        if (state_.generation.load() != generation_) return;
        sink_->emit({"scale-error", nlohmann::json(text)});
        last_error_ = text;
        last_error_time_ = now;
    }

    ScaleState& state_;
    std::shared_ptr<common::RuntimeEventSink> sink_;
    // Must stay declared before row_: members are initialised in declaration order, and row_ is
    // looked up from config_.protocol_id after the constructor argument has been moved from.
    ScaleConfig config_;
    std::uint64_t generation_;
    std::stop_token stop_;
    const ScaleProtocol& row_;
    std::optional<std::string> last_error_;
    Clock::time_point last_error_time_{};
};

}  // namespace

bool sleep_unless_stopped(std::stop_token stop, std::chrono::milliseconds duration) {
    std::mutex pause_mutex;
    std::condition_variable_any pause;
    std::unique_lock lock(pause_mutex);
    // Nothing notifies this local condition variable and the predicate stays false, so the wait
    // ends only when the time is up or a stop is requested. A stop therefore cuts a long pause
    // short.
    pause.wait_for(lock, stop, duration, [] { return false; });
    return stop.stop_requested();
}

common::Result<platform::net::Endpoint> resolve_tcp_scale(const std::string& host,
                                                          std::uint16_t port) {
    std::string where = host + ":" + std::to_string(port);
    auto found = platform::net::resolve(host, port);
    if (!found) return common::fail("failed to resolve TCP scale " + where, found.error().text);
    if (found->empty()) {
        return common::fail("TCP scale address " + where + " resolved to no endpoints");
    }
    // Only the first endpoint is used; a later one is not tried if connecting to it fails.
    return found->front();
}

// Maps the wording of an error to a code the host can act on, followed by the port: "serial open
// COM3: Access denied" with port COM3 becomes "serial_access_denied|COM3". The search runs on
// lowered text, so the words listed here must be in lower case. Unmatched text is returned as it
// came.
std::string classify_serial_failure(std::string_view failure, std::string_view port) {
    std::string lower = lower_ascii(failure);
    auto has = [&lower](std::string_view word) { return lower.find(word) != std::string::npos; };
    if (has("access denied") || has("permission denied") || has("in use")) {
        return "serial_access_denied|" + std::string(port);
    }
    if (has("not found") || has("no such file") || has("cannot find")) {
        return "serial_not_found|" + std::string(port);
    }
    return std::string(failure);
}

common::Status start_scale_worker(ScaleState& state, std::shared_ptr<common::RuntimeEventSink> sink,
                                  const json::Json& config) {
    auto checked = prepare_scale_config(config);
    if (!checked) return std::unexpected(checked.error());
    return start_scale_worker(state, std::move(sink), *checked);
}

common::Status start_scale_worker(ScaleState& state, std::shared_ptr<common::RuntimeEventSink> sink,
                                  const ScaleConfig& config) {
    // Checked before anything is stopped, so a rejected configuration leaves the running worker
    // alone.
    auto checked = check_scale_config(config);
    if (!checked) return std::unexpected(checked.error());
    // Held until the new thread is adopted, so a second start or a stop cannot slip in between.
    // That is why stop_current_worker is called here: stop_worker would lock the same mutex again.
    std::lock_guard control(state.control_mutex());
    state.stop_current_worker();
    // The old thread has been joined by now, so it cannot add to the counters after they are
    // cleared.
    state.received_frames = 0;
    state.emitted_readings = 0;
    state.dropped_readings = 0;
    state.reconnect_attempts = 0;
    state.bad_checksum_frames = 0;
    // fetch_add returns the old value, hence the + 1. Together with the stop above a start raises
    // the number by 2: from 4 the stop makes it 5 and the new worker gets 6.
    std::uint64_t generation = state.generation.fetch_add(1) + 1;
    state.install(*checked);
    sink->emit({"scale-status", nlohmann::json("reconnecting")});

    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto thread = platform::thread::start_worker(
        "morvenkast-scale",
        [&state, sink, cfg = *checked, generation, finished](std::stop_token stop) {
            Worker(state, sink, cfg, generation, std::move(stop)).run();
            finished->store(true);
        });
    if (!thread) {
        state.abandon_start();
        sink->emit({"scale-status", nlohmann::json("disconnected")});
        return common::fail("failed to start scale worker", thread.error());
    }
    state.adopt_thread(std::move(*thread), finished);
    sink->log("scale", "INFO", "Backend scale worker started");
    // Success means the thread runs, not that a scale answered; connection failures arrive later
    // as events.
    return common::ok();
}

void disconnect_scale(ScaleState& state, common::RuntimeEventSink& sink) {
    state.stop_worker();
    // The stop has raised the generation, so the number is read afresh; the one from before the
    // stop would be ignored as outdated.
    emit_scale_status(state, sink, state.generation.load(), ScaleStatus::disconnected);
    sink.log("scale", "INFO", "Backend scale worker disconnected");
}

}  // namespace scale
