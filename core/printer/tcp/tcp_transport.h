#pragma once
// Raw TCP printing (port 9100 unless configured): the connection a printer worker keeps, its
// reuse across jobs, the job boundary rule (keep the stream open, or close it so the printer
// sees end-of-stream as end-of-job) and the one automatic retry, allowed only while no byte of
// the job can have reached the printer. Runs on the owning worker's thread only.
//
// When a job counts as taken: a printer whose status queries are answered (StatusAnswers)
// and whose language has a status command is asked for its status twice on the same
// connection right after the label, once its TCP took the label; the answers it sent on the
// connection, counted from its start, must then number its queries (StatusTally: an answer it
// sent unasked cannot make up the count), which proves it read every byte before a query, and
// without them within kTcpStatusWait the job is uncertain. The answer goes back with the result
// (SendResult::status_answer): whether it says the printer can print is read above. Any other
// printer has the job once its TCP acknowledged every byte of it (the end of the stream,
// under "eof", is no byte of the job) without resetting the connection: the kernel's
// acknowledgement is all such a printer tells, and a reset is what its stack sends when its
// program closes with the label unread.

#include "core/printer/model/counters.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/status_answers.h"
#include "core/printer/model/text.h"
#include "core/printer/model/transport_error.h"
#include "core/printer/tcp/status_tally.h"
#include "platform/net/net.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace printer::tcp {

inline constexpr std::chrono::milliseconds kTcpConnectTimeout{3000};
inline constexpr std::chrono::milliseconds kTcpWriteTimeout{3000};
// How long a printer may take to answer the status query sent after a label.
inline constexpr std::chrono::milliseconds kTcpStatusWait{3000};
// More than any whole status answer: a printer that sends this much without one is not
// answering the query.
inline constexpr std::size_t kMaxStatusAnswer = 4096;
// How long after its answers a TSPL printer that sends every status byte twice may still send
// the copies. The second label on a kept connection is sent only once the first one's answers
// are that old, counting what comes meanwhile: a late copy is then seen as the copy it is
// (StatusTally counts such a printer's bytes in pairs), never as the answer behind that label.
inline constexpr std::chrono::milliseconds kStatusCopyListen{500};

struct TcpPrinterConnection {
    std::optional<std::string> key;
    std::optional<platform::net::TcpSocket> socket;
    std::optional<std::chrono::steady_clock::time_point> last_used;
    bool keep_open = false;
    // What the status queries learned; none: every printer is taken at its TCP's word.
    std::shared_ptr<StatusAnswers> status_answers;
    // The status queries and answers on `socket`, from its start.
    StatusTally tally;
    // The last job's queries behind the label were asked and their answers, too few or too
    // many, did not prove it.
    bool unanswered = false;
    // Until when the next label waits for copies of the answers that proved the last one; set
    // once on a connection whose TSPL bytes are still counted one by one.
    std::optional<std::chrono::steady_clock::time_point> copies_until;
    bool copies_listened = false;
    // The bytes of one TSPL answer are known on `socket`: from the printer's question or an
    // earlier connection in this run, from pairs counted on this one, or from its copies listened
    // for in vain. Until then an answer sent unasked and its copy could pass for two answers, so
    // the first label is proved only by more bytes than that.
    bool answer_bytes_known = false;
};

// Opens (or keeps) a socket for the configuration's physical key. A kept socket that the
// printer has closed meanwhile is dropped and a new one opened, so no job goes into a dead
// connection; `reconnected` (when given) is set in that case.
TransportResult<void> ensure_tcp_connection(TcpPrinterConnection& conn,
                                            const PrinterDeviceConfig& config,
                                            bool* reconnected = nullptr);
void close_tcp_connection(TcpPrinterConnection& conn);
TransportResult<platform::net::Endpoint> resolve_tcp_address(const PrinterDeviceConfig& config);
// true: keep the connection open after a job ("stream"); false: close it ("eof").
bool use_tcp_stream_boundary(const PrinterDeviceConfig& config);
// After a successful job or probe: remember the decision, close at once under "eof".
void apply_tcp_boundary(TcpPrinterConnection& conn, const PrinterDeviceConfig& config);

// Counts in what the printer sent on `socket` that nobody has read yet (`got`, when given,
// counts the bytes up to `limit`); true when its stream ended.
bool take_waiting(platform::net::TcpSocket& socket, StatusTally& tally, std::string_view protocol,
                  std::size_t* got = nullptr, std::size_t limit = 0);

// How the status queries of one exchange were answered.
struct StatusExchange {
    enum class End {
        proved,            // answers number the queries, the last one whole
        unfinished,        // they do, but bytes of one more answer came and did not end
        short_of_answers,  // fewer answers than queries within the wait
        too_many,          // more than one unasked beside one per query
        flood,             // kMaxStatusAnswer bytes without the answers owed
        closed,            // the connection ended or failed first (`cause`)
        unsent,            // the queries could not be sent (`cause`)
    };
    End end = End::short_of_answers;
    platform::io::IoError cause;
    std::size_t answers_before = 0;  // the tally's answers when the queries went out
    std::size_t received = 0;        // bytes received in the exchange
    Bytes answer;                    // StatusTally::answer at the end
};

// Sends `count` status queries in one write and reads the answers, counted
// in `tally` from the connection's start, until they prove the printer read everything before
// the queries (StatusTally::proves_last_label, no answer left half-sent) or `wait` is over.
// With `settle` it then reads on until nothing came for that long: the extra answers of a
// printer that answers in another rhythm come right behind its first ones. The proof behind a
// label and the question before a printer's first label both ask through it, so a printer is
// judged before its first label as its labels will be.
StatusExchange ask_status_queries(platform::net::TcpSocket& socket, StatusTally& tally,
                                  std::string_view protocol, const Bytes& command,
                                  std::chrono::milliseconds wait,
                                  std::chrono::milliseconds settle = {},
                                  std::size_t count = kStatusQueriesBehindLabel);

// Sends one raw job, at most two attempts; only `reconnects` of the counters is touched.
TransportResult<SendResult> send_tcp_raw(TcpPrinterConnection& conn,
                                         const PrinterDeviceConfig& config, const Bytes& payload,
                                         TransportCounters& counters);

}  // namespace printer::tcp
