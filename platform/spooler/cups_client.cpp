#include "platform/spooler/cups_client.h"

#include "platform/spooler/cups_status.h"

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace platform::spooler::cups {

namespace {

using Clock = std::chrono::steady_clock;

struct HttpCloser {
    void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
    void operator()(ipp_t* r) const { ippDelete(r); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

std::unexpected<SpoolError> cups_fail(const char* step, std::string text, bool uncertain = false) {
    return std::unexpected(SpoolError{step, std::move(text), uncertain, std::nullopt});
}

std::string last_cups_error() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "unknown CUPS error";
}

std::string scheduler_name() {
    const char* server = cupsServer();
    return server ? server : "(none)";
}

// What is left of the wait for one request: never more than the request limit, and never so
// little that a request near the end of the wait cannot be answered at all.
std::chrono::milliseconds request_limit(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(1000), kRequestLimit);
}

struct Reply {
    Ipp response;
    ipp_status_t status = IPP_STATUS_OK;
    std::string text;  // the scheduler's words when the status is not OK
};

// One connection to the scheduler. Every request on it waits at most its own limit for the
// answer: libcups would otherwise wait a minute on a scheduler that took the connection and
// went silent, and retry after that.
class Scheduler {
  public:
    static SpoolResult<Scheduler> connect(const char* step, std::chrono::milliseconds limit,
                                          const std::string& server = {}) {
        const std::string host = server.empty() ? scheduler_name() : server;
        Scheduler s(host);
        s.http_.reset(httpConnect2(host.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   static_cast<int>(limit.count()), nullptr));
        if (!s.http_)
            return cups_fail(step, "CUPS scheduler " + host + " unreachable: " + last_cups_error());
        return s;
    }

    http_t* http() { return http_.get(); }
    const std::string& server() const { return server_; }
    bool timed_out() const { return *timed_out_; }

    // Limits every wait of the requests that follow.
    void limit(std::chrono::milliseconds limit) {
        *timed_out_ = false;
        limit_ = limit;
        httpSetTimeout(http_.get(), static_cast<double>(limit.count()) / 1000.0, &give_up,
                       timed_out_.get());
    }

    // Why the last request has no answer.
    std::string no_answer() const {
        if (*timed_out_)
            return "CUPS scheduler " + server_ + " did not answer within " +
                   std::to_string(limit_.count()) + " ms";
        return "CUPS scheduler " + server_ + " unreachable: " + last_cups_error();
    }

    // Sends `request` (taken over) and reads the answer within `limit`; an error only when
    // there is no answer at all.
    SpoolResult<Reply> exchange(ipp_t* request, std::chrono::milliseconds limit) {
        this->limit(limit);
        Reply reply;
        reply.response.reset(cupsDoRequest(http_.get(), request, "/"));
        if (!reply.response || *timed_out_) return std::unexpected(SpoolError{"", no_answer()});
        reply.status = ippGetStatusCode(reply.response.get());
        if (reply.status > IPP_STATUS_OK_CONFLICTING) {
            ipp_attribute_t* a =
                ippFindAttribute(reply.response.get(), "status-message", IPP_TAG_TEXT);
            const char* message = a ? ippGetString(a, 0, nullptr) : nullptr;
            reply.text = message && *message ? message : ippErrorString(reply.status);
        }
        return reply;
    }

  private:
    explicit Scheduler(std::string server)
        : server_(std::move(server)), timed_out_(std::make_unique<bool>(false)) {}
    static int give_up(http_t*, void* timed_out) {
        *static_cast<bool*>(timed_out) = true;
        return 0;  // end the request now
    }

    std::string server_;
    Http http_;
    std::unique_ptr<bool> timed_out_;  // where the time-out callback leaves its mark
    std::chrono::milliseconds limit_ = kRequestLimit;
};

ipp_t* job_request(ipp_op_t op, const std::string& printer_uri_text, int job_id) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printer_uri_text.c_str());
    if (job_id > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// CUPS takes printable names without blanks, slashes, quotes, '#', '?' or '\'; anything else
// could not be a queue and must not reach a request URI.
bool plausible_queue_name(const std::string& name) {
    if (name.empty() || name.size() > 127) return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '#' || c == '?' || c == '\'' ||
            c == '"')
            return false;
    return true;
}

std::string printer_uri(const std::string& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.c_str());
    return uri;
}

