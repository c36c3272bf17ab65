#pragma once
// Asks one printer whether it is ready. ZPL and image printers get "~HS\r\n", TSPL printers
// ESC ! ?, spooler printers report their queue's status flags, other languages are only tested
// for reachability. The direct road (query_status) opens and closes its own socket or port on
// the caller's thread; serial printers with a running worker are asked over the worker's open
// port instead (query_status_on_connection). A printer that answers nothing
// or something unreadable gives a report with status "unknown", not an error.

#include "core/printer/model/device_config.h"
#include "core/printer/model/receipt.h"
#include "core/printer/model/status_answers.h"
#include "core/printer/model/status_report.h"
#include "core/printer/model/text.h"
#include "core/printer/model/transport_error.h"
#include "core/printer/serial/serial_transport.h"
#include "platform/net/net.h"
#include "platform/serial/serial.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace printer::status {

inline constexpr std::chrono::milliseconds kStatusReadTimeout{700};
inline constexpr std::chrono::milliseconds kStatusConnectTimeout{1500};
inline constexpr std::size_t kMaxStatusResponse = 4096;
// How long a TCP status question listens on after the answers it asked for, for the extra
// answers of a printer that answers in another rhythm.
inline constexpr std::chrono::milliseconds kStatusSettle{150};

// How a TCP printer is asked: as behind a label (two queries at once, its rhythm judged by
// them), or with the one query every rhythm answers, for a printer already known to answer in
// a rhythm that cannot prove a label: only its state is asked for, and no rhythm is judged.
enum class TcpAsking { as_behind_label, one_query };

struct StatusInterpretation {
    std::vector<std::string> details;
    Bytes received;
    std::string status;
    bool reachable = true;
    bool supports_bidirectional_status = false;
    // How a TCP printer answered the queries asked as behind a label; none where not asked so.
    std::optional<StatusAnswering> answering;
    // Of a TSPL printer whose answers prove labels: the bytes of one answer, 1, or 2 for one
    // that sends every status byte twice; 0 where not learned.
    std::size_t answer_bytes = 0;
};

// A report with what the question learned beside it: the bytes of one answer of a TSPL printer
// whose answers prove labels (StatusInterpretation::answer_bytes), 0 where not learned.
struct AskedStatus {
    PrinterStatusReport report;
    std::size_t answer_bytes = 0;
};

// `read_timeout`: how long the answer may take (the question before a first label waits as
// long as the one behind a label).
TransportResult<AskedStatus> ask_status(const PrinterDeviceConfig& config,
                                        std::chrono::milliseconds read_timeout = kStatusReadTimeout,
                                        TcpAsking asking = TcpAsking::as_behind_label);
// ask_status's report alone.
TransportResult<PrinterStatusReport> query_status(
    const PrinterDeviceConfig& config, std::chrono::milliseconds read_timeout = kStatusReadTimeout,
    TcpAsking asking = TcpAsking::as_behind_label);

// The status query over a worker's open serial port (time-out 700 ms during the exchange,
// the port's own 3000 ms restored afterwards).
TransportResult<PrinterStatusReport> query_status_on_connection(
    serial::SerialPrinterConnection& conn, const PrinterDeviceConfig& config);

// Send the language's status command and collect the answer (at most 4096 bytes, 700 ms
// unless told otherwise).
TransportResult<StatusInterpretation> exchange_serial(const PrinterDeviceConfig& config,
                                                      platform::serial::SerialPort& port);
// Over TCP the queries go as behind a label: two at once, counted by the same tally, so the
// interpretation tells whether the printer's answers can prove a label (`answering`); with
// TcpAsking::one_query one query is asked and its answer read as over a serial port.
TransportResult<StatusInterpretation> exchange_tcp(
    const PrinterDeviceConfig& config, platform::net::TcpSocket& socket,
    std::chrono::milliseconds read_timeout = kStatusReadTimeout,
    TcpAsking asking = TcpAsking::as_behind_label);

StatusInterpretation interpret_response(std::string_view protocol, Bytes received);
// The contents of exactly three STX..ETX frames with only ASCII white space around them.
std::optional<std::array<std::string, 3>> split_host_status_frames(std::string_view text);
StatusInterpretation classify_text_response(Bytes received);
// The spooler queue's PRINTER_STATUS flags.
StatusInterpretation interpret_queue_status(std::uint32_t word, std::string_view printer_name);

// What the printer's answer to the status query behind a label says of the label: it was read
// and the printer can print it (`hold` none, `text` empty); it was read and waits in a stopped
// printer (`hold`: a state of the hold table, PrinterHold); or it is not known to print (`text`
// says why: an answer that is no well-formed status answer).
struct AnswerBehindLabel {
    PrinterHold hold = PrinterHold::none;
    std::string text;
    bool accepted() const { return hold == PrinterHold::none && text.empty(); }
};
// Whether `answer` (the last whole answer and what followed it; for TSPL the last two answer
// bytes) is a status answer of the language.
bool well_formed_status_answer(std::string_view protocol, const Bytes& answer);
AnswerBehindLabel read_answer_behind_label(std::string_view protocol, const Bytes& answer);

// What a readable status answer says of the printer's state: the hold a label waits in (the
// hold table's state its status word names), or none (it prints). Nothing when `answer` is no
// status answer of the language.
std::optional<PrinterHold> said_by_answer(std::string_view protocol, const Bytes& answer);
// The same of a status report: nothing when its status is unknown.
std::optional<PrinterHold> said_in_report(const PrinterStatusReport& report);
// "the printer is paused: the label will print when it is ready", and so on (hold_text).
std::string held_text(PrinterHold hold);

// What a TCP printer whose answers cannot prove a label says of the state it is in once it took
// one: one query on a connection of its own, waiting as long as for the answer behind a label;
// its latest whole answer is read, the start of a later copy (a printer that answers twice)
// left aside. Nothing when it could not be asked or gave no readable answer within the wait.
std::optional<PrinterHold> ask_after_label(const PrinterDeviceConfig& config);

PrinterStatusReport build_report(const PrinterDeviceConfig& config,
                                 const StatusInterpretation& interpretation);

}  // namespace printer::status
