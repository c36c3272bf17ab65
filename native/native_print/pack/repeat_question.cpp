#include "native/native_print/pack/repeat_question.h"

#include "core/operational/owed_labels.h"
#include "core/printer/durable/job_state.h"

namespace native_print {
namespace {

constexpr std::string_view kContext = "read the label's fate";

common::Error read_error(const common::Error& cause) {
    return common::Error{std::string(kContext) + ": " + cause.text};
}

// What the kept label's own job says, where the ledger knows nothing of its item (a label from
// before the ledger, a job whose row the store no longer keeps).
KeptLabelFate by_its_own(std::string_view state, std::int64_t attempts,
                         std::string_view last_error) {
    if (state == "accepted")
        return {attempts <= 1 ? LabelFate::printed_by_own : LabelFate::printed_later};
    if (printer::durable::may_be_on_paper(state))
        return {LabelFate::may_be_on_paper, printer::durable::hold_in_stored_error(last_error)};
    return {LabelFate::first_copy};
}

KeptLabelFate by_the_kept_label(const StoredPrint& kept) {
    if (kept.uncertain) return {LabelFate::may_be_on_paper, kept.held};
    // A label an earlier version kept in its file had printed: it was kept only then.
    return {kept.job_id ? LabelFate::first_copy : LabelFate::printed_by_own};
}

// The kept label's job. A retry of it (the start card's, the queue's, the band's) sends the same
// job again: accepted after more than one attempt, its first print failed or was not confirmed,
// and the operator was told so.
struct OwnJob {
    std::string key, state, last_error;
    std::int64_t attempts = 0;
    bool accepted_first() const { return state == "accepted" && attempts <= 1; }
};

common::Result<std::optional<OwnJob>> own_job(sqlite::Connection& conn, const std::string& job_id) {
    auto stmt = conn.prepare_cached(
        "SELECT COALESCE(idempotency_key, ''), state, COALESCE(last_error, ''), attempt_count FROM "
        "printer_delivery_jobs WHERE job_id = ?1");
    if (!stmt) return std::unexpected(read_error(stmt.error()));
    if (auto s = (*stmt)->bind_all({job_id}); !s) return std::unexpected(read_error(s.error()));
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(read_error(row.error()));
    if (!*row) return std::optional<OwnJob>{};
    return std::optional<OwnJob>{OwnJob{(*stmt)->column_text(0), (*stmt)->column_text(1),
                                        (*stmt)->column_text(2), (*stmt)->column_int64(3)}};
}

struct DueRow {
    std::optional<std::string> settled;
    bool may_be_on_paper = false;
};

common::Result<std::optional<DueRow>> due_row(sqlite::Connection& conn,
                                              const std::string& label_key) {
    auto stmt =
        conn.prepare_cached("SELECT settled, may_be_on_paper FROM due_labels WHERE label_key = ?1");
    if (!stmt) return std::unexpected(read_error(stmt.error()));
    if (auto s = (*stmt)->bind_all({label_key}); !s) return std::unexpected(read_error(s.error()));
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(read_error(row.error()));
    if (!*row) return std::optional<DueRow>{};
    return std::optional<DueRow>{
        DueRow{(*stmt)->column_optional_text(0), (*stmt)->column_int64(1) != 0}};
}

}  // namespace

common::Result<KeptLabelFate> kept_label_fate(const PrintServices& services,
                                              const StoredPrint& kept) {
    if (!kept.job_id) return by_the_kept_label(kept);
    auto lock = services.station->database()->lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = lock->connection();
    auto own = own_job(conn, *kept.job_id);
    if (!own) return std::unexpected(own.error());
    if (!*own) return by_the_kept_label(kept);
    const OwnJob& job = **own;
    auto label_key = operational::label_key_of_job(conn, job.key);
    if (!label_key) return std::unexpected(read_error(label_key.error()));
    if (!*label_key) return by_its_own(job.state, job.attempts, job.last_error);
    auto due = due_row(conn, **label_key);
    if (!due) return std::unexpected(due.error());
    if (!*due) return by_its_own(job.state, job.attempts, job.last_error);
    if ((*due)->settled == "printed")
        return {{job.accepted_first() ? LabelFate::printed_by_own : LabelFate::printed_later}};
    if ((*due)->settled)
        return {{(*due)->may_be_on_paper ? LabelFate::may_be_on_paper : LabelFate::first_copy}};
    auto owed = operational::owed_label(conn, **label_key);
    if (!owed) return std::unexpected(read_error(owed.error()));
    if (!*owed) return {{LabelFate::first_copy}};
    switch ((*owed)->standing) {
        case operational::OwedStanding::may_be_on_paper:
            return {{LabelFate::may_be_on_paper,
                     printer::durable::hold_in_stored_error((*owed)->job ? (*owed)->job->last_error
                                                                         : std::string())}};
        // Another print of it is on its way (the other station's, the queue's): this would be
        // a second copy of it.
        case operational::OwedStanding::on_its_way:
            return {{LabelFate::may_be_on_paper}};
        default:
            return {{LabelFate::first_copy}};
    }
}

std::optional<RepeatQuestion> repeat_question(const KeptLabelFate& fate, const StoredPrint& kept,
                                              const RepeatAnswers& answers) {
    const std::string key = label_key(kept);
    if (answers.confirmed == key) return std::nullopt;
    switch (fate.fate) {
        case LabelFate::first_copy:
            return std::nullopt;
        case LabelFate::printed_by_own:
            if (answers.after_refusal == key) return RepeatQuestion::after_refusal;
            return std::nullopt;
        case LabelFate::printed_later:
            return RepeatQuestion::printed_later;
        case LabelFate::may_be_on_paper:
            return fate.held == printer::PrinterHold::none ? RepeatQuestion::may_be_on_paper
                                                           : RepeatQuestion::held;
    }
    return std::nullopt;
}

}  // namespace native_print