std::string unknown_printer(const std::string& name) {
    return "printer \"" + name + "\" is not known to CUPS";
}

int collection_int(ipp_t* col, const char* name) {
    ipp_attribute_t* a = ippFindAttribute(col, name, IPP_TAG_INTEGER);
    return a ? ippGetInteger(a, 0) : 0;
}

int to_dots(int hundredths_mm, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(hundredths_mm) * dpi / 2540.0));
}

// Sheet and margins in hundredths of a millimetre, from media-col-default or media-default.
struct Media {
    int width = 0, length = 0, left = 0, right = 0, top = 0, bottom = 0;
};

Media default_media(ipp_t* attrs) {
    Media m;
    if (ipp_attribute_t* a =
            ippFindAttribute(attrs, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
        ipp_t* col = ippGetCollection(a, 0);
        if (ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
            m.width = collection_int(ippGetCollection(size, 0), "x-dimension");
            m.length = collection_int(ippGetCollection(size, 0), "y-dimension");
        }
        m.left = collection_int(col, "media-left-margin");
        m.right = collection_int(col, "media-right-margin");
        m.top = collection_int(col, "media-top-margin");
        m.bottom = collection_int(col, "media-bottom-margin");
    }
    if (m.width <= 0 || m.length <= 0) {
        m = {};
        if (ipp_attribute_t* a = ippFindAttribute(attrs, "media-default", IPP_TAG_ZERO)) {
            const char* keyword = ippGetString(a, 0, nullptr);
            pwg_media_t* pwg = keyword ? pwgMediaForPWG(keyword) : nullptr;
            if (!pwg && keyword) pwg = pwgMediaForLegacy(keyword);
            if (pwg) m.width = pwg->width, m.length = pwg->length;
        }
    }
    return m;
}

std::pair<int, int> default_resolution(ipp_t* attrs) {
    for (const char* name : {"printer-resolution-default", "printer-resolution-supported"}) {
        ipp_attribute_t* a = ippFindAttribute(attrs, name, IPP_TAG_RESOLUTION);
        if (!a) continue;
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int x = ippGetResolution(a, 0, &y, &units);
        if (units == IPP_RES_PER_CM) {
            x = static_cast<int>(std::lround(x * 2.54));
            y = static_cast<int>(std::lround(y * 2.54));
        }
        if (x > 0 && y > 0) return {x, y};
    }
    return {0, 0};
}

struct JobReport {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::string reasons;   // the job's reasons and the printer's message, for the operator
    bool started = false;  // CUPS has started it on the printer at least once
    std::string name;      // the job's name
};

std::optional<JobReport> job_report(Scheduler& cups, const std::string& printer, int job_id,
                                    std::chrono::milliseconds limit, bool* gone = nullptr) {
    ipp_t* request = job_request(IPP_OP_GET_JOB_ATTRIBUTES, printer_uri(printer), job_id);
    static const char* const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message", "time-at-processing",
                                          "job-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    auto reply = cups.exchange(request, limit);
    if (!reply) return std::nullopt;
    if (reply->status == IPP_STATUS_ERROR_NOT_FOUND && gone) *gone = true;
    if (reply->status > IPP_STATUS_OK_CONFLICTING) return std::nullopt;
    ipp_t* response = reply->response.get();
    JobReport report;
    ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    if (!state) return std::nullopt;
    report.state = static_cast<ipp_jstate_t>(ippGetInteger(state, 0));
    // A job never started has this attribute without a value (out of band), not as a number.
    report.started = ippFindAttribute(response, "time-at-processing", IPP_TAG_INTEGER) != nullptr;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-name", IPP_TAG_NAME))
        report.name = ippGetString(a, 0, nullptr);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i) {
            const std::string reason = ippGetString(a, i, nullptr);
            if (reason == "none") continue;
            report.reasons += (report.reasons.empty() ? "" : ", ") + reason;
        }
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT)) {
        const char* message = ippGetString(a, 0, nullptr);
        if (message && *message)
            report.reasons += (report.reasons.empty() ? "" : ": ") + std::string(message);
    }
    return report;
}

