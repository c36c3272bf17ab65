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
    return std::unexpected(SpoolError{step, std::move(text), uncertain});
}

std::string last_cups_error() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "unknown CUPS error";
}

std::string scheduler_name() {
    const char* server = cupsServer();
    return server ? server : "(none)";
}

SpoolResult<Http> connect_scheduler(const char* step) {
    Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                           nullptr));
    if (!http)
        return cups_fail(
            step, "CUPS scheduler " + scheduler_name() + " unreachable: " + last_cups_error());
    return http;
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
    std::string reasons;  // the job's reasons and the printer's message, for the operator
};

std::optional<JobReport> job_report(http_t* http, const std::string& printer, int job_id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printer_uri(printer).c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    static const char* const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kWanted);
    Ipp response(cupsDoRequest(http, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return std::nullopt;
    JobReport report;
    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    if (!state) return std::nullopt;
    report.state = static_cast<ipp_jstate_t>(ippGetInteger(state, 0));
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i) {
            const std::string reason = ippGetString(a, i, nullptr);
            if (reason == "none") continue;
            report.reasons += (report.reasons.empty() ? "" : ", ") + reason;
        }
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT)) {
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

std::string job_text(const std::string& printer, int id, const char* what,
                     const std::string& reasons) {
    std::string text = "CUPS job " + std::to_string(id) + " on " + printer + " " + what;
    if (!reasons.empty()) text += " (" + reasons + ")";
    return text;
}

// A job the station no longer waits for must not print later behind the operator's back,
// where a retry would print the label a second time. Returns what went wrong, if anything.
std::string cancel_job(const std::string& printer, int id) {
    auto http = connect_scheduler("EndDocPrinter");
    if (!http) return http.error().text;
    if (cupsCancelJob2(http->get(), printer.c_str(), id, 0) > IPP_STATUS_OK_CONFLICTING)
        return last_cups_error();
    return {};
}

}  // namespace

SpoolResult<std::vector<PrinterInfo>> list_destinations() {
    // Queues of the scheduler only: printers merely seen on the network have no queue to
    // print to until someone installs them.
    std::vector<PrinterInfo> out;
    auto collect = [](void* data, unsigned, cups_dest_t* dest) -> int {
        auto* list = static_cast<std::vector<PrinterInfo>*>(data);
        if (!dest->instance) list->push_back({dest->name, dest->is_default != 0});
        return 1;
    };
    if (!cupsEnumDests(CUPS_DEST_FLAGS_NONE, 0, nullptr, 0, CUPS_PRINTER_DISCOVERED, collect,
                       &out) &&
        cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        // A machine without a running scheduler has no system printers: listing them is not
        // an error, so the screens that show the list still work for network printers.
        if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return out;
        return cups_fail("EnumPrintersW", "CUPS scheduler " + scheduler_name() +
                                              " unreachable: " + last_cups_error());
    }
    std::sort(out.begin(), out.end(),
              [](const PrinterInfo& a, const PrinterInfo& b) { return a.name < b.name; });
    return out;
}

SpoolResult<std::string> default_destination() {
    auto http = connect_scheduler("GetDefaultPrinterW");
    if (!http) return std::unexpected(http.error());
    cups_dest_t* dest = cupsGetNamedDest(http->get(), nullptr, nullptr);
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
    auto http = connect_scheduler(step);
    if (!http) return std::unexpected(http.error());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printer_uri(name).c_str());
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
    Ipp response(cupsDoRequest(http->get(), request, "/"));
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return cups_fail(step, unknown_printer(name));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return cups_fail(step, "CUPS printer " + name + ": " + last_cups_error());
    ipp_t* attrs = response.get();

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

SpoolResult<void> print_job(const std::string& printer, const std::string& title,
                            const char* format, std::span<const std::uint8_t> document,
                            std::chrono::milliseconds wait, const JobSteps& steps) {
    if (!plausible_queue_name(printer)) return cups_fail(steps.create, unknown_printer(printer));
    const auto deadline = Clock::now() + wait;
    auto http = connect_scheduler(steps.create);
    if (!http) return std::unexpected(http.error());
    const int id = cupsCreateJob(http->get(), printer.c_str(), title.c_str(), 0, nullptr);
    if (id <= 0)
        return cups_fail(steps.create,
                         "CUPS refused a job on " + printer + ": " + last_cups_error());

    bool sent = cupsStartDocument(http->get(), printer.c_str(), id, title.c_str(), format, 1) ==
                HTTP_STATUS_CONTINUE;
    if (sent && !document.empty())
        sent = cupsWriteRequestData(http->get(), reinterpret_cast<const char*>(document.data()),
                                    document.size()) == HTTP_STATUS_CONTINUE;
    if (sent) sent = cupsFinishDocument(http->get(), printer.c_str()) <= IPP_STATUS_OK_CONFLICTING;
    if (!sent) {
        std::string text = job_text(printer, id, "could not take the document", last_cups_error());
        if (auto failed = cancel_job(printer, id); !failed.empty())
            text += "; cancelling it failed: " + failed;
        return cups_fail(steps.write, std::move(text));
    }

    JobReport last;
    for (;;) {
        // A report that cannot be read is no answer: keep asking until the wait is over.
        if (auto report = job_report(http->get(), printer, id)) last = *report;
        switch (last.state) {
            case IPP_JSTATE_COMPLETED:
                return {};
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED:
                return cups_fail(steps.finish,
                                 job_text(printer, id, job_state_word(last.state), last.reasons));
            case IPP_JSTATE_STOPPED: {
                std::string text = job_text(printer, id, "stopped", last.reasons);
                if (auto failed = cancel_job(printer, id); !failed.empty())
                    text += "; cancelling it failed: " + failed;
                return cups_fail(steps.finish, std::move(text));
            }
            default:
                break;
        }
        const auto now = Clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(200), deadline - now));
    }
    std::string text = job_text(printer, id,
                                ("did not complete within " + std::to_string(wait.count()) +
                                 " ms, last " + job_state_word(last.state))
                                    .c_str(),
                                last.reasons);
    if (auto failed = cancel_job(printer, id); !failed.empty())
        text += "; cancelling it failed: " + failed;
    else
        text += "; it was cancelled";
    return cups_fail(steps.finish, std::move(text), true);
}

}  // namespace platform::spooler::cups
