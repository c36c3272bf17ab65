/*
 * Keeps reports as files in a folder until the server accepts or refuses them. spool_report adds a
 * file after measuring the queue, and flush_outbox lists the same queue, posts each file through
 * upload_report and then deletes it, sets it aside or leaves it, depending on the outcome. The
 * file name carries all the queue state: its extension tells queued from set aside, and its sort
 * position gives the delivery order. Failures of the local disk come back as errors, while trouble
 * reaching the server is an ordinary outcome.
 */
#include "core/telemetry/outbox.h"

#include "core/telemetry/report.h"
#include "core/transfer/texts.h"

#include "core/network/server_api.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace telemetry {
namespace {

namespace stdfs = std::filesystem;

// Only the last extension counts, so "a.mkr" is queued but "a.mkr.rejected" is not, which is how a
// rename takes a report out of the queue. Names starting with a dot are passed over. The extension
// test comes first and guarantees a non-empty name for front().
bool is_queued(const stdfs::path& p) {
    return p.extension() == ".mkr" && p.filename().native().front() != '.';
}

bool is_set_aside(const stdfs::path& p) {
    return p.extension() == kRejectedSuffix;
}

common::Result<std::vector<stdfs::path>> list_matching(const stdfs::path& dir,
                                                       bool (*keep)(const stdfs::path&)) {
    std::error_code ec;
    if (!stdfs::exists(dir, ec)) return std::vector<stdfs::path>{};
    stdfs::directory_iterator it(dir, ec);
    if (ec) {
        return common::fail("failed to list telemetry outbox " + transfer::display_text(dir),
                            ec.message());
    }
    std::vector<stdfs::path> out;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;  // an unreadable entry ends nothing but itself
        if (keep(it->path())) out.push_back(it->path());
    }
    // Directory iteration has no defined order, while delivery and the pruning of set-aside files
    // both depend on name order.
    std::sort(out.begin(), out.end());
    return out;
}

// One file whose size cannot be read fails the whole count, so the limits are not checked against
// a partial sum.
common::Result<OutboxUsage> usage_of(const std::vector<stdfs::path>& files) {
    OutboxUsage usage;
    for (const auto& p : files) {
        std::error_code ec;
        std::uint64_t size = stdfs::file_size(p, ec);
        if (ec) {
            return common::fail("failed to inspect queued report " + transfer::display_text(p),
                                ec.message());
        }
        ++usage.files;
        // The sum stops at the largest 64-bit value instead of wrapping, since a wrapped total
        // would look like a nearly empty outbox.
        usage.bytes = size > std::numeric_limits<std::uint64_t>::max() - usage.bytes
                          ? std::numeric_limits<std::uint64_t>::max()
                          : usage.bytes + size;
    }
    return usage;
}

