#pragma once
// The print queue screen's rows: each durable print job as ready-made texts and state flags,
// so the screen only lays them out. Plain data; UI thread.

#include "core/printer/durable/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace native_runtime {

struct PrintQueueRow {
    std::string title;
    std::string errorText;
    std::string jobId;
    std::string sizeText;
    std::string printerText;
    std::string routeText;
    std::string shortId;
    std::string state;
    std::string stateText;
    std::string ageText;
    std::int32_t attempts = 0;
    bool queuedFailedOrUncertain = false;
    bool failedCancelledOrUncertain = false;
    bool accepted = false;
    bool confirmRetry = false;
    bool uncertain = false;
};

// "queued" "ОЖИДАЕТ", "rendering" "РЕНДЕРИНГ", "sending" "ОТПРАВКА", "accepted" "ПРИНЯТО",
// "uncertain" "НЕЯСНО", "failed" "ОШИБКА", "cancelled" "ОТМЕНЕНО", else "НЕИЗВЕСТНО".
std::string durable_state_word(std::string_view state);

// How long ago `at_ms` (Unix ms) was, seen at `now_ms`: "нет данных" for 0 or less, "только
// что" under 10 s, then seconds, minutes, hours or days followed by " … назад".
std::string scale_connection_summary(std::int64_t at_ms, std::int64_t now_ms);

// One row per job, in order, appended to `rows`.
void print_job_kind_text(const std::vector<printer::durable::DurableJobRecord>& jobs,
                         std::int64_t now_ms, std::vector<PrintQueueRow>& rows);

}  // namespace native_runtime
