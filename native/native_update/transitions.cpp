// The state changes that the download, the install and the rollback request make, each under
// one holding of the state lock.

#include "native/native_update/updater.h"

namespace native_update {

// Takes the same mutex as updater_state, so no snapshot shows "ready" beside an earlier size or
// staged path.
void mark_download_ready(const UpdateContext& context, std::uint64_t size,
                         const std::string& staged) {
    std::lock_guard lock(context.shared->state_mutex);
    UpdaterState& s = context.shared->state;
    s.state = "ready";
    s.message = "Пакет проверен и готов к установке";
    s.downloaded_bytes = size;
    s.staged_package = staged;
}

// Leaves the manifest in the record, so another download can still take its package data from
// there.
void mark_download_rejected(const UpdateContext& context, const std::string& error) {
    std::lock_guard lock(context.shared->state_mutex);
    UpdaterState& s = context.shared->state;
    s.state = "error";
    s.message = "Пакет обновления отклонён";
    s.last_error = error;
}

// Belongs after the last step that can fail: nothing here keeps the earlier state, which
// install_update must leave untouched on failure.
void mark_installing(const UpdateContext& context) {
    std::lock_guard lock(context.shared->state_mutex);
    UpdaterState& s = context.shared->state;
    s.state = "installing";
    s.message = "Установка подготовлена; приложение перезапускается";
}

// Clears the last error as well, so an earlier failure is not shown beside the pending restore.
void mark_rollback_pending(const UpdateContext& context) {
    std::lock_guard lock(context.shared->state_mutex);
    UpdaterState& s = context.shared->state;
    s.state = "rollback-pending";
    s.message = "Ручное восстановление подготовлено; приложение перезапускается";
    s.last_error.clear();
}

// Builds the path only and creates no folder; it reads nothing from the shared record, so it takes
// no lock.
std::filesystem::path staging_folder(const UpdateContext& context, std::string_view version) {
    return context.data_dir / "updates" / "staged" / std::string(version);
}

}  // namespace native_update
