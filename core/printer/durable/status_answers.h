#pragma once
// The printers known to answer their status query (table printer_status_answers): one row per
// printer, with the settings it answered under. A printer that answered once stays known to
// answer across starts, so its labels are proved by its answer, not by its TCP alone, from the
// first label of every run; its row is deleted when its settings change or a printer check
// finds it no longer answers, so settings put back later find no stale row.

#include "core/common/result.h"
#include "core/printer/durable/store.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace printer::durable {

extern const std::string_view kStatusAnswersTableSql;

// Keeps that the printer answered under `settings`; its row for other settings goes.
common::Status keep_status_answer(DurableStore& store, std::string_view physical_key,
                                  std::string_view settings);

// Drops what was kept of the printer.
common::Status forget_status_answer(DurableStore& store, std::string_view physical_key);

// Every printer kept: (physical key, settings).
common::Result<std::vector<std::pair<std::string, std::string>>> kept_status_answers(
    DurableStore& store);

}  // namespace printer::durable
