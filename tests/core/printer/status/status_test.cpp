/*
 * Checks how printer answers become a status, first on prepared bytes and then over TCP against a
 * loopback printer. Interpretation turns ZPL frames, TSPL status bytes or print queue flags into a
 * status with details, and a report adds bounded views of the raw answer. The tally decides how
 * many answers a TSPL connection has given when bytes may arrive doubled. The query tests run the
 * exchange end to end and check both the report and what the printer received.
 */
#include "core/printer/status/query.h"
#include "core/printer/tcp/status_tally.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace printer;
using namespace printer::status;
using namespace printer_test;
using namespace std::chrono_literals;

// Wraps three strings in STX and ETX, each followed by CR LF, the shape of a complete ~HS answer.
// Tests vary the first two strings, which carry the flags, and normally leave the third at its
// default.
std::string host_status(const std::string& a, const std::string& b,
                        const std::string& c = "1234,0") {
    return "\x02" + a + "\x03\r\n\x02" + b + "\x03\r\n\x02" + c + "\x03\r\n";
}
// Both strings describe an idle printer. In this one the second field flags paper out, the fifth
// counts formats still to print and the eighth flags a partial format. In the next one the third
// field flags an open head and the eighth a label waiting to be removed.
const std::string kReadyA = "030,0,0,0245,000,0,0,0,000,0,0,0";
const std::string kReadyB = "000,0,0,0,0,2,4,0,00000000,1,000";

// When several flags are set, the details list each of them but the status names one: paper out
// together with head open gives "head-open". A flag with a value other than 0 or 1, such as the 2
// in the third field, makes the answer unknown, while the letter A in the second string's sixth
// field is accepted. Two frames without the third are incomplete, whatever they say.
TEST(StatusInterpretation, ReadsZplHostStatusFlags) {
    struct Case {
        std::string answer;
        const char* status;
        std::vector<std::string> details;
    } cases[] = {
        {host_status(kReadyA, kReadyB),
         "ready",
         {"complete ZPL host-status response reports ready"}},
        {host_status("030,1,0,0245,000,0,0,0,000,0,0,0", "000,0,1,0,0,2,4,0,00000000,1,000"),
         "head-open",
         {"paper out", "head open"}},
        {host_status("030,0,0,0245,002,0,0,0,000,0,0,0", kReadyB),
         "printing",
         {"complete ZPL host-status response reports printing"}},
        {host_status("030,0,0,0245,000,0,0,1,000,0,0,0", "000,0,0,0,0,A,4,1,00000000,1,000"),
         "busy",
         {"partial format in progress", "label waiting to be removed"}},
        {host_status("030,0,2,0245,000,0,0,0,000,0,0,0", kReadyB),
         "unknown",
         {"invalid ZPL host-status fields"}},
        {"\x02" + kReadyA + "\x03\r\n\x02" + kReadyB + "\x03",
         "unknown",
         {"incomplete or malformed ZPL host-status frames"}},
        {"\r\n", "unknown", {"unrecognized status response; readiness is unknown"}},
        {"PRINTER PAPER OUT", "paper-out", {"printer response contains paper out"}},
        {"", "unknown", {"status command sent; readiness is unknown because no response arrived"}},
    };
    for (const auto& c : cases) {
        const auto in = interpret_response("zpl", bytes(c.answer));
        EXPECT_EQ(in.status, c.status) << c.answer;
        EXPECT_EQ(in.details, c.details) << c.answer;
        // Reachability is separate from readiness: even an empty or unreadable answer leaves the
        // printer reachable.
        EXPECT_TRUE(in.reachable);
    }
    EXPECT_TRUE(interpret_response("zpl", bytes(host_status(kReadyA, kReadyB)))
                    .supports_bidirectional_status);
}

