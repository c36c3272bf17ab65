#pragma once
// The print queue as the queue screen sees it: a worker reads the durable summary and the
// newest jobs (load_print_queue), the tick turns them into the screen's counts, rows and
// status line (apply_print_queue), and the group buttons choose which rows show
// (filter_queue_rows). The screen never reads the database itself.

#include "native/native_runtime/queue/queue_load.h"
#include "native/weighing/root_state.h"

#include <QVariantList>

#include <cstdint>

namespace native_runtime {

// Counts per group (what waits for the operator as the ledger tells it), one row per job in list
// order, and, with `with_status`, "<total> заданий ·
// обновлено HH:MM:SS" (local time of day of `now_ms`), all in the window's language. Counts
// saturate at the largest int.
void apply_print_queue(weighing::RootState& root, const QueueLoad& queue, std::int64_t now_ms,
                       bool with_status = true);

// The queue as last shown, kept so its rows can be written again in another language without
// reading the queue again; `status` is the status line written with it.
struct ShownQueue {
    QueueLoad queue;
    std::int64_t now_ms = 0;
    QString status;
};

// The rows whose state belongs to `group`: "active" queued, sending, rendering; "problems" the
// rows that wait for the operator (a row's "waits", as the ledger tells it for an item's label;
// a row without it by its state: failed, uncertain); "accepted" accepted; any other group every
// row. Order is kept.
QVariantList filter_queue_rows(const QVariantList& rows, const QString& group);

}  // namespace native_runtime
