#include "core/printer/status/query.h"
#include "core/common/text.h"
#include "core/printer/model/status_answers.h"

#include "core/printer/spooler/spooler.h"
#include "core/printer/tcp/tcp_transport.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>

namespace printer::status {

namespace io = platform::io;
using Clock = std::chrono::steady_clock;

namespace {

StatusInterpretation no_command(const PrinterDeviceConfig& config) {
    return {{fmt::format("{} transport is reachable; {} has no generic status command",
                         config.connection, config.protocol)},
            {},
            "reachable",
            true,
            false};
}

bool collection_complete(std::string_view protocol, const Bytes& got) {
    if (protocol == "tspl") return !got.empty();
    return split_host_status_frames(
               std::string_view(reinterpret_cast<const char*>(got.data()), got.size()))
        .has_value();
}

// The exchange over any channel with write(bytes) and read(buffer, remaining time-out); read
// answers the bytes read, 0 when the collection is over (end of stream, time-out), or the
// error that ends the query.
template <class Write, class Read>
TransportResult<StatusInterpretation> exchange(
    const PrinterDeviceConfig& config, Write&& write, Read&& read,
    std::chrono::milliseconds wait = kStatusReadTimeout) {
    auto command = status_command(config.protocol);
    if (!command) return no_command(config);
    if (auto s = write(*command); !s)
        return std::unexpected(transport_error("printer status command write", s.error()));
    const auto deadline = Clock::now() + wait;
    Bytes got;
    std::uint8_t chunk[512];
    while (got.size() < kMaxStatusResponse) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (remaining.count() < 1) remaining = std::chrono::milliseconds(1);
        const std::size_t want =
            std::min<std::size_t>(sizeof chunk, kMaxStatusResponse - got.size());
        auto n = read(std::span<std::uint8_t>(chunk, want), remaining);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        got.insert(got.end(), chunk, chunk + *n);
        if (collection_complete(config.protocol, got)) break;
    }
    return interpret_response(config.protocol, std::move(got));
}

// Maps one read to the exchange's convention.
TransportResult<std::size_t> read_outcome(const io::IoResult<std::size_t>& n) {
    if (n) return *n;
    if (n.error().timed_out()) return 0;
    return std::unexpected(transport_error("printer status response read", n.error()));
}

}  // namespace

TransportResult<StatusInterpretation> exchange_serial(const PrinterDeviceConfig& config,
                                                      platform::serial::SerialPort& port) {
    return exchange(
        config,
        [&](const Bytes& cmd) -> io::IoResult<void> {
            // A late answer to an earlier query still waits in the port; read after this
            // command it would be taken for this query's answer.
            if (auto s = port.discard_input(); !s) return s;
            if (auto s = port.write_all(cmd); !s) return s;
            return port.flush();
        },
        [&](std::span<std::uint8_t> buf,
            std::chrono::milliseconds remaining) -> TransportResult<std::size_t> {
            port.set_timeout(remaining);
            return read_outcome(port.read(buf));
        });
}

std::optional<std::array<std::string, 3>> split_host_status_frames(std::string_view text) {
    // Valid UTF-8 only: a replacement character would mean the bytes were not text.
    if (!common::is_valid_utf8(text)) return std::nullopt;
    auto is_space = [](char c) {
        return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
    };
    std::array<std::string, 3> frames;
    std::size_t pos = 0;
    for (int f = 0; f < 3; ++f) {
        while (pos < text.size() && is_space(text[pos])) ++pos;
        if (pos >= text.size() || text[pos] != '\x02') return std::nullopt;
        const std::size_t end = text.find('\x03', pos + 1);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view content = text.substr(pos + 1, end - pos - 1);
        if (content.empty() || content.find('\x02') != std::string_view::npos) return std::nullopt;
        frames[f] = std::string(content);
        pos = end + 1;
    }
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos != text.size()) return std::nullopt;
    return frames;
}

