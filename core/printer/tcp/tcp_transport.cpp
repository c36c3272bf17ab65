#include "core/printer/tcp/tcp_transport.h"
#include "core/common/text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

namespace printer::tcp {

namespace io = platform::io;
namespace net = platform::net;

namespace {

constexpr std::string_view kWriteContext = "TCP printer write";

// The job is not known to be taken: the printer acknowledged less than all of it within the
// wait, or ended the connection first. `unacknowledged` is what was still queued then, when
// known; the end of the stream, queued under "eof", is no byte of the job.
std::unexpected<TransportError> not_taken(IoError cause, std::optional<std::size_t> unacknowledged,
                                          bool end_queued, std::size_t bytes) {
    std::size_t pending = unacknowledged.value_or(bytes);
    if (end_queued && unacknowledged && pending > 0) --pending;
    const std::size_t taken = bytes - std::min(pending, bytes);
    cause.text =
        cause.timed_out()
            ? fmt::format("the printer acknowledged {} of {} bytes and no more within {} ms", taken,
                          bytes, kTcpWriteTimeout.count())
            : fmt::format(
                  "the printer closed the connection after acknowledging {} of "
                  "{} bytes: {}",
                  taken, bytes, cause.text);
    return std::unexpected(transport_write_failure(cause, bytes, "flush", kWriteContext));
}

// Waits until the printer's TCP acknowledged every byte sent (and the end of the stream, once
// shut down). A reset is never an acknowledgement: a printer's stack resets a connection when
// its program closes with bytes unread, and then the queue reads empty.
TransportResult<void> wait_taken(net::TcpSocket& socket, bool end_queued, std::size_t bytes) {
    auto acknowledged = socket.wait_acknowledged(kTcpWriteTimeout);
    if (acknowledged) return {};
    const IoError& cause = acknowledged.error();
    std::optional<std::size_t> pending;
    if (cause.kind == io::ErrorKind::disconnected) {
        if (cause.bytes_done != std::numeric_limits<std::size_t>::max()) pending = cause.bytes_done;
    } else if (auto queued = socket.unacknowledged()) {
        pending = *queued;
    }
    return not_taken(cause, pending, end_queued, bytes);
}

// Bytes handed to the kernel are not bytes the printer took: a printer that stopped reading
// leaves them queued here once its window is full, and one that closed early resets the
// connection. The job counts as delivered only once the printer's TCP has acknowledged every
// byte and the connection was not reset. Under the "eof" boundary the end of the stream goes
// first, so a printer that reads to the end and closes answers at once; one that never closes
// is done once everything is acknowledged.
TransportResult<void> confirm_tcp_job_taken(net::TcpSocket& socket, bool end_of_stream,
                                            std::size_t bytes) {
    if (end_of_stream) {
        if (auto s = socket.shutdown_write(); !s) return not_taken(s.error(), {}, false, bytes);
    }
    return wait_taken(socket, end_of_stream, bytes);
}

}  // namespace

bool take_waiting(net::TcpSocket& socket, StatusTally& tally, std::string_view protocol,
                  std::size_t* got, std::size_t limit) {
    std::uint8_t chunk[512];
    while (!got || *got < limit) {
        auto n = socket.receive_waiting(chunk);
        if (!n) return true;
        if (*n == 0) return false;
        tally.take(protocol, std::span(chunk, *n));
        if (got) *got += *n;
    }
    return false;
}

StatusExchange ask_status_queries(net::TcpSocket& socket, StatusTally& tally,
                                  std::string_view protocol, const Bytes& command,
                                  std::chrono::milliseconds wait, std::chrono::milliseconds settle,
                                  std::size_t count) {
    StatusExchange out;
    auto ended = [&](StatusExchange::End end, IoError cause = {}) {
        out.end = end;
        out.cause = std::move(cause);
        out.answer = tally.answer(protocol);
        return out;
    };
    Bytes queries;
    for (std::size_t i = 0; i < count; ++i)
        queries.insert(queries.end(), command.begin(), command.end());
    if (auto s = socket.send_all(queries); !s) return ended(StatusExchange::End::unsent, s.error());
    tally.queries += count;
    out.answers_before = tally.answers;
    // Once the tally counts a printer's bytes in pairs, the answers before are pairs too.
    std::size_t counted_in = tally.copies;
    auto recount = [&] {
        if (tally.copies == counted_in) return;
        out.answers_before = out.answers_before * counted_in / tally.copies;
        counted_in = tally.copies;
    };
    auto take = [&](std::span<const std::uint8_t> bytes) {
        tally.take(protocol, bytes);
        recount();
    };
    using Clock = std::chrono::steady_clock;
    const auto asked_at = Clock::now();
    const auto deadline = asked_at + wait;
    std::optional<Clock::time_point> first_answer_at;  // of this exchange
    Clock::time_point last_byte_at = asked_at;
    std::uint8_t chunk[512];
    // An answer begun and still owed is waited for: a real printer's answer may come in parts,
    // also once the count is made up (one answer may have been sent unasked).
    auto owed_in_part = [&] { return tally.stray() && tally.answers <= tally.queries; };
    // Reads what arrives until `until()` or `done`; false when the exchange ended on the way.
    auto read_until = [&](auto until, auto done) -> std::optional<StatusExchange> {
        while (!done()) {
            if (out.received >= kMaxStatusAnswer) return ended(StatusExchange::End::flood);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until() - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            if (auto s = socket.set_read_timeout(left); !s)
                return ended(StatusExchange::End::closed, s.error());
            auto n = socket.receive(chunk);
            if (n && *n > 0) {
                out.received += *n;
                last_byte_at = Clock::now();
                take(std::span(chunk, *n));
                if (!first_answer_at && tally.answers > out.answers_before)
                    first_answer_at = last_byte_at;
                if (tally.too_many()) return ended(StatusExchange::End::too_many);
                continue;
            }
            if (!n && n.error().timed_out()) continue;  // the time decides
            return ended(
                StatusExchange::End::closed,
                n ? io::io_fail(io::ErrorKind::disconnected, "end of stream").error() : n.error());
        }
        return std::nullopt;
    };
    // A question that is to tell how the printer answers (`settle` given) waits for the answers
    // it owes only while the printer keeps answering: once a whole answer came and the printer
    // then fell quiet for the station's listen (or, for a slow printer, as long as its first
    // answer took), it answers in another rhythm (only the first query of a connection, one
    // answer per read) and waiting on for the answers it will never send only delays the label.
    // The proof behind a label gives its printer the whole wait.
    auto until = [&] {
        if (settle.count() <= 0 || !first_answer_at || owed_in_part()) return deadline;
        const Clock::duration listen =
            std::max<Clock::duration>(settle, *first_answer_at - asked_at);
        return std::min(deadline, last_byte_at + listen);
    };
    auto proved = [&] { return tally.proves_last_label() && !owed_in_part(); };
    for (;;) {
        if (auto end = read_until(until, proved)) return *end;
        if (!proved())
            return ended(tally.proves_last_label() ? StatusExchange::End::unfinished
                                                   : StatusExchange::End::short_of_answers);
        // What came with the answer belongs to it: more answers or stray bytes make it no
        // well-formed one. The rest of an answer begun meanwhile is waited for.
        (void)take_waiting(socket, tally, protocol, &out.received, kMaxStatusAnswer);
        recount();
        if (tally.too_many()) return ended(StatusExchange::End::too_many);
        if (proved()) break;
    }
    // A question that is to tell how the printer answers listens a little longer: a printer
    // that answers every query twice sends its extra answers right behind the first ones.
    for (auto quiet_until = Clock::now() + settle; settle.count() > 0;) {
        const std::size_t before = out.received;
        if (auto end = read_until([&] { return quiet_until; }, [] { return false; }))
            if (end->end != StatusExchange::End::closed) return *end;
        if (out.received == before) break;
        quiet_until = Clock::now() + settle;
    }
    return ended(tally.stray() ? StatusExchange::End::unfinished : StatusExchange::End::proved);
}

namespace {

// For a printer that answers its status: once its TCP took the whole label, two queries go out
// right behind it, and the label counts as read once the connection's answers (counted from
// its start, not thrown away) number its queries: one answer the printer may have sent unasked
// cannot make up the count (see StatusTally). The last answer is returned; what it says about
// the printer is for the caller.
TransportResult<Bytes> confirm_by_status(net::TcpSocket& socket, StatusTally& tally,
                                         const PrinterDeviceConfig& config, const Bytes& command,
                                         std::size_t bytes, bool answer_bytes_known,
                                         bool& unanswered) {
    auto uncertain = [&](IoError cause, std::string text) {
        cause.text = std::move(text);
        return std::unexpected(transport_write_failure(cause, bytes, "flush", kWriteContext));
    };
    auto too_many = [&] {
        return uncertain(io::io_fail(io::ErrorKind::other, "too many answers").error(),
                         fmt::format("the printer sent {} status answers on this connection to "
                                     "{} status queries, more than it was asked for, so none "
                                     "proves it read the label",
                                     tally.answers, tally.queries));
    };
    const std::string_view protocol = config.protocol;
    if (auto taken = wait_taken(socket, false, bytes); !taken)
        return std::unexpected(taken.error());
    if (take_waiting(socket, tally, protocol) || socket.peer_closed())
        return uncertain(io::io_fail(io::ErrorKind::disconnected, "closed").error(),
                         "the printer closed the connection before the status query after the "
                         "label");
    if (tally.too_many()) return too_many();
    StatusExchange asked = ask_status_queries(socket, tally, protocol, command, kTcpStatusWait);
    using End = StatusExchange::End;
    // A TSPL printer not yet known to send each answer once or twice may have sent one status
    // unasked as a byte and its copy, which counted one by one numbers the two queries behind
    // the label: one more query tells them apart, as only a printer that read the label answers
    // it (a printer that sends every byte twice has shown it by then).
    std::size_t behind = kStatusQueriesBehindLabel;
    const auto outnumbered = [&] {
        return answer_bytes_known || tally.copies == 2 || tally.outnumbers_copies(behind);
    };
    if (protocol == "tspl" && (asked.end == End::proved || asked.end == End::unfinished) &&
        !outnumbered()) {
        const std::size_t copies_before = tally.copies;
        StatusExchange more =
            ask_status_queries(socket, tally, protocol, command, kTcpStatusWait, {}, 1);
        ++behind;
        more.answers_before = asked.answers_before * copies_before / tally.copies;
        more.received += asked.received;
        asked = std::move(more);
        if ((asked.end == End::proved || asked.end == End::unfinished) && !outnumbered())
            asked.end = End::short_of_answers;
    }
    const auto timed_out = io::io_fail(io::ErrorKind::timed_out, "no answer").error();
    const std::size_t whole =
        tally.answers > asked.answers_before ? tally.answers - asked.answers_before : 0;
    // Its answers no longer prove its labels: none, too few, too many or endless bytes.
    unanswered =
        asked.end == End::short_of_answers || asked.end == End::too_many || asked.end == End::flood;
    switch (asked.end) {
        case End::proved:
        case End::unfinished:
            break;
        case End::unsent:
            return uncertain(asked.cause, fmt::format("the printer did not take the status query "
                                                      "after the label: {}",
                                                      asked.cause.text));
        case End::too_many:
            return too_many();
        case End::flood:
            return uncertain(io::io_fail(io::ErrorKind::other, "no answer").error(),
                             fmt::format("the printer sent {} bytes after the status query "
                                         "behind the label without a whole status answer",
                                         asked.received));
        case End::closed:
            return uncertain(asked.cause, fmt::format("the printer closed the connection without a "
                                                      "whole answer to the status query after "
                                                      "the label ({})",
                                                      asked.cause.text));
        case End::short_of_answers:
            return uncertain(
                timed_out,
                asked.received == 0
                    ? fmt::format("the printer did not answer the status query after the "
                                  "label within {} ms; it may not have read the label",
                                  kTcpStatusWait.count())
                : whole == 0
                    ? fmt::format("the printer answered the status query after the label with "
                                  "{} bytes, not a whole status answer, within {} ms",
                                  asked.received, kTcpStatusWait.count())
                    : fmt::format("the printer sent {} of the {} status answers owed after the "
                                  "label within {} ms; one it may have sent unasked, so it may "
                                  "not have read the label",
                                  whole, tally.queries - asked.answers_before,
                                  kTcpStatusWait.count()));
    }
    // The end of the stream is the job's end under "eof"; the label is read already.
    if (!use_tcp_stream_boundary(config)) (void)socket.shutdown_write();
    return asked.answer;
}

}  // namespace

void close_tcp_connection(TcpPrinterConnection& conn) {
    if (conn.socket) conn.socket->shutdown_and_close();
    conn.socket.reset();
    conn.key.reset();
    conn.last_used.reset();
    conn.keep_open = false;
    conn.tally = {};
    conn.copies_until.reset();
    conn.copies_listened = false;
    conn.answer_bytes_known = false;
}

namespace {

// Reads what the printer sends on a kept connection until `conn.copies_until`, into its tally;
// true when it listened that long.
bool listen_for_copies(TcpPrinterConnection& conn, std::string_view protocol) {
    using Clock = std::chrono::steady_clock;
    const auto until = *conn.copies_until;
    conn.copies_until.reset();
    conn.copies_listened = true;
    std::uint8_t chunk[512];
    for (std::size_t got = 0; got < kMaxStatusAnswer;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return true;
        if (!conn.socket->set_read_timeout(left)) return false;
        auto n = conn.socket->receive(chunk);
        if (!n && n.error().timed_out()) return true;
        // Its end or failure is found as the label goes.
        if (!n || *n == 0) return false;
        conn.tally.take(protocol, std::span(chunk, *n));
        got += *n;
    }
    return false;
}

}  // namespace

TransportResult<net::Endpoint> resolve_tcp_address(const PrinterDeviceConfig& config) {
    const std::string host = config.ip.value_or("");
    const auto port = config.effective_port();
    auto found = net::resolve(host, static_cast<std::uint16_t>(port));
    if (!found) return std::unexpected(transport_error("TCP printer resolve", found.error()));
    if (found->empty())
        return transport_fail(
            fmt::format("TCP printer address did not resolve: {}:{}", host, port));
    return found->front();
}

TransportResult<void> ensure_tcp_connection(TcpPrinterConnection& conn,
                                            const PrinterDeviceConfig& config, bool* reconnected) {
    const std::string key = physical_key(config);
    if (conn.key != key) close_tcp_connection(conn);
    if (conn.socket) {
        // A printer that closed an idle connection (power cycle, its own idle time-out) would
        // swallow the next label without a word; check before reusing. Mostly it sent nothing
        // and closed nothing since the last job, which one look tells.
        if (conn.socket->quiet()) return {};
        // What it sent meanwhile is counted first: it may be an answer still owed.
        if (!take_waiting(*conn.socket, conn.tally, config.protocol) && !conn.socket->peer_closed())
            return {};
        close_tcp_connection(conn);
        if (reconnected) *reconnected = true;
    }
    auto address = resolve_tcp_address(config);
    if (!address) return std::unexpected(address.error());
    auto socket = net::TcpSocket::connect(*address, kTcpConnectTimeout);
    if (!socket)
        return std::unexpected(
            transport_error("TCP printer connect " + address->to_string(), socket.error()));
    if (auto s = socket->set_write_timeout(kTcpWriteTimeout); !s)
        return std::unexpected(transport_error("TCP printer write timeout", s.error()));
    if (auto s = socket->set_no_delay(true); !s)
        return std::unexpected(transport_error("TCP printer TCP_NODELAY", s.error()));
    conn.socket = std::move(*socket);
    conn.key = key;
    conn.tally = {};
    // A printer known to send every status byte twice has its bytes counted in pairs at once.
    const std::size_t answer_bytes = config.protocol == "tspl" && conn.status_answers
                                         ? conn.status_answers->answer_bytes(config)
                                         : 0;
    if (answer_bytes == 2) conn.tally.copies = 2;
    conn.answer_bytes_known = answer_bytes > 0;
    conn.copies_until.reset();
    conn.copies_listened = false;
    return {};
}

bool use_tcp_stream_boundary(const PrinterDeviceConfig& config) {
    if (config.connection != "tcp") return false;
    if (config.tcp_job_boundary == "eof") return false;
    if (config.tcp_job_boundary == "stream") return true;
    std::string host = std::string(common::trim_unicode_space(config.ip.value_or("")));
    while (!host.empty() && host.front() == '[') host.erase(host.begin());
    while (!host.empty() && host.back() == ']') host.pop_back();
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (common::ascii_lower(host) == "localhost") return false;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) return false;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) return false;
    static constexpr std::string_view kStreamProtocols[] = {"zpl",  "epl",  "dpl",  "tspl",
                                                            "cpcl", "sbpl", "image"};
    for (auto p : kStreamProtocols)
        if (config.protocol == p) return true;
    return false;
}

