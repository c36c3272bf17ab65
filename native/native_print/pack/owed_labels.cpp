#include "native/native_print/pack/owed_labels.h"

#include "core/operational/due_labels.h"
#include "core/operational/owed_labels.h"
#include "core/printer/durable/store.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/events.h"
#include "core/printer/submission.h"
#include "core/printer/transport_state.h"
#include "native/native_print/pack/printer_now.h"

namespace native_print {
namespace {

OwedLabel owed_of(const operational::OwedLabel& label) {
    return OwedLabel{.label_key = label.label_key,
                     .job_id = label.job ? label.job->job_id : std::string(),
                     .kind = label.kind,
                     .number = label.number,
                     .product_name = label.product_name,
                     .cut = label.standing == operational::OwedStanding::may_be_on_paper,
                     .cause = label.job ? label.job->last_error : std::string()};
}

// What the ledger says of the label now: owed, nothing of it on its way, with a job to send.
common::Result<std::optional<OwedLabel>> still_owed(const PrintServices& services,
                                                    const OwedLabel& label) {
    auto lock = services.station->database()->lock();
    if (!lock) return std::unexpected(lock.error());
    auto owed = operational::owed_label(lock->connection(), label.label_key);
    if (!owed) return std::unexpected(owed.error());
    if (!*owed || !(*owed)->job || (*owed)->standing == operational::OwedStanding::on_its_way)
        return std::nullopt;
    return owed_of(**owed);
}

StoredLabelName name_of(const OwedLabel& label) {
    return StoredLabelName{.key = "job " + label.job_id,
                           .kind = label.kind,
                           .number = label.number,
                           .product_name = label.product_name,
                           .first_uncertain = label.cut};
}

}  // namespace

common::Result<OwedNow> owed_labels(const PrintServices& services, bool oldest_first,
                                    std::size_t limit) {
    auto listed = operational::owed_labels(*services.station->database(),
                                           {.origin = operational::LabelOrigin::native,
                                            .answered = false,
                                            .limit = 0,
                                            .oldest_first = oldest_first});
    if (!listed) return std::unexpected(listed.error());
    OwedNow out;
    for (const auto& label : listed->labels) {
        // Owed with no job: its sheet never went (a stop between the two commits); the pallet
        // it is of stays open and its next sheet settles it.
        if (!label.job) continue;
        ++out.total;
        if (out.labels.size() < limit) out.labels.push_back(owed_of(label));
    }
    return out;
}

common::Result<NativePrintOutcome> print_owed_label(const PrintServices& services,
                                                    const OwedLabel& label) {
    auto claim = services.print->repeats->claim("job " + label.job_id);
    if (!claim)
        return NativePrintOutcome{.kind = "repeat",
                                  .number = label.number,
                                  .repeated = name_of(label),
                                  .alreadySent = true};
    auto sent = [&]() -> common::Result<NativePrintOutcome> {
        auto operation = services.print->begin_print_operation();
        if (!operation) return std::unexpected(operation.error());
        auto owed = still_owed(services, label);
        if (!owed) return std::unexpected(owed.error());
        if (!*owed) return common::fail(std::string(kNoLongerOwed));
        // The ledger's newest job of the label (a repeat of it may have come since the
        // question), at the printer its role names now, drawn again for it where the run still
        // holds the label's document and data.
        const std::string& job_id = (*owed)->job_id;
        const auto last = services.print->last_print();
        const StoredPrint* source = last && last->job_id == job_id ? &*last : nullptr;
        auto receipt = retry_at_printer_now(services, job_id, source);
        if (!receipt && !printer::delivery_uncertain(receipt))
            return std::unexpected(receipt.error());
        // Named as it was asked: a label asked as "may be on paper" is told as a second copy.
        OwedLabel asked = **owed;
        asked.cut = asked.cut || label.cut;
        return repeat_outcome(std::move(receipt), std::nullopt, label.number, name_of(asked));
    }();
    if (!sent) claim->nothing_sent();
    return sent;
}

common::Status decline_owed_label(const PrintServices& services, const OwedLabel& label) {
    if (auto declined = operational::decline_label(*services.station->database(), label.label_key);
        !declined)
        return declined;
    auto owed_job = [&]() -> std::optional<std::string> {
        auto locked = services.station->printers()->store().lock();
        auto stmt =
            locked.connection.prepare("SELECT state FROM printer_delivery_jobs WHERE job_id = ?1");
        if (!stmt || !stmt->bind_all({label.job_id})) return std::nullopt;
        auto row = stmt->step();
        if (!row || !*row) return std::nullopt;
        return stmt->column_text(0);
    }();
    // Its job stops waiting too, so the queue no longer offers it.
    if (owed_job != "failed" && owed_job != "uncertain") return {};
    auto& printers = *services.station->printers();
    auto cancelled = printer::durable::cancel_job(printers.store(), label.job_id);
    if (!cancelled) return std::unexpected(cancelled.error());
    printer::emit_durable_job_update(*services.station->events(), cancelled->job_id,
                                     printer::durable::JobState::Cancelled, cancelled->last_error);
    return {};
}

common::Status keep_owed_label_answer(const PrintServices& services, const OwedLabel& label) {
    return operational::answer_no_copy(*services.station->database(), label.label_key);
}

}  // namespace native_print