// Settings that are not an object, a missing key and a value that is not a string all give an
// empty string, so callers have one case to handle.
std::string text_member(const json::Json& settings, const char* key) {
    auto it = settings.is_object() ? settings.find(key) : settings.end();
    return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string trimmed(std::string s) {
    // std::isspace is undefined for negative values, so bytes are passed to it as unsigned char;
    // UTF-8 text contains bytes above 127.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

}  // namespace

common::Result<std::vector<stdfs::path>> list_outbox(const stdfs::path& dir) {
    return list_matching(dir, is_queued);
}

common::Result<OutboxUsage> outbox_usage(const stdfs::path& dir) {
    auto files = list_outbox(dir);
    if (!files) return std::unexpected(files.error());
    return usage_of(*files);
}

common::Result<stdfs::path> spool_report(const stdfs::path& dir, std::string_view payload) {
    // Checked before the folder is touched, so an oversized payload leaves nothing behind on disk.
    if (payload.size() > kReportPayloadLimit) {
        return common::fail("report exceeds the " + std::to_string(kReportPayloadLimit) +
                            "-byte spool limit");
    }
    std::error_code ec;
    stdfs::create_directories(dir, ec);
    if (ec) {
        return common::fail("failed to create telemetry outbox " + transfer::display_text(dir),
                            ec.message());
    }
    // Set-aside reports are bounded on their own (set_aside_report); counting them here would
    // let refusals the station can do nothing about stop every later report.
    auto queued = list_outbox(dir);
    if (!queued) return std::unexpected(queued.error());
    auto usage = usage_of(*queued);
    if (!usage) return std::unexpected(usage.error());
    // The limits include the new file: with 255 queued it is the last one admitted, with 256 it is
    // refused. The test of usage->bytes against the limit must stay ahead of the subtraction,
    // which is unsigned and would wrap if the queue were already over the limit.
    if (usage->files >= kOutboxFileLimit || usage->bytes > kOutboxByteLimit ||
        payload.size() > kOutboxByteLimit - usage->bytes) {
        return common::fail("telemetry outbox limit reached: " + std::to_string(usage->files) +
                            " files, " + std::to_string(usage->bytes) + " bytes");
    }
    // The time puts newer reports behind older ones in name order; the UUID keeps two names apart
    // should the clock give the same value twice.
    stdfs::path target = dir / ("report_" + std::to_string(transfer::unix_nanos_now()) + "_" +
                                transfer::new_uuid_v4() + ".mkr");
    if (auto s = write_file_atomically(target, payload); !s) return std::unexpected(s.error());
    return target;
}

// The rename comes first, so even when the pruning after it fails and an error is returned, the
// report has already left the queue.
common::Status set_aside_report(const stdfs::path& queued) {
    stdfs::path aside = queued;
    aside += kRejectedSuffix;
    std::error_code ec;
    stdfs::rename(queued, aside, ec);
    if (ec) {
        return common::fail("failed to set aside rejected report " + transfer::display_text(queued),
                            ec.message());
    }
    // Names begin with the spool time, so name order is age order: the oldest go first.
    auto kept = list_matching(queued.parent_path(), is_set_aside);
    if (!kept) return std::unexpected(kept.error());
    // Adding to i instead of subtracting from size() avoids unsigned wrap when fewer than 16 files
    // exist. With 18 files, i runs over 0 and 1 and the two oldest are removed.
    for (std::size_t i = 0; i + kKeptSetAside < kept->size(); ++i) {
        stdfs::remove((*kept)[i], ec);
        if (ec) {
            return common::fail(
                "failed to remove set-aside report " + transfer::display_text((*kept)[i]),
                ec.message());
        }
    }
    return common::ok();
}

// Each path here returns an outcome, not an error; a status of 0 means that no HTTP answer
// arrived.
common::Result<UploadOutcome> upload_report(const TelemetryState& state, std::string_view payload,
                                            const json::Json& printer_settings) {
    std::string server_ip = trimmed(text_member(printer_settings, "serverIp"));
    std::optional<std::string> url = network::report_upload_url(server_ip);
    // Without a usable address no request is made, and the report stays eligible for a later
    // attempt.
    if (!url) return UploadOutcome{UploadKind::RetryLater, 0};
    std::string language = text_member(printer_settings, "language");
    if (language.empty()) language = "ru";

    network::FilePart file{"file", "report.mkr", "application/octet-stream", std::string(payload)};
    auto answer = state.options().http_client.post_file(*url, file, {{"X-Lang", language}});
    // No answer (refused, timed out, broken) is the same as a server that cannot take it now.
    if (!answer) return UploadOutcome{UploadKind::RetryLater, 0};
    int status = answer->status;
    if (status >= 200 && status <= 299) return UploadOutcome{UploadKind::Delivered, status};
    if (status >= 500 && status <= 599) return UploadOutcome{UploadKind::RetryLater, status};
    // Whatever is neither 2xx nor 5xx ends here, redirects included: a 404 gives Rejected with
    // status 404.
    return UploadOutcome{UploadKind::Rejected, status};
}

// An empty optional means nothing was refused, not that the queue is empty: delivery may have
// stopped early or reached the batch limit. The list is taken once at the start, so renaming and
// removing files in the loop does not disturb the indexes.
common::Result<std::optional<std::string>> flush_outbox(TelemetryState& state,
                                                        const json::Json& printer_settings) {
    auto queued = list_outbox(state.outbox_dir());
    if (!queued) return std::unexpected(queued.error());
    std::optional<std::string> refused;
    // Refused reports use up the batch as well: with 40 queued, 32 are tried at most and 8 wait
    // for the next call.
    std::size_t count = std::min(queued->size(), kOutboxBatch);
    for (std::size_t i = 0; i < count; ++i) {
        const stdfs::path& path = (*queued)[i];
        auto payload = read_file_limited(path, kReportPayloadLimit);
        if (!payload) return std::unexpected(payload.error());
        auto outcome = upload_report(state, *payload, printer_settings);
        if (!outcome) return std::unexpected(outcome.error());
        // The file stays in place and those behind it are not tried, which preserves the order. A
        // refusal noted earlier in the loop is still returned.
        if (outcome->kind == UploadKind::RetryLater) break;
        if (outcome->kind == UploadKind::Rejected) {
            if (auto s = set_aside_report(path); !s) return std::unexpected(s.error());
            refused = "server rejected queued telemetry report " + transfer::display_text(path) +
                      " with HTTP " + std::to_string(outcome->status) + "; kept as " +
                      transfer::display_text(path.filename()) + std::string(kRejectedSuffix);
            continue;
        }
        std::error_code ec;
        // Removed only after a 2xx answer, so a report is not lost if the upload fails. If the
        // removal itself fails, the file is still queued and the next flush posts it again.
        stdfs::remove(path, ec);
        if (ec) {
            return common::fail("failed to remove delivered report " + transfer::display_text(path),
                                ec.message());
        }
        // Counted after the removal, so the counter covers only reports that have left the queue.
        state.retriedReports.fetch_add(1);
        state.mark_delivery_success();
    }
    return refused;
}

}  // namespace telemetry