// TSPL packs its conditions into one byte, and the details follow the bits from low to high. 0x24
// is 0x04, paper out, plus 0x20, printing; the fault decides the status. 0x60 adds 0x40 to
// printing and becomes "error" in the same way.
TEST(StatusInterpretation, ReadsTsplStatusBitsAndSpoolerFlags) {
    struct Case {
        std::uint8_t byte;
        const char* status;
        std::vector<std::string> details;
    } cases[] = {
        {0x24, "paper-out", {"paper out", "printing"}},
        {0x60, "error", {"printing", "other printer error"}},
        {0x20, "printing", {"printing"}},
        {0x00, "ready", {"TSC real-time status reports ready"}},
    };
    for (const auto& c : cases) {
        const auto in = interpret_response("tspl", Bytes{c.byte});
        EXPECT_EQ(in.status, c.status) << int(c.byte);
        EXPECT_EQ(in.details, c.details) << int(c.byte);
    }
    // 0x201 joins the paused bit 0x1 with the busy bit 0x200. Both are listed, and paused gives
    // the status.
    auto q = interpret_queue_status(0x201, "Office");
    EXPECT_EQ(q.status, "paused");
    EXPECT_EQ(q.details, (std::vector<std::string>{"paused", "busy"}));
    q = interpret_queue_status(0, "Office");
    EXPECT_EQ(q.status, "ready");
    EXPECT_EQ(q.details, (std::vector<std::string>{"Windows print queue Office is ready"}));
    EXPECT_EQ(q.received, (Bytes{0, 0, 0, 0}));
}

// The byte count stays exact while the two views are cut: the preview at 256 characters, the hex
// at 128 bytes. Each byte takes two digits and a space, with no space after the last, hence 128 *
// 3 - 1 = 383.
TEST(StatusInterpretation, ReportPreviewAndHexAreBounded) {
    const auto c = config(tcp_json(9100));
    auto report = build_report(c, interpret_response("zpl", Bytes(300, 'A')));
    EXPECT_EQ(report.response_bytes, 300u);
    EXPECT_EQ(report.response_preview->size(), 256u);
    EXPECT_EQ(report.raw_response_hex->size(), 128u * 3 - 1);
    report = build_report(c, interpret_response("zpl", bytes("\r\n")));
    // Control characters are made visible in the preview, CR and LF as one symbol each.
    EXPECT_EQ(report.response_preview, "\u21B5\u23CE");
    EXPECT_EQ(report.raw_response_hex, "0D 0A");
    EXPECT_EQ(report.printer_name, "p1");
}

// A TSPL connection's bytes are counted one answer each until they number more than one beside
// one per query; then they are counted in pairs from the connection's start (a printer that sends
// every status byte twice), a byte left over waiting for its copy. The latest answer is the last
// pair; before, the last two bytes.
TEST(StatusTally, TsplBytesBeyondTheQueriesAreCountedInPairs) {
    struct Case {
        const char* what;
        std::size_t queries;
        std::string bytes;
        std::size_t answers, copies;
        std::string latest, partial;
    };
    // With two queries, up to three bytes still count singly. The fourth byte changes the reading,
    // and the bytes already counted are regrouped: four become two answers, and a fifth waits as
    // partial. The strings are built with explicit lengths because a zero byte would otherwise end
    // them.
    const Case cases[] = {
        {"one byte per query", 2, std::string("\0\0", 2), 2, 1, std::string("\0\0", 2), ""},
        {"one sent unasked besides", 2, std::string("\x10\0\0", 3), 3, 1, std::string("\0\0", 2),
         ""},
        {"every byte twice", 2, std::string("\x10\x10\x04\x04", 4), 2, 2, "\x04\x04", ""},
        {"twice, a copy on its way", 2, std::string("\0\0\x04\x04\x10", 5), 2, 2, "\x04\x04",
         "\x10"},
        {"twice and more", 2, std::string(8, '\0'), 4, 2, std::string(2, '\0'), ""},
    };
    for (const auto& c : cases) {
        tcp::StatusTally tally;
        tally.queries = c.queries;
        // Feeding one byte per call makes the tally pass through each earlier count, so the change
        // to pairs happens in the middle of the stream. The span covers a local that ends with the
        // iteration, so the tally cannot rely on it later.
        for (const char b : c.bytes) {
            const auto byte = static_cast<std::uint8_t>(b);
            tally.take("tspl", std::span(&byte, 1));
        }
        EXPECT_EQ(tally.answers, c.answers) << c.what;
        EXPECT_EQ(tally.copies, c.copies) << c.what;
        EXPECT_EQ(tally.latest("tspl"), bytes(c.latest)) << c.what;
        EXPECT_EQ(tally.partial, bytes(c.partial)) << c.what;
    }
    // "twice and more": four answers to two queries are too many in pairs as well.
    tcp::StatusTally doubled;
    doubled.queries = 2;
    // Here all eight bytes come in one call, so the result does not depend on how the stream was
    // split.
    doubled.take("tspl", bytes(std::string(8, '\0')));
    EXPECT_TRUE(doubled.too_many());
}