void apply_tcp_boundary(TcpPrinterConnection& conn, const PrinterDeviceConfig& config) {
    conn.keep_open = use_tcp_stream_boundary(config);
    conn.last_used = std::chrono::steady_clock::now();
    if (!conn.keep_open) close_tcp_connection(conn);
}

TransportResult<SendResult> send_tcp_raw(TcpPrinterConnection& conn,
                                         const PrinterDeviceConfig& config, const Bytes& payload,
                                         TransportCounters& counters) {
    const bool reuse_candidate = conn.socket && conn.key == physical_key(config);
    for (std::uint8_t attempt = 1; attempt <= 2; ++attempt) {
        bool reconnected = false;
        // No copy came for as long as one would: each of its answers is one byte.
        if (conn.copies_until && conn.socket && conn.key == physical_key(config) &&
            listen_for_copies(conn, config.protocol) && conn.tally.copies == 1 &&
            conn.status_answers) {
            conn.status_answers->answers_in(config, 1);
            conn.answer_bytes_known = true;
        }
        if (auto s = ensure_tcp_connection(conn, config, &reconnected); !s) {
            if (s.error().timed_out || attempt == 2) return std::unexpected(s.error());
            counters.reconnects.fetch_add(1);
            close_tcp_connection(conn);
            continue;
        }
        if (reconnected) counters.reconnects.fetch_add(1);
        auto sent = conn.socket->send_all(payload);
        conn.unanswered = false;
        if (sent) {
            const auto command = status_command(config.protocol);
            const bool ask = command && conn.status_answers && conn.status_answers->answers(config);
            std::optional<Bytes> answer;
            TransportResult<void> taken;
            if (ask) {
                auto answered =
                    confirm_by_status(*conn.socket, conn.tally, config, *command, payload.size(),
                                      conn.answer_bytes_known, conn.unanswered);
                if (answered)
                    answer = std::move(*answered);
                else
                    taken = std::unexpected(std::move(answered.error()));
            } else {
                taken = confirm_tcp_job_taken(*conn.socket, !use_tcp_stream_boundary(config),
                                              payload.size());
            }
            // A printer seen to send every status byte twice is counted so on its later
            // connections; the next label on a connection still counted byte by byte waits for
            // the copies the answers just read may still have on their way.
            if (ask && config.protocol == "tspl") {
                if (conn.tally.copies == 2) {
                    conn.status_answers->answers_in(config, 2);
                    conn.answer_bytes_known = true;
                } else if (answer && !conn.copies_listened) {
                    conn.copies_until = std::chrono::steady_clock::now() + kStatusCopyListen;
                }
            }
            if (!taken) {
                // Never retried: the printer may hold part or all of the job.
                close_tcp_connection(conn);
                return std::unexpected(std::move(taken.error()));
            }
            apply_tcp_boundary(conn, config);
            return SendResult{payload.size(), attempt,
                              reuse_candidate && attempt == 1 && !reconnected, std::move(answer)};
        }
        const io::IoError& cause = sent.error();
        const bool retry = attempt == 1 && cause.bytes_done == 0 && !cause.timed_out();
        TransportError err =
            transport_write_failure(cause, cause.bytes_done, "write", "TCP printer write");
        close_tcp_connection(conn);
        if (!retry) return std::unexpected(std::move(err));
        counters.reconnects.fetch_add(1);
    }
    return transport_fail("TCP printer write: no attempt left");
}

}  // namespace printer::tcp
