#pragma once
// A raw-TCP label printer on 127.0.0.1 for tests: it records every byte of every connection,
// and can be told to stall (stop reading, so the station's writes back up), close connections
// at a chosen moment, refuse connections, or answer a status command ("~HS\r\n" or ESC ! ?)
// with a chosen reply. It runs on its own thread so the station under test can block on it.
//
// A printer's TCP acknowledges whatever fits its receive window before the printer reads it,
// so a printer that never reads is told apart only once a job is larger than that window; the
// never-reading and one-byte modes give later connections the smallest window the kernel
// allows (about 1 KB on loopback), as a busy printer's closed window would.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace support {

// The three "~HS" lines of a ZPL printer that is ready: paper in, head closed, nothing paused.
inline constexpr char kZplReadyStatus[] =
    "\x02"
    "030,0,0,0245,000,0,0,0,000,0,0,0\x03\r\n"
    "\x02"
    "000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n"
    "\x02"
    "1234,0\x03\r\n";

// The same printer paused: the pause flag of the first line set.
inline constexpr char kZplPausedStatus[] =
    "\x02"
    "030,0,1,0245,000,0,0,0,000,0,0,0\x03\r\n"
    "\x02"
    "000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n"
    "\x02"
    "1234,0\x03\r\n";

class LoopbackPrinter {
  public:
    // receive_buffer > 0 fixes the kernel's receive buffer of every connection, so a stalled
    // printer holds back a station's write after a known amount instead of megabytes.
    explicit LoopbackPrinter(int receive_buffer = 0);  // fails the test when it cannot listen
    ~LoopbackPrinter();
    LoopbackPrinter(const LoopbackPrinter&) = delete;
    LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

    std::uint16_t port() const { return port_; }

    // Stop (true) or resume (false) reading from every connection.
    void stall(bool on);
    // Every later connection is accepted and never read: it takes only what fits its window
    // (the smallest unless `smallest_window` is false), and stays open.
    void never_read(bool smallest_window = true);
    // Every connection is read up to `bytes` and then no more; it stays open.
    void stall_after(std::size_t bytes);
    // Every connection is read up to `bytes`, then not for `pause`, then on to the end.
    void pause_after(std::size_t bytes, std::chrono::milliseconds pause);
    // Every later connection has one byte read and is then closed with the rest unread, which
    // the kernel answers with a reset.
    void read_one_byte_and_close();
    // A connection whose sender ended its stream stays open, never closed by the printer (a
    // printer still busy with the job, so the sender's wait for the end goes on).
    void hold_open_at_end();
    // Close the connection that is receiving once it has received `bytes` in total.
    void close_after(std::size_t bytes);
    // The next connection that sends more than `bytes` is reset once it has received `bytes`
    // of them (a printer that dropped a label part-way); shorter connections, such as a status
    // poll's query, are read and answered as usual meanwhile.
    void reset_next_after(std::size_t bytes);
    // Close every open connection now (the printer dropped idle connections).
    void close_connections();
    // Stop listening: later connects are refused.
    void refuse();
    // After refuse(): take connections again on the same port (once).
    void accept_again();
    // Reply to a status command, `delay` after it arrived (a printer that answers once it has
    // dealt with what came before); nothing is answered when unset.
    void answer_status(std::string reply, std::chrono::milliseconds delay = {});
    // Reply to each status command with `first` at once and `rest` after `delay` (a printer
    // whose answer comes late, or split across the station's wait).
    void answer_status_split(std::string first, std::string rest, std::chrono::milliseconds delay);
    // How the replies of answer_status() follow the queries.
    enum class Rhythm {
        each_query,   // one reply per query, in one write for all a chunk brought
        per_chunk,    // one reply per chunk that brought queries, however many
        first_only,   // only the first query of a connection
        twice,        // two replies per query
        twice_split,  // two replies per query; the last one's second half comes a second later
        bytewise,     // one reply per query, a byte at a time, a millisecond apart
    };
    void answer_rhythm(Rhythm rhythm);
    // Write `bytes` on every connection as soon as it is accepted, before reading anything (a
    // printer that sends its status unasked).
    void greet_on_connect(std::string bytes);
    // Write `bytes` on every later connection once a status query waits unread in it, before
    // reading anything: a printer whose program takes the connection only after its network
    // stack took the label and the query behind it, and sends its status then, unasked.
    // nullopt: no longer.
    void greet_behind_query(std::optional<std::string> bytes);
    // Write `bytes` on each open connection once a status query waits unread in it (a status
    // byte sent unasked that lands behind a later query), reading or not.
    void send_behind_next_query(std::string bytes);
    // Write `bytes` on every later connection once it has received `received` bytes, before
    // reading on (a printer that sends its status unasked while a label arrives, and reads on or,
    // beside stall_after() at the same count, stops reading there).
    void send_after(std::size_t received, std::string bytes);
    // Once a connection has received `job_bytes`, write `reply` on it and close it cleanly (a
    // printer that acknowledges a job and then drops the connection).
    void reply_and_close_after(std::size_t job_bytes, std::string reply);