namespace {

std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto comma = s.find(',', start);
        out.push_back(
            s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

bool digits(const std::string& f) {
    if (f.empty() || f.size() > 10) return false;
    for (char c : f)
        if (c < '0' || c > '9') return false;
    return true;
}

bool nonzero(const std::string& f) {
    return f.find_first_not_of('0') != std::string::npos;
}

StatusInterpretation unknown(Bytes received, std::string detail) {
    return {{std::move(detail)}, std::move(received), "unknown", true, false};
}

StatusInterpretation interpret_host_status(const std::array<std::string, 3>& frames,
                                           Bytes received) {
    const auto a = split_commas(frames[0]);
    const auto b = split_commas(frames[1]);
    const auto c = split_commas(frames[2]);
    bool valid = a.size() == 12 && b.size() == 11 && c.size() == 2;
    if (valid) {
        for (const auto& f : a) valid = valid && digits(f);
        for (std::size_t i = 0; i < b.size(); ++i)
            valid = valid && (digits(b[i]) ||
                              (i == 5 && b[i].size() == 1 && b[i][0] >= 'A' && b[i][0] <= 'Z'));
        for (const auto& f : c) valid = valid && digits(f);
    }
    auto flag = [](const std::string& f) { return f == "0" || f == "1"; };
    if (valid) {
        for (int i : {1, 2, 5, 6, 7, 9, 10, 11}) valid = valid && flag(a[i]);
        for (int i : {2, 3, 4, 7, 9}) valid = valid && flag(b[i]);
        valid = valid && flag(c[1]);
    }
    if (!valid) return unknown(std::move(received), "invalid ZPL host-status fields");

    auto set = [](const std::string& f) { return f == "1"; };
    StatusInterpretation out;
    out.received = std::move(received);
    const std::pair<bool, const char*> flags[] = {
        {set(a[1]), "paper out"},
        {set(a[2]), "paused"},
        {set(a[5]), "receive buffer full"},
        {set(a[6]), "communications diagnostic mode"},
        {set(a[7]), "partial format in progress"},
        {set(a[9]), "corrupt RAM"},
        {set(a[10]), "under temperature"},
        {set(a[11]), "over temperature"},
        {set(b[2]), "head open"},
        {set(b[3]), "ribbon out"},
        {set(b[7]), "label waiting to be removed"},
    };
    for (const auto& [on, text] : flags)
        if (on) out.details.emplace_back(text);
    if (set(b[2]))
        out.status = "head-open";
    else if (set(a[1]))
        out.status = "paper-out";
    else if (set(b[3]))
        out.status = "ribbon-out";
    else if (set(a[2]))
        out.status = "paused";
    else if (set(a[6]) || set(a[9]) || set(a[10]) || set(a[11]))
        out.status = "error";
    else if (set(a[5]))
        out.status = "buffer-full";
    else if (set(a[7]) || set(b[7]))
        out.status = "busy";
    else if (nonzero(a[4]) || nonzero(b[8]))
        out.status = "printing";
    else
        out.status = "ready";
    if (out.details.empty())
        out.details.push_back("complete ZPL host-status response reports " + out.status);
    out.reachable = true;
    out.supports_bidirectional_status = true;
    return out;
}

StatusInterpretation interpret_tspl(Bytes received) {
    StatusInterpretation out;
    const std::uint8_t byte = received.front();
    out.received = std::move(received);
    out.status = "ready";
    static constexpr std::pair<const char*, const char*> kBits[] = {
        {"head open", "head-open"},      {"paper jam", "paper-jam"}, {"paper out", "paper-out"},
        {"ribbon out", "ribbon-out"},    {"paused", "paused"},       {"printing", "printing"},
        {"other printer error", "error"}};
    for (int bit = 0; bit < 7; ++bit) {
        if (!(byte & (1u << bit))) continue;
        out.details.emplace_back(kBits[bit].first);
        const std::string state = kBits[bit].second;
        if (state != "printing" || out.status == "ready") out.status = state;
    }
    if (out.details.empty()) out.details.emplace_back("TSC real-time status reports ready");
    out.reachable = true;
    out.supports_bidirectional_status = true;
    return out;
}

}  // namespace

StatusInterpretation classify_text_response(Bytes received) {
    std::string text;
    for (std::size_t i = 0; i < received.size();) {
        // Decode leniently: only ASCII letters matter for the keywords.
        const auto b = received[i];
        text.push_back(b < 0x80 ? static_cast<char>(b) : '?');
        ++i;
    }
    text = common::ascii_upper(text);
    static constexpr std::pair<const char*, const char*> kKeywords[] = {
        {"HEAD OPEN", "head-open"},   {"PAPER JAM", "paper-jam"}, {"PAPER OUT", "paper-out"},
        {"RIBBON OUT", "ribbon-out"}, {"PAUSED", "paused"},       {"ERROR", "error"}};
    for (const auto& [keyword, status] : kKeywords) {
        if (text.find(keyword) == std::string::npos) continue;
        std::string readable = status;
        for (auto& ch : readable)
            if (ch == '-') ch = ' ';
        return {{"printer response contains " + readable}, std::move(received), status, true, true};
    }
    return unknown(std::move(received), "unrecognized status response; readiness is unknown");
}

StatusInterpretation interpret_response(std::string_view protocol, Bytes received) {
    if (received.empty())
        return unknown({}, "status command sent; readiness is unknown because no response arrived");
    if (protocol == "tspl") return interpret_tspl(std::move(received));
    if (protocol == "zpl" || protocol == "image") {
        const std::string_view text(reinterpret_cast<const char*>(received.data()),
                                    received.size());
        if (auto frames = split_host_status_frames(text))
            return interpret_host_status(*frames, std::move(received));
        for (auto b : received)
            if (b == 0x02 || b == 0x03)
                return unknown(std::move(received),
                               "incomplete or malformed ZPL host-status frames");
    }
    return classify_text_response(std::move(received));
}

bool well_formed_status_answer(std::string_view protocol, const Bytes& answer) {
    if (protocol != "tspl")
        return split_host_status_frames(
                   std::string_view(reinterpret_cast<const char*>(answer.data()), answer.size()))
            .has_value();
    // One byte of seven status bits per query. Two answers a moment apart agree but for the
    // printing bit: the bytes of a text reply ("OK") are no status, however their bits read.
    constexpr std::uint8_t kPrinting = 0x20;
    if (answer.empty() || answer.size() > 2) return false;
    if (std::any_of(answer.begin(), answer.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return false;
    return answer.size() == 1 || ((answer[0] ^ answer[1]) & ~kPrinting) == 0;
}

namespace {

// A TSPL printer's state is in its last answer byte.
StatusInterpretation interpret_answer(std::string_view protocol, const Bytes& answer) {
    return interpret_response(
        protocol, protocol == "tspl" && !answer.empty() ? Bytes{answer.back()} : answer);
}

}  // namespace

std::string held_text(PrinterHold hold) {
    return hold_text(hold);
}

std::optional<PrinterHold> said_by_answer(std::string_view protocol, const Bytes& answer) {
    if (!well_formed_status_answer(protocol, answer)) return std::nullopt;
    const StatusInterpretation in = interpret_answer(protocol, answer);
    if (in.status == "unknown") return std::nullopt;
    return hold_of_status(in.status);
}

std::optional<PrinterHold> said_in_report(const PrinterStatusReport& report) {
    if (report.status == "unknown") return std::nullopt;
    return hold_of_status(report.status);
}

AnswerBehindLabel read_answer_behind_label(std::string_view protocol, const Bytes& answer) {
    const std::string preview =
        readable_preview(answer.data(), std::min<std::size_t>(64, answer.size()));
    const auto said = said_by_answer(protocol, answer);
    if (!said)
        return {PrinterHold::none,
                fmt::format("the printer's answer to the status query after the label is no "
                            "status answer ({} bytes: \"{}\")",
                            answer.size(), preview)};
    if (*said != PrinterHold::none) return {*said, held_text(*said)};
    const StatusInterpretation in = interpret_answer(protocol, answer);
    static constexpr std::string_view kPrinting[] = {"ready", "printing", "busy"};
    if (std::find(std::begin(kPrinting), std::end(kPrinting), in.status) != std::end(kPrinting))
        return {};
    std::string details;
    for (const auto& d : in.details) details += (details.empty() ? "" : ", ") + d;
    return {PrinterHold::none,
            fmt::format("the printer answered behind the label that it cannot print ({}); the "
                        "label may print once that is mended",
                        details)};
}

StatusInterpretation interpret_queue_status(std::uint32_t word, std::string_view printer_name) {
    static constexpr struct {
        std::uint32_t flag;
        const char* detail;
        const char* status;
    } kFlags[] = {{0x80, "offline", "offline"},
                  {0x400000, "door open", "head-open"},
                  {0x8, "paper jam", "paper-jam"},
                  {0x10, "paper out", "paper-out"},
                  {0x1, "paused", "paused"},
                  {0x2, "spooler error", "error"},
                  {0x100000, "user intervention required", "error"},
                  {0x400, "printing", "printing"},
                  {0x200, "busy", "printing"}};
    StatusInterpretation out;
    for (const auto& f : kFlags) {
        if (!(word & f.flag)) continue;
        out.details.emplace_back(f.detail);
        if (out.status.empty()) out.status = f.status;
    }
    if (out.status.empty()) {
        out.status = "ready";
        out.details.push_back(fmt::format("Windows print queue {} is ready", printer_name));
    }
    for (int i = 0; i < 4; ++i) out.received.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    out.reachable = true;
    out.supports_bidirectional_status = true;
    return out;
}

namespace {

// One query on `socket` (its write time-out set), read until its first whole answer or `wait`:
// whatever the printer's rhythm, its first answer to it comes whole and at once. What came with
// the answer belongs to it: the second byte of a TSPL text reply ("OK") makes it no status. A
// printer that answers twice may have sent its second copy too, whole or in part: the latest
// whole answer is what it says (StatusTally::latest).
tcp::StatusTally ask_one_query(platform::net::TcpSocket& socket, std::string_view protocol,
                               const Bytes& command, std::chrono::milliseconds wait) {
    tcp::StatusTally tally;
    if (!socket.send_all(command)) return tally;
    ++tally.queries;
    const auto deadline = Clock::now() + wait;
    std::uint8_t chunk[512];
    std::size_t received = 0;
    while (tally.answers == 0 && received < kMaxStatusResponse) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !socket.set_read_timeout(left)) break;
        auto n = socket.receive(chunk);
        if (!n || *n == 0) break;
        received += *n;
        tally.take(protocol, std::span(chunk, *n));
    }
    (void)tcp::take_waiting(socket, tally, protocol);
    return tally;
}

}  // namespace

TransportResult<StatusInterpretation> exchange_tcp(const PrinterDeviceConfig& config,
                                                   platform::net::TcpSocket& socket,
                                                   std::chrono::milliseconds read_timeout,
                                                   TcpAsking asking) {
    auto command = status_command(config.protocol);
    if (!command) return no_command(config);
    if (asking == TcpAsking::one_query) {
        const tcp::StatusTally tally =
            ask_one_query(socket, config.protocol, *command, read_timeout);
        if (tally.queries == 0)
            return transport_fail("printer status command write: the query was not sent");
        Bytes shown = tally.last;
        shown.insert(shown.end(), tally.partial.begin(), tally.partial.end());
        const Bytes whole = tally.latest(config.protocol);
        StatusInterpretation in = tally.answers > 0 && said_by_answer(config.protocol, whole)
                                      ? interpret_answer(config.protocol, whole)
                                      : interpret_response(config.protocol, shown);
        in.received = std::move(shown);
        return in;
    }
    tcp::StatusTally tally;
    // A status the printer sent as the connection opened is counted as the proof counts it.
    (void)tcp::take_waiting(socket, tally, config.protocol);
    const tcp::StatusExchange asked = tcp::ask_status_queries(
        socket, tally, config.protocol, *command, read_timeout, kStatusSettle);
    using End = tcp::StatusExchange::End;
    if (asked.end == End::unsent)
        return std::unexpected(transport_error("printer status command write", asked.cause));
    Bytes shown = tally.last;
    shown.insert(shown.end(), tally.partial.begin(), tally.partial.end());
    const bool readable = well_formed_status_answer(config.protocol, asked.answer);
    // Bytes of one more copy still on their way behind a whole answer (a printer that answers
    // twice, its last copy split across reads) leave what that answer says readable.
    const Bytes whole = tally.latest(config.protocol);
    const bool copy_on_its_way =
        !readable && config.protocol != "tspl" && said_by_answer(config.protocol, whole);
    StatusInterpretation in = copy_on_its_way ? interpret_response(config.protocol, whole)
                              : readable || shown.empty() || config.protocol != "tspl"
                                  ? interpret_response(config.protocol, shown)
                                  : unknown(shown, "the printer's answer is no status answer");
    in.received = std::move(shown);
    in.answering = asked.end == End::proved && readable ? StatusAnswering::each_query
                   : asked.received == 0                ? StatusAnswering::none
                                                        : StatusAnswering::cannot_prove;
    if (in.answering == StatusAnswering::each_query && config.protocol == "tspl")
        in.answer_bytes = tally.copies;
    if (in.answering == StatusAnswering::each_query && tally.copies == 2)
        in.details.push_back(
            "every status byte comes twice: the byte and its copy make one answer");
    if (in.answering == StatusAnswering::cannot_prove)
        in.details.push_back(
            fmt::format("status answers cannot confirm a label: {} answers to {} queries asked "
                        "together; its labels are judged by the network's acknowledgement",
                        tally.answers, tally.queries));
    return in;
}

std::optional<PrinterHold> ask_after_label(const PrinterDeviceConfig& config) {
    const auto command = status_command(config.protocol);
    if (config.connection != "tcp" || !command) return std::nullopt;
    auto address = tcp::resolve_tcp_address(config);
    if (!address) return std::nullopt;
    auto socket = platform::net::TcpSocket::connect(*address, kStatusConnectTimeout);
    if (!socket) return std::nullopt;
    tcp::StatusTally tally;
    // A printer busy with the label it just took may answer as late as behind a label.
    if (socket->set_write_timeout(kStatusReadTimeout) && socket->set_no_delay(true))
        tally = ask_one_query(*socket, config.protocol, *command, tcp::kTcpStatusWait);
    socket->shutdown_and_close();
    if (tally.answers == 0) return std::nullopt;
    return said_by_answer(config.protocol, tally.latest(config.protocol));
}

PrinterStatusReport build_report(const PrinterDeviceConfig& config,
                                 const StatusInterpretation& in) {
    PrinterStatusReport r;
    r.printer_id = config.id;
    r.printer_name = printer_label(config);
    r.physical_key = physical_key(config);
    r.protocol = config.protocol;
    r.connection = config.connection;
    r.reachable = in.reachable;
    r.status = in.status;
    r.details = in.details;
    r.supports_bidirectional_status = in.supports_bidirectional_status;
    if (in.answering) r.status_answers = status_answering_text(*in.answering);
    r.response_bytes = in.received.size();
    if (!in.received.empty()) {
        r.response_preview =
            readable_preview(in.received.data(), std::min<std::size_t>(256, in.received.size()));
        r.raw_response_hex =
            hex_pairs(in.received.data(), std::min<std::size_t>(128, in.received.size()));
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    r.queried_at_ms = ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
    return r;
}

TransportResult<PrinterStatusReport> query_status(const PrinterDeviceConfig& config,
                                                  std::chrono::milliseconds read_timeout,
                                                  TcpAsking asking) {
    auto asked = ask_status(config, read_timeout, asking);
    if (!asked) return std::unexpected(asked.error());
    return std::move(asked->report);
}

TransportResult<AskedStatus> ask_status(const PrinterDeviceConfig& config,
                                        std::chrono::milliseconds read_timeout, TcpAsking asking) {
    if (config.connection == "windows_driver") {
        auto queue = spooler::query_queue_status(config);
        if (!queue) return std::unexpected(queue.error());
        StatusInterpretation in = interpret_queue_status(queue->second, queue->first);
        if (auto dpi = spooler::query_driver_dpi(config); dpi && dpi->first > 0)
            in.details.push_back(fmt::format("Windows driver DPI: {}", dpi->first));
        return AskedStatus{build_report(config, in)};
    }
    if (config.connection == "serial") {
        const std::string path = config.serial_port.value_or("");
        auto port = platform::serial::SerialPort::open(
            path, serial::port_settings(config, kStatusReadTimeout));
        if (!port)
            return transport_fail(fmt::format("serial printer status open {}@{}: {}", path,
                                              config.effective_baud_rate(), port.error().text));
        auto in = exchange_serial(config, *port);
        if (!in) return std::unexpected(in.error());
        return AskedStatus{build_report(config, *in)};
    }
    if (config.connection == "tcp") {
        auto address = tcp::resolve_tcp_address(config);
        if (!address) return std::unexpected(address.error());
        auto socket = platform::net::TcpSocket::connect(*address, kStatusConnectTimeout);
        if (!socket)
            return std::unexpected(transport_error(
                "TCP printer status connect " + address->to_string(), socket.error()));
        if (auto s = socket->set_read_timeout(read_timeout); !s)
            return std::unexpected(transport_error("TCP printer status read timeout", s.error()));
        if (auto s = socket->set_write_timeout(kStatusReadTimeout); !s)
            return std::unexpected(transport_error("TCP printer status write timeout", s.error()));
        if (auto s = socket->set_no_delay(true); !s)
            return std::unexpected(transport_error("TCP printer status TCP_NODELAY", s.error()));
        auto in = exchange_tcp(config, *socket, read_timeout, asking);
        socket->shutdown_and_close();
        if (!in) return std::unexpected(in.error());
        return AskedStatus{build_report(config, *in), in->answer_bytes};
    }
    return transport_fail("unsupported printer connection: " + config.connection);
}

TransportResult<PrinterStatusReport> query_status_on_connection(
    serial::SerialPrinterConnection& conn, const PrinterDeviceConfig& config) {
    if (auto s = serial::ensure_connection(conn, config); !s) return std::unexpected(s.error());
    // The platform port applies its time-out per call, so switching it cannot fail here; the
    // restore below still runs on every road.
    conn.port->set_timeout(kStatusReadTimeout);
    auto interpretation = exchange_serial(config, *conn.port);
    conn.port->set_timeout(serial::kSerialTimeout);
    if (!interpretation) return std::unexpected(interpretation.error());
    return build_report(config, *interpretation);
}

}  // namespace printer::status
