
#include "native/native_runtime/queue/print_queue.h"
#include "core/operational/pack_label_jobs.h"
#include "native/native_print/last_label.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/queue/queue_rows.h"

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

// "2.1 КБ": the size in the units the window's language writes.
QString readable_size(std::uint64_t bytes, const QString& units_text) {
    const QStringList units = units_text.split(u'|');
    const auto unit = [&](qsizetype i) { return units.value(i, units.value(units.size() - 1)); };
    if (bytes < 1024) return QString::number(bytes) + u' ' + unit(0);
    if (bytes < 1048576)
        return QString::number(static_cast<double>(bytes) / 1024, 'f', 1) + u' ' + unit(1);
    return QString::number(static_cast<double>(bytes) / 1048576, 'f', 1) + u' ' + unit(2);
}

// The product, pack number and net weight of a pack label, as the operator knows the label.
QString pack_label_text(const weighing::RootState& root, const PackLabelFacts& pack) {
    const QString product = pack.product_name.empty() ? u"—"_qs : screen_text(pack.product_name);
    return root.queue_pack_caption_text().arg(product, screen_text(pack.number),
                                              QString::number(pack.net_weight_kg, 'f', 3));
}

// The state word of a durable job in the window's language; a state this station does not
// know reads as unknown.
QString queue_state_text(const weighing::RootState& root, const std::string& state) {
    static constexpr std::pair<std::string_view, const char16_t*> kStates[] = {
        {"queued", u"queue_state_queued_text"},       {"rendering", u"queue_state_rendering_text"},
        {"sending", u"queue_state_sending_text"},     {"accepted", u"queue_state_accepted_text"},
        {"uncertain", u"queue_state_uncertain_text"}, {"failed", u"queue_state_failed_text"},
        {"cancelled", u"queue_state_cancelled_text"},
    };
    for (const auto& [known, name] : kStates) {
        if (state == known) return root.table_text(name);
    }
    return root.queue_state_unknown_text();
}

// What kind of print a job is, for a job without a pack record to name it.
QString queue_kind_text(const weighing::RootState& root, const std::string& kind) {
    if (kind == "driver-bitmap") return root.queue_kind_bitmap_text();
    if (kind == "driver-page") return root.queue_kind_page_text();
    if (kind == "raw") return root.queue_kind_raw_text();
    return root.queue_kind_other_text();
}

// Why a job waits for the operator, in the window's language: the job's state says whether its
// label may be on paper; a failed job's stored error is all that says why it failed.
QString queue_reason_text(const weighing::RootState& root,
                          const printer::durable::DurableJobRecord& job,
                          printer::PrinterHold hold) {
    if (job.state == "uncertain") return reason_text(root, unconfirmed_reason(hold));
    if (job.state == "failed")
        return reason_text(root, failure_reason(job.last_error.value_or("")));
    return {};
}

// The job as the operator knows its label: its pack, box or pallet by kind, number and
// product, or its kind and short id for a job without such a record.
QString queue_job_name(const weighing::RootState& root, const QueueLoad& queue,
                       const printer::durable::DurableJobRecord& job) {
    const auto label = queue.labels.find(job.job_id);
    if (label != queue.labels.end())
        return label_name(root, label->second.kind, label->second.number,
                          label->second.product_name);
    return queue_kind_text(root, job.action_kind) + QStringLiteral(" #") +
           screen_text(job.job_id.substr(0, 8));
}

bool is_repeat_key(std::string_view key) {
    return key.starts_with(operational::kNativePackRepeatKey) ||
           key.starts_with(operational::kWebPackRepeatKey);
}

bool in_group(const QVariantMap& row, const QString& group) {
    const QString state = row.value(QStringLiteral("state")).toString();
    if (group == u"active")
        return state == u"queued" || state == u"sending" || state == u"rendering";
    if (group == u"problems") {
        const QVariant waits = row.value(QStringLiteral("waits"));
        return waits.isValid() ? waits.toBool() : state == u"failed" || state == u"uncertain";
    }
    if (group == u"accepted") return state == u"accepted";
    return true;
}

}  // namespace