    // Every byte received, in arrival order over all connections.
    std::string received() const;
    // The bytes of each accepted connection, in accept order.
    std::vector<std::string> connections() const;
    // As connections() and received(), without the connections that carried nothing but one
    // status queries (or the part of them the printer read): the station asks a printer on a
    // connection of its own before its first label whether it answers, which is no print data.
    std::vector<std::string> job_connections() const;
    std::string print_data() const;
    // Waits until print_data() holds at least `count` bytes.
    bool wait_for_print_data(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until at least `count` bytes have arrived in total.
    bool wait_for_bytes(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until `count` connections have been accepted.
    bool wait_for_connections(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until `count` connections have ended (closed by either side).
    bool wait_for_closed(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    enum class Mode { normal, never_read, one_byte };
    struct Conn {
        int fd;
        std::size_t index;
        std::string pending;  // unanswered bytes that may hold a status command
        Mode mode = Mode::normal;
        std::optional<std::chrono::steady_clock::time_point> resume_at;
        bool paused = false;                                             // its pause is over
        std::optional<std::chrono::steady_clock::time_point> answer_at;  // delayed replies
        std::size_t answers_due = 0;                                     // how many then
        std::optional<std::string> behind_query;  // to write once a query waits unread
        std::optional<std::chrono::steady_clock::time_point> peek_at;  // look again then
        bool answered = false;                                         // any query yet
        std::optional<std::pair<std::size_t, std::string>> after;      // send_after(), still due
    };
    void run(std::stop_token stop);
    void set_mode(Mode mode);
    void close_conn(Conn& c);

    int listen_fd_ = -1;
    int reserve_fd_ = -1;  // keeps the port bound after refuse(), so nobody else takes it
    std::uint16_t port_ = 0;
    mutable std::mutex state_mutex_;  // guards everything below
    mutable std::condition_variable changed_;
    std::vector<Conn> open_;
    std::vector<std::string> per_connection_;
    std::string all_;
    bool stalled_ = false;
    Mode mode_ = Mode::normal;  // given to each connection accepted from now on
    std::optional<std::size_t> close_after_;
    std::optional<std::size_t> reset_next_after_;
    bool close_all_ = false;
    bool refuse_ = false;
    bool hold_open_ = false;
    std::optional<std::size_t> stall_after_;
    std::optional<std::pair<std::size_t, std::chrono::milliseconds>> pause_after_;
    std::optional<std::string> status_reply_;
    std::chrono::milliseconds status_delay_{};
    std::optional<std::pair<std::string, std::chrono::milliseconds>> status_rest_;
    std::optional<std::string> greeting_;
    Rhythm rhythm_ = Rhythm::each_query;
    std::optional<std::string> greeting_behind_query_;
    struct Delayed {
        std::size_t connection;  // its index
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::vector<Delayed> delayed_;
    std::optional<std::pair<std::size_t, std::string>> reply_and_close_;
    std::optional<std::pair<std::size_t, std::string>> send_after_;
    std::size_t closed_ = 0;
    std::jthread thread_;
};

// The printers that take no label though they accept its connection, each with the start of the
// cause the TCP transport gives for it; the print roads' checks run through all of them.
struct UntakingPrinter {
    const char* name;
    void (*mode)(LoopbackPrinter&);
    const char* cause;
};
inline constexpr UntakingPrinter kUntakingPrinters[] = {
    {"never reads", [](LoopbackPrinter& p) { p.never_read(); }, "the printer acknowledged "},
    {"reads one byte", [](LoopbackPrinter& p) { p.read_one_byte_and_close(); },
     "the printer closed the connection after acknowledging "},
};

}  // namespace support