const char* job_state_word(ipp_jstate_t s) {
    switch (s) {
        case IPP_JSTATE_PENDING:
            return "pending";
        case IPP_JSTATE_HELD:
            return "held";
        case IPP_JSTATE_PROCESSING:
            return "processing";
        case IPP_JSTATE_STOPPED:
            return "stopped";
        case IPP_JSTATE_CANCELED:
            return "cancelled";
        case IPP_JSTATE_ABORTED:
            return "aborted";
        case IPP_JSTATE_COMPLETED:
            return "completed";
    }
    return "in an unknown state";
}

std::string job_text(const std::string& printer, int id, const std::string& what,
                     const std::string& reasons) {
    std::string text = "CUPS job " + std::to_string(id) + " on " + printer + " " + what;
    if (!reasons.empty()) text += " (" + reasons + ")";
    return text;
}

// Asks CUPS to cancel a job. Succeeds once the job cannot print any more, with how it ended;
// fails with why CUPS did not confirm that.
SpoolResult<std::string> cancel_job(Scheduler& cups, const std::string& printer, int id) {
    auto reply =
        cups.exchange(job_request(IPP_OP_CANCEL_JOB, printer_uri(printer), id), kRequestLimit);
    if (!reply) return std::unexpected(reply.error());
    switch (reply->status) {
        case IPP_STATUS_OK:
        case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
        case IPP_STATUS_OK_CONFLICTING:
            return std::string("it was cancelled");
        case IPP_STATUS_ERROR_NOT_POSSIBLE:  // completed, cancelled or aborted already
            return std::string("it had already ended");
        case IPP_STATUS_ERROR_NOT_FOUND:
            return std::string("CUPS no longer holds it");
        default:
            return std::unexpected(SpoolError{"", reply->text});
    }
}

// A job the station stops waiting for must not print later behind the operator's back, where a
// retry would print the label a second time: it is cancelled, and a cancel CUPS does not
// confirm is handed back to be asked again. `text` gets how it went.
std::optional<OwedCancel> give_up_job(Scheduler& cups, const std::string& printer, int id,
                                      const std::string& title, std::string& text) {
    auto cancelled = cancel_job(cups, printer, id);
    if (cancelled) {
        text += "; " + *cancelled;
        return std::nullopt;
    }
    text += "; cancelling it failed: " + cancelled.error().text;
    return OwedCancel{cups.server(), printer, id, title};
}

}  // namespace

SpoolResult<std::vector<PrinterInfo>> list_destinations() {
    std::vector<PrinterInfo> out;
    auto cups = Scheduler::connect("EnumPrintersW", kRequestLimit);
    // A machine without a running scheduler has no system printers: listing them is not an
    // error, so the screens that show the list still work for network printers.
    if (!cups) return out;
    // Queues of the scheduler only: printers merely seen on the network have no queue to
    // print to until someone installs them.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type", 0);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type-mask",
                  CUPS_PRINTER_DISCOVERED);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    auto reply = cups->exchange(request, kRequestLimit);
    if (!reply) return cups_fail("EnumPrintersW", reply.error().text);
    if (reply->status == IPP_STATUS_ERROR_NOT_FOUND) return out;  // no queue at all
    if (reply->status > IPP_STATUS_OK_CONFLICTING)
        return cups_fail("EnumPrintersW", "CUPS scheduler " + cups->server() + ": " + reply->text);
    for (ipp_attribute_t* a = ippFirstAttribute(reply->response.get()); a;
         a = ippNextAttribute(reply->response.get()))
        if (ippGetValueTag(a) == IPP_TAG_NAME && ippGetName(a) &&
            std::string_view(ippGetName(a)) == "printer-name")
            out.push_back({ippGetString(a, 0, nullptr), false});
    if (auto def = default_destination(); def)
        for (auto& p : out) p.is_default = p.name == *def;
    std::sort(out.begin(), out.end(),
              [](const PrinterInfo& a, const PrinterInfo& b) { return a.name < b.name; });
    return out;
}