void apply_print_queue(weighing::RootState& root, const QueueLoad& queue, std::int64_t now_ms,
                       bool with_status) {
    const auto& s = queue.summary;
    root.set_queue_active_count(clamp_count(s.queued + s.rendering + s.sending));
    root.set_queue_accepted_count(clamp_count(s.accepted));
    // What waits for the operator is what the ledger owes, not every job that failed: a pack
    // whose label a repeat printed since waits for nothing.
    root.set_queue_attention_count(clamp_count(queue.waiting));
    root.set_queue_total_count(clamp_count(s.total));

    std::vector<PrintQueueRow> rows;
    print_job_kind_text(queue.jobs, now_ms, rows);
    QVariantList list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& job = queue.jobs[i];
        QVariantMap row = row_map(rows[i]);
        const auto pack = queue.packs.find(job.job_id);
        row.insert(QStringLiteral("labelText"),
                   pack == queue.packs.end() ? QString() : pack_label_text(root, pack->second));
        row.insert(QStringLiteral("timeText"),
                   job.created_at_ms > 0
                       ? date_time_text(QDateTime::fromMSecsSinceEpoch(job.created_at_ms))
                       : QString());
        row.insert(QStringLiteral("ageText"), age_text(root, job.updated_at_ms, now_ms));
        // A label a stopped printer holds is no "may be on paper": it is there, and prints once
        // the printer is ready, so a retry is a second copy.
        const auto hold = job.state == "uncertain"
                              ? native_print::hold_in_stored_error(job.last_error.value_or(""))
                              : printer::PrinterHold::none;
        const bool held = hold != printer::PrinterHold::none;
        row.insert(QStringLiteral("held"), held);
        row.insert(QStringLiteral("stateText"),
                   held ? root.queue_state_held_text() : queue_state_text(root, job.state));
        // A repeat's job names its pack like the first label's: its card says it is the second
        // copy, so two held cards of one pack tell which one to cancel.
        const bool repeat = is_repeat_key(job.idempotency_key.value_or(""));
        row.insert(QStringLiteral("repeat"), repeat);
        row.insert(QStringLiteral("title"),
                   repeat ? root.queue_kind_repeat_text() : queue_kind_text(root, job.action_kind));
        // The printer's own words for a held label ("the printer is paused: …") say in English
        // what the state and the reason already say.
        row.insert(
            QStringLiteral("errorText"),
            held ? QString()
                 : cause_text(root,
                              row.value(QStringLiteral("errorText")).toString().toStdString()));
        row.insert(QStringLiteral("reasonText"), queue_reason_text(root, job, hold));
        row.insert(QStringLiteral("atPrinter"),
                   job.state == "uncertain" && job.connection != "windows_driver");
        const QString name = queue_job_name(root, queue, job);
        row.insert(QStringLiteral("nameText"),
                   repeat ? root.table_text(u"queue_repeat_name_text", {name}) : name);
        row.insert(QStringLiteral("sizeText"),
                   readable_size(job.payload_bytes, root.size_units_text()));
        const auto ledger = queue.ledger.find(job.job_id);
        const bool known = ledger != queue.ledger.end();
        const bool waits_by_state = job.state == "failed" || job.state == "uncertain";
        // A job of an item's label waits as the ledger says; any other as its state says.
        row.insert(QStringLiteral("waits"), known ? ledger->second.waits : waits_by_state);
        if (known && ledger->second.settled) {
            // Its label was given (a later print of it), declined or its item deleted: sending
            // this job again would be a second label of it, and its row says why it waits for
            // nothing.
            row.insert(QStringLiteral("failedCancelledOrUncertain"), false);
            if (job.state != "accepted")
                row.insert(QStringLiteral("reasonText"), root.refusal_no_longer_owed_text());
        }
        if (known && ledger->second.may_be_on_paper)
            row.insert(QStringLiteral("confirmRetry"), true);
        // A cancel of it leaves its label owed, and its question says so.
        row.insert(QStringLiteral("owed"),
                   known && ledger->second.owed && job.state != "cancelled");
        list.push_back(row);
    }
    root.set_durable_jobs(list);

    if (!with_status) return;
    root.set_queue_status(
        root.count_with_noun(static_cast<qint64>(std::min<std::uint64_t>(s.total, INT64_MAX)),
                             root.jobs_counted_forms()) +
        QStringLiteral(" · ") + root.queue_updated_text() + u' ' +
        time_of_day(QDateTime::fromMSecsSinceEpoch(std::max<std::int64_t>(now_ms, 0))));
}

QVariantList filter_queue_rows(const QVariantList& rows, const QString& group) {
    QVariantList kept;
    for (const auto& row : rows) {
        if (in_group(row.toMap(), group)) kept.push_back(row);
    }
    return kept;
}

}  // namespace native_runtime