TEST(StatusQuery, AsksAZplPrinterOverTcpWithHostStatus) {
    support::LoopbackPrinter printer;
    printer.answer_status(host_status("030,1,0,0245,000,0,0,0,000,0,0,0", kReadyB));
    auto report = query_status(config(tcp_json(printer.port())));
    ASSERT_TRUE(report) << report.error().message;
    // Asked as behind a label: two queries at once, each answered once.
    EXPECT_EQ(printer.received(), "~HS\r\n~HS\r\n");
    EXPECT_EQ(report->status_answers, "each-query");
    // The flag set in the first string has to survive the whole path over the socket, which shows
    // that the answer was interpreted and not just counted.
    EXPECT_EQ(report->status, "paper-out");
    EXPECT_TRUE(report->supports_bidirectional_status);
    EXPECT_GT(report->queried_at_ms, 0u);
}

TEST(StatusQuery, HostStatusWithInvalidUtf8InsideAFrameIsMalformed) {
    // C0 80 is an overlong form of NUL: not UTF-8, so the frames are not a host-status answer.
    support::LoopbackPrinter printer;
    // Framing and field count are intact here; only the encoding of one field is wrong. The
    // printer still answered, so the query succeeds with an unknown status, but such answers prove
    // nothing about whether each query gets its own.
    printer.answer_status(host_status("030,0,0,0245,000,0,0,0,000,\xC0\x80,0,0", kReadyB));
    auto report = query_status(config(tcp_json(printer.port())));
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->status, "unknown");
    ASSERT_FALSE(report->details.empty());
    EXPECT_EQ(report->details.front(), "incomplete or malformed ZPL host-status frames");
    EXPECT_EQ(report->status_answers, "cannot-prove");
}

TEST(StatusQuery, LanguagesWithoutStatusCommandAreOnlyCheckedForReachability) {
    support::LoopbackPrinter printer;
    auto j = tcp_json(printer.port());
    // EPL has no status command here, so the query only connects. The report leaves preview and
    // hex unset instead of filling them with empty text.
    j["protocol"] = "epl";
    auto report = query_status(config(j));
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->status, "reachable");
    EXPECT_EQ(report->details,
              (std::vector<std::string>{
                  "tcp transport is reachable; epl has no generic status command"}));
    EXPECT_EQ(report->response_bytes, 0u);
    EXPECT_FALSE(report->response_preview);
    EXPECT_FALSE(report->raw_response_hex);
    // The connection is awaited before the received bytes are read. Otherwise an empty result
    // could just mean that the printer had not yet accepted it.
    EXPECT_TRUE(printer.wait_for_connections(1, 60s));
    EXPECT_EQ(printer.received(), "");
}

TEST(StatusQuery, SilentPrinterGivesUnknownAndRefusedOneAnError) {
    support::LoopbackPrinter printer;
    // Silence after a successful connect is a valid report with an unknown status. Only a
    // connection that cannot be made, as after refuse(), turns the query into an error.
    auto report = query_status(config(tcp_json(printer.port())));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, "unknown");
    printer.refuse();
    auto refused = query_status(config(tcp_json(printer.port())));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.starts_with("TCP printer status connect 127.0.0.1:"))
        << "[" << refused.error().message << "]";
}

}  // namespace
