#include "native/native_print/pack/task_view.h"

#include <algorithm>

namespace native_print {

common::Result<PrintTasksView> load_print_jobs(const native_ui::ProductionServices& services,
                                               std::optional<std::int64_t> job_id,
                                               const std::optional<std::string>& status) {
    if (!services.station || !services.station->database())
        return common::fail("production operational state is not configured");
    const auto& db = *services.station->database();
    auto jobs = job_list_query(db, status);
    if (!jobs) return std::unexpected(jobs.error());
    fill_product_articles(db, *jobs);

    PrintTasksView view;
    const NativePrintJob* chosen = nullptr;
    if (job_id) {
        const auto it = std::ranges::find(*jobs, *job_id, &NativePrintJob::job_id);
        if (it != jobs->end()) chosen = &*it;
    }
    if (!chosen) {
        const auto open = std::ranges::find_if(
            *jobs, [](const NativePrintJob& job) { return job.status != "completed"; });
        if (open != jobs->end())
            chosen = &*open;
        else if (!jobs->empty())
            chosen = &jobs->front();
    }
    std::optional<std::int64_t> product_id;
    if (chosen) {
        view.selected_job_id = chosen->job_id;
        // A missing product or a database error leaves the task without product. So does a
        // row that cannot be read, with a warning: one bad product from the server must not
        // keep every task out of reach.
        if (auto row = find_product(db, chosen->nomenclature_id); row && *row) {
            if (auto product = native_ui::parse_product(**row)) {
                product_id = product->id;
                view.product = std::move(*product);
            } else if (services.events) {
                services.events->log("runtime", "WARN", "product skipped: " + product.error().text);
            }
        }
    }
    auto counters = native_ui::load_counters(services, product_id);
    if (!counters) return std::unexpected(counters.error());
    view.counters = std::move(*counters);
    view.jobs = std::move(*jobs);
    return view;
}

}  // namespace native_print
