
#include "native/native_runtime/print_queue.h"
#include "native/native_runtime/operator_texts.h"
#include "native/native_runtime/qt_strings.h"
#include "native/native_runtime/queue_rows.h"

#include <QVariantMap>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace native_runtime {
namespace {

int clamp_count(std::uint64_t n) {
    return static_cast<int>(std::min<std::uint64_t>(n, std::numeric_limits<int>::max()));
}

// Role names are the row's own field names, so the screen binds to what the builder writes.
QVariantMap row_map(const PrintQueueRow& r) {
    return {
        {QStringLiteral("title"), qs(r.title)},
        {QStringLiteral("errorText"), qs(r.errorText)},
        {QStringLiteral("jobId"), qs(r.jobId)},
        {QStringLiteral("sizeText"), qs(r.sizeText)},
        {QStringLiteral("printerText"), qs(r.printerText)},
        {QStringLiteral("routeText"), qs(r.routeText)},
        {QStringLiteral("shortId"), qs(r.shortId)},
        {QStringLiteral("state"), qs(r.state)},
        {QStringLiteral("stateText"), qs(r.stateText)},
        {QStringLiteral("ageText"), qs(r.ageText)},
        {QStringLiteral("attempts"), r.attempts},
        {QStringLiteral("queuedFailedOrUncertain"), r.queuedFailedOrUncertain},
        {QStringLiteral("failedCancelledOrUncertain"), r.failedCancelledOrUncertain},
        {QStringLiteral("accepted"), r.accepted},
        {QStringLiteral("confirmRetry"), r.confirmRetry},
        {QStringLiteral("uncertain"), r.uncertain},
    };
}

bool in_group(const QString& state, const QString& group) {
    if (group == u"active")
        return state == u"queued" || state == u"sending" || state == u"rendering";
    if (group == u"problems") return state == u"failed" || state == u"uncertain";
    if (group == u"accepted") return state == u"accepted";
    return true;
}

}  // namespace

void apply_print_queue(weighing::RootState& root, const QueueLoad& queue, std::int64_t now_ms) {
    const auto& s = queue.summary;
    root.set_queue_active_count(clamp_count(s.queued + s.rendering + s.sending));
    root.set_queue_accepted_count(clamp_count(s.accepted));
    root.set_queue_attention_count(clamp_count(s.uncertain + s.failed));
    root.set_queue_total_count(clamp_count(s.total));

    std::vector<PrintQueueRow> rows;
    print_job_kind_text(queue.jobs, now_ms, rows);
    QVariantList list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) list.push_back(row_map(row));
    root.set_durable_jobs(list);

    root.set_queue_status(
        counted(root, static_cast<std::int64_t>(std::min<std::uint64_t>(s.total, INT64_MAX)),
                root.jobs_counted_forms()) +
        QStringLiteral(" · ") + root.queue_updated_text() + u' ' +
        time_of_day(QDateTime::fromMSecsSinceEpoch(std::max<std::int64_t>(now_ms, 0))));
}

QVariantList filter_queue_rows(const QVariantList& rows, const QString& group) {
    QVariantList kept;
    for (const auto& row : rows) {
        if (in_group(row.toMap().value(QStringLiteral("state")).toString(), group))
            kept.push_back(row);
    }
    return kept;
}

}  // namespace native_runtime
