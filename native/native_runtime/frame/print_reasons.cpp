#include "native/native_runtime/frame/print_reasons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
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

// The number ending just before `end` in `text`, if digits stand there.
std::optional<std::uint64_t> number_before(std::string_view text, std::size_t end) {
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
    std::uint64_t value = 0;
    const auto [at, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    if (begin == end || error != std::errc() || at != text.data() + end) return std::nullopt;
    return value;
}

}  // namespace

bool label_cut_short(std::string_view text) {
    // "N of M bytes": some taken, not all.
    for (std::size_t of = text.find(" of "); of != std::string_view::npos;
         of = text.find(" of ", of + 1)) {
        const auto taken = number_before(text, of);
        const std::size_t digits = of + 4;
        const std::size_t bytes = text.find(" bytes", digits);
        if (!taken || bytes == std::string_view::npos) continue;
        const auto total = number_before(text, bytes);
        if (total && bytes > digits && *taken > 0 && *taken < *total) return true;
    }
    // "(N bytes written, phase=write)": the write broke off after N bytes.
    const std::size_t written = text.find(" bytes written, phase=write");
    if (written == std::string_view::npos) return false;
    const auto sent = number_before(text, written);
    return sent && *sent > 0;
}

PrintReason unconfirmed_reason(printer::PrinterHold hold) {
    return hold == printer::PrinterHold::none ? PrintReason::unconfirmed : PrintReason::held;
}

UnconfirmedCause unconfirmed_cause(std::string_view text) {
    const std::string t = lower_ascii(text);
    // A print server's job is told by what the server said of it, not by these.
    if (t.find("spooler") != std::string::npos) return UnconfirmedCause::unknown;
    // A connection the printer ended is told as such whatever the station was sending then:
    // the status query behind the label meets a reset as often as the label's last bytes do.
    if (contains_any(t,
                     {"closed the connection", "connection reset", "reset by peer", "broken pipe",
                      "end of stream", "os error 104", "os error 32", "os error 10054"}))
        return UnconfirmedCause::closed;
    // The printer's TCP took part of the label and then nothing more, or a write that could not
    // go on: it stopped reading.
    if (contains_any(t, {"and no more", "did not take the status query"}) ||
        (t.find("phase=write") != std::string::npos && contains_any(t, {"timed out", "timeout"})))
        return UnconfirmedCause::stopped_reading;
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
    // SQLite's and the system's words for a disk with no room left (SQLITE_FULL, ENOSPC).
    if (contains_any(t, {"database or disk is full", "no space left on device", "sqlite_full",
                         "os error 28"}))
        return PrintReason::disk_full;
    // The print system's words for a job its queue held unstarted and that was cancelled there.
    if (t.find("was held by the queue for") != std::string::npos) return PrintReason::queue_held;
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
        case PrintReason::disk_full:
            return root.print_reason_disk_full_text();
        case PrintReason::queue_held:
            return root.print_reason_queue_held_text();
        case PrintReason::other:
            break;
    }
    return root.print_reason_other_text();
}

}  // namespace native_runtime
