#include "native/native_runtime/frame/print_reasons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace native_runtime {
namespace {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> words) {
    return std::ranges::any_of(
        words, [&](std::string_view w) { return text.find(w) != std::string::npos; });
}

}  // namespace

PrintReason unconfirmed_reason(printer::PrinterHold hold) {
    return hold == printer::PrinterHold::none ? PrintReason::unconfirmed : PrintReason::held;
}

UnconfirmedCause unconfirmed_cause(std::string_view text) {
    const std::string t = lower_ascii(text);
    // A print server's job is told by what the server said of it, not by these.
    if (t.find("spooler") != std::string::npos) return UnconfirmedCause::unknown;
    // The printer's TCP took part of the label and then nothing more, or a write that could not
    // go on: it stopped reading.
    if (contains_any(t, {"and no more", "did not take the status query"}) ||
        (t.find("phase=write") != std::string::npos && contains_any(t, {"timed out", "timeout"})))
        return UnconfirmedCause::stopped_reading;
    if (contains_any(t,
                     {"closed the connection", "connection reset", "reset by peer", "broken pipe",
                      "end of stream", "os error 104", "os error 32", "os error 10054"}))
        return UnconfirmedCause::closed;
    if (contains_any(t, {"did not answer", "no answer", "status answer", "completion timed out"}))
        return UnconfirmedCause::no_answer;
    return UnconfirmedCause::unknown;
}

QString unconfirmed_cause_text(const weighing::RootState& root, UnconfirmedCause cause) {
    switch (cause) {
        case UnconfirmedCause::no_answer:
            return root.unconfirmed_cause_no_answer_text();
        case UnconfirmedCause::closed:
            return root.unconfirmed_cause_closed_text();
        case UnconfirmedCause::stopped_reading:
            return root.unconfirmed_cause_stopped_reading_text();
        case UnconfirmedCause::unknown:
            break;
    }
    return {};
}

PrintReason failure_reason(std::string_view text) {
    const std::string t = lower_ascii(text);
    // SQLite's own words for a write lock another connection holds.
    if (contains_any(t, {"database is locked", "database is busy", "database table is locked",
                         "sqlite_busy"}))
        return PrintReason::database_busy;
    // The system's words for a port nobody listens on (errno 111 on Linux, 10061 on Windows).
    if (contains_any(t, {"connection refused", "os error 111", "os error 10061"}))
        return PrintReason::refused;
    if (contains_any(t, {"timed out", "time-out", "timeout", "no route to host",
                         "network is unreachable", "host is unreachable", "host unreachable",
                         "name or service not known", "no such device", "no such file",
                         "could not resolve", "temporary failure in name"}))
        return PrintReason::unreachable;
    return PrintReason::other;
}

QString reason_text(const weighing::RootState& root, PrintReason reason) {
    switch (reason) {
        case PrintReason::unconfirmed:
            return root.print_reason_unconfirmed_text();
        case PrintReason::held:
            return root.print_reason_held_text();
        case PrintReason::refused:
            return root.print_reason_refused_text();
        case PrintReason::unreachable:
            return root.print_reason_unreachable_text();
        case PrintReason::database_busy:
            return root.print_reason_database_busy_text();
        case PrintReason::other:
            break;
    }
    return root.print_reason_other_text();
}

}  // namespace native_runtime