SpoolResult<std::string> default_destination() {
    auto cups = Scheduler::connect("GetDefaultPrinterW", kRequestLimit);
    if (!cups) return std::unexpected(cups.error());
    cups->limit(kRequestLimit);
    // The user's lpoptions default first, else the scheduler's.
    cups_dest_t* dest = cupsGetNamedDest(cups->http(), nullptr, nullptr);
    if (!dest && cups->timed_out()) return cups_fail("GetDefaultPrinterW", cups->no_answer());
    if (!dest) {
        if (cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
            cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
            return cups_fail("GetDefaultPrinterW", last_cups_error());
        return cups_fail("GetDefaultPrinterW", "CUPS has no default printer");
    }
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    return name;
}

SpoolResult<PrinterAttributes> queue_attributes(const std::string& name, const char* step) {
    if (!plausible_queue_name(name)) return cups_fail(step, unknown_printer(name));
    auto cups = Scheduler::connect(step, kRequestLimit);
    if (!cups) return std::unexpected(cups.error());
    ipp_t* request = job_request(IPP_OP_GET_PRINTER_ATTRIBUTES, printer_uri(name), 0);
    static const char* const kWanted[] = {"printer-name",
                                          "printer-state",
                                          "printer-state-reasons",
                                          "printer-is-accepting-jobs",
                                          "media-col-default",
                                          "media-default",
                                          "printer-resolution-default",
                                          "printer-resolution-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    auto reply = cups->exchange(request, kRequestLimit);
    if (!reply) return cups_fail(step, reply.error().text);
    if (reply->status == IPP_STATUS_ERROR_NOT_FOUND) return cups_fail(step, unknown_printer(name));
    if (reply->status > IPP_STATUS_OK_CONFLICTING)
        return cups_fail(step, "CUPS printer " + name + ": " + reply->text);
    ipp_t* attrs = reply->response.get();

    PrinterAttributes out;
    ipp_attribute_t* a = ippFindAttribute(attrs, "printer-name", IPP_TAG_NAME);
    out.name = a ? ippGetString(a, 0, nullptr) : name;
    if (auto def = default_destination(); def) out.is_default = *def == out.name;
    a = ippFindAttribute(attrs, "printer-state", IPP_TAG_ENUM);
    const int state = a ? ippGetInteger(a, 0) : IPP_PSTATE_IDLE;
    std::vector<std::string> reasons;
    if ((a = ippFindAttribute(attrs, "printer-state-reasons", IPP_TAG_KEYWORD)))
        for (int i = 0; i < ippGetCount(a); ++i) reasons.emplace_back(ippGetString(a, i, nullptr));
    a = ippFindAttribute(attrs, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    out.status = queue_status_flags(state, reasons, !a || ippGetBoolean(a, 0));

    const auto [dpi_x, dpi_y] = default_resolution(attrs);
    out.dpi_x = dpi_x;
    out.dpi_y = dpi_y;
    const Media m = default_media(attrs);
    if (dpi_x > 0 && dpi_y > 0 && m.width > 0 && m.length > 0) {
        out.page_width = to_dots(m.width, dpi_x);
        out.page_height = to_dots(m.length, dpi_y);
        out.offset_x = to_dots(m.left, dpi_x);
        out.offset_y = to_dots(m.top, dpi_y);
        out.horz_res = std::max(0, out.page_width - out.offset_x - to_dots(m.right, dpi_x));
        out.vert_res = std::max(0, out.page_height - out.offset_y - to_dots(m.bottom, dpi_y));
    }
    return out;
}

namespace {

// Hands the document over as the job's one and last document. On failure `maybe_whole` says
// whether the scheduler may hold all of it although it did not say it took it (no answer).
SpoolResult<void> send_document(Scheduler& cups, const std::string& printer, int id,
                                const std::string& title, const char* format,
                                std::span<const std::uint8_t> document,
                                std::chrono::milliseconds limit, bool& maybe_whole) {
    maybe_whole = false;
    Ipp request(job_request(IPP_OP_SEND_DOCUMENT, printer_uri(printer), id));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                 title.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 format);
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "last-document", 1);
    cups.limit(limit);
    if (cupsSendRequest(cups.http(), request.get(), "/", 0) != HTTP_STATUS_CONTINUE)
        return std::unexpected(SpoolError{"", cups.no_answer()});
    if (!document.empty() &&
        cupsWriteRequestData(cups.http(), reinterpret_cast<const char*>(document.data()),
                             document.size()) != HTTP_STATUS_CONTINUE)
        return std::unexpected(SpoolError{"", cups.no_answer()});
    maybe_whole = true;
    Ipp response(cupsGetResponse(cups.http(), "/"));
    if (!response) return std::unexpected(SpoolError{"", cups.no_answer()});
    maybe_whole = false;
    if (ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
        return std::unexpected(SpoolError{"", last_cups_error()});
    return {};
}

}  // namespace

SpoolResult<void> print_job(const std::string& printer, const std::string& title,
                            const char* format, std::span<const std::uint8_t> document,
                            std::chrono::milliseconds wait, const JobSteps& steps) {
    if (!plausible_queue_name(printer)) return cups_fail(steps.create, unknown_printer(printer));
    const auto deadline = Clock::now() + wait;
    auto cups = Scheduler::connect(steps.create, request_limit(deadline));
    if (!cups) return std::unexpected(cups.error());

    // CUPS ends the job by itself once it has run as long as the station waits for it, so a
    // job stuck at the printer does not print long after the station gave up on it.
    ipp_t* create = job_request(IPP_OP_CREATE_JOB, printer_uri(printer), 0);
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    const auto seconds =
        std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(wait).count());
    ippAddInteger(create, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-cancel-after",
                  static_cast<int>(std::min<std::int64_t>(seconds, 0x7FFFFFFF)));
    // No answer here leaves at most a job without its document, which never prints.
    auto created = cups->exchange(create, request_limit(deadline));
    if (!created)
        return cups_fail(steps.create,
                         "CUPS made no job on " + printer + ": " + created.error().text);
    if (created->status > IPP_STATUS_OK_CONFLICTING)
        return cups_fail(steps.create, "CUPS refused a job on " + printer + ": " + created->text);
    ipp_attribute_t* id_attr = ippFindAttribute(created->response.get(), "job-id", IPP_TAG_INTEGER);
    const int id = id_attr ? ippGetInteger(id_attr, 0) : 0;
    if (id <= 0) return cups_fail(steps.create, "CUPS refused a job on " + printer + ": no job id");

    bool maybe_whole = false;
    if (auto sent = send_document(*cups, printer, id, title, format, document,
                                  request_limit(deadline), maybe_whole);
        !sent) {
        // Without the whole document CUPS cannot print the job; with it, unanswered, it might.
        std::string text = job_text(printer, id, "could not take the document", sent.error().text);
        auto owed = give_up_job(*cups, printer, id, title, text);
        bool uncertain = maybe_whole;
        if (uncertain && !owed)
            if (auto final_report = job_report(*cups, printer, id, kRequestLimit))
                uncertain = final_report->started;
        auto error = cups_fail(steps.write, std::move(text), uncertain);
        error.error().owed_cancel = std::move(owed);
        return error;
    }

    JobReport last;
    // A job the queue itself holds (its hold-until) is not started by anyone's wait: once it has
    // been held so for kQueueHoldGrace it is given up on, and the operator hears of it at once.
    const auto created_at = Clock::now();
    // When the queue's hold was first seen; none (max) while the job is not held by it.
    constexpr auto kNotHeld = Clock::time_point::max();
    Clock::time_point held_since = kNotHeld;
    for (;;) {
        // A report that cannot be read is no answer: keep asking until the wait is over.
        if (auto report = job_report(*cups, printer, id, request_limit(deadline))) last = *report;
        switch (last.state) {
            case IPP_JSTATE_COMPLETED:
                return {};
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED:
                // Once started, the printer may have had some or all of it.
                return cups_fail(steps.finish,
                                 job_text(printer, id, job_state_word(last.state), last.reasons),
                                 last.started);
            default:
                break;
        }
        if (last.state == IPP_JSTATE_STOPPED) break;
        const auto now = Clock::now();
        if (now >= deadline) break;
        const bool held_by_queue =
            last.state == IPP_JSTATE_HELD && !last.started &&
            last.reasons.find("job-hold-until-specified") != std::string::npos;
        if (!held_by_queue)
            held_since = kNotHeld;
        else if (held_since == kNotHeld)
            held_since = now;
        else if (now - held_since >= kQueueHoldGrace)
            break;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(200), deadline - now));
    }
    // A job the queue held is told so: its printer was never asked, so nothing says it is
    // unreachable.
    std::string text =
        last.state == IPP_JSTATE_STOPPED ? job_text(printer, id, "stopped", last.reasons)
        : last.state == IPP_JSTATE_HELD && !last.started
            ? job_text(printer, id,
                       "was held by the queue for " +
                           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              Clock::now() - created_at)
                                              .count()) +
                           " ms and not printed",
                       last.reasons)
            : job_text(printer, id,
                       "did not complete within " + std::to_string(wait.count()) + " ms, last " +
                           job_state_word(last.state),
                       last.reasons);
    auto owed = give_up_job(*cups, printer, id, title, text);
    // Cancelled for sure and never started: nothing reached the printer.
    bool uncertain = true;
    if (!owed) {
        if (auto final_report = job_report(*cups, printer, id, kRequestLimit))
            uncertain = final_report->started;
    }
    auto error = cups_fail(steps.finish, std::move(text), uncertain);
    error.error().owed_cancel = std::move(owed);
    return error;
}

SpoolResult<std::string> cancel_owed(const OwedCancel& job) {
    constexpr const char* kStep = "CancelJob";
    auto cups = Scheduler::connect(kStep, kRequestLimit, job.server);
    if (!cups) return std::unexpected(cups.error());
    bool gone = false;
    auto report = job_report(*cups, job.printer, job.job_id, kRequestLimit, &gone);
    if (gone) return std::string("CUPS no longer holds it");
    if (!report) return cups_fail(kStep, cups->no_answer());
    // The scheduler's job ids start again with a new spool, so the id alone may name another
    // client's job by now: only a job of the very name given (the label's own job key in it)
    // is the one given up on; one whose name the scheduler does not tell is left alone too.
    if (report->name != job.title) return std::string("its id now names another job");
    if (report->state >= IPP_JSTATE_CANCELED)
        return std::string("it had already ended: ") + job_state_word(report->state);
    auto cancelled = cancel_job(*cups, job.printer, job.job_id);
    if (!cancelled) return cups_fail(kStep, cancelled.error().text);
    return cancelled;
}

}  // namespace platform::spooler::cups
