// The installation's station side: a transaction folder with the data backup, the apply plan
// and a private copy of the maintenance helper, which is started and takes over once this
// station has ended.

#include "core/common/uuid.h"
#include "native/native_update/data_backup.h"
#include "native/native_update/detail/helper_launch.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/install_access.h"
#include "native/native_update/package.h"
#include "native/native_update/updater.h"
#include "platform/process/process.h"

namespace native_update {

namespace fs = std::filesystem;

common::Result<UpdaterSnapshot> install_update(const UpdateContext& context) {
    const UpdaterSnapshot snapshot = updater_state(context);
    if (snapshot.state != "ready") return common::fail("Нет проверенного пакета обновления");
    std::error_code ec;
    const fs::path staged(snapshot.staged_package);
    if (snapshot.staged_package.empty() || !fs::is_regular_file(staged, ec)) {
        return common::fail("Подготовленный пакет обновления не найден");
    }
    NativeUpdateManifest manifest;
    {
        std::lock_guard lock(context.shared->state_mutex);
        if (!context.shared->state.manifest) {
            return common::fail("Манифест подготовленного обновления отсутствует");
        }
        manifest = *context.shared->state.manifest;
    }
    if (manifest.version != snapshot.available_version) {
        return common::fail("Версия подготовленного пакета изменилась");
    }
    auto artifact = find_windows_artifact(manifest);
    if (!artifact) return std::unexpected(artifact.error());
    // The staged file could have been changed since it was written; the helper checks again.
    if (auto verified = verify_offline_package(staged, *artifact, manifest.version); !verified) {
        return std::unexpected(verified.error());
    }
    auto program = detail::station_program(context);
    if (!program) return std::unexpected(program.error());
    if (auto helper = maintenance_executable(program->install_root); !helper) {
        return std::unexpected(helper.error());
    }
    // The folder could have changed hands since the package was staged.
    if (auto writable = check_install_writable(
            program->install_root, [shared = context.shared] { return shared->stopping.load(); });
        !writable) {
        return std::unexpected(writable.error());
    }

    auto id = common::new_uuid_v4();
    if (!id) return common::fail("create update transaction", id.error());
    const fs::path tx =
        context.data_dir / "updates" / "transactions" / (manifest.version + "-" + *id);
    fs::create_directories(tx, ec);
    if (ec) return common::fail("create update transaction", ec.message());
    if (auto backed_up = backup_data(context.data_dir, tx / "data-backup"); !backed_up) {
        return std::unexpected(backed_up.error());
    }
    auto token = common::new_uuid_v4();
    if (!token) return std::unexpected(token.error());

    ApplyPlan plan;
    plan.schema = 1;
    plan.package_version = manifest.version;
    plan.package_signature = artifact->signature;
    plan.package_sha256 = artifact->sha256;
    plan.package_size = artifact->size;
    plan.archive_path = staged;
    plan.install_root = program->install_root;
    plan.launch_executable = program->file_name;
    plan.health_marker = tx / "health.ok";
    plan.health_token = *token;
    plan.status_path = tx / "status.json";
    plan.transaction_root = tx;
    plan.data_root = context.data_dir;
    plan.data_backup = tx / "data-backup";
    plan.parent_pid = static_cast<std::uint32_t>(platform::process::current_pid());
    plan.startup_timeout_seconds = kStartupTimeoutSeconds;
    const fs::path plan_path = tx / "apply-plan.json";
    if (auto written = write_apply_plan(plan_path, plan); !written)
        return std::unexpected(written.error());

    if (auto started =
            detail::launch_helper(program->install_root, tx / "morvenkast-maintenance-runner",
                                  "apply", plan_path, "start maintenance helper");
        !started) {
        return std::unexpected(started.error());
    }
    mark_installing(context);
    return updater_state(context);
}

}  // namespace native_update
