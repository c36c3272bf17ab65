// The request of a manual rollback: the station checks the restore point, derives the plan
// from the transaction's own apply plan and hands over to a private helper copy.

#include "core/common/uuid.h"
#include "native/native_update/detail/helper_launch.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/rollback.h"
#include "native/native_update/updater.h"
#include "platform/process/process.h"

namespace native_update {

namespace fs = std::filesystem;

// The request refuses before it writes: the restore point, its plan and the install root are
// checked by reading, then the new plan is saved, then the helper starts. A failure on the way is
// returned as it stands.
common::Result<UpdaterSnapshot> start_manual_rollback(const UpdateContext& context) {
    const fs::path restore_point = context.data_dir / "updates" / "last-transaction.json";
    std::error_code ec;
    if (!fs::is_regular_file(restore_point, ec)) {
        return common::fail("Точка восстановления предыдущей версии не найдена");
    }
    auto record = read_rollback_record(restore_point);
    if (!record) return std::unexpected(record.error());
    // The record supplies the transaction folder; install root, executable and package fields come
    // from the plan kept there.
    auto applied = read_apply_plan(record->transaction_root / "apply-plan.json");
    if (!applied) return std::unexpected(applied.error());
    if (auto valid = validate_rollback(*applied, *record); !valid)
        return std::unexpected(valid.error());

    auto program = detail::station_program(context);
    if (!program) return std::unexpected(program.error());
    auto current_root = canonical_path(program->install_root, "canonicalize current install root");
    if (!current_root) return std::unexpected(current_root.error());
    auto planned_root = canonical_path(applied->install_root, "canonicalize rollback install root");
    if (!planned_root) return std::unexpected(planned_root.error());
    // Both roots are compared as canonical_path returns them, not as they were spelled. A restore
    // point made for another folder or executable stops here, before the helper can touch files.
    if (*current_root != *planned_root || program->file_name != applied->launch_executable) {
        return common::fail("Точка восстановления относится к другой установке");
    }

    auto token = common::new_uuid_v4();
    auto plan_id = common::new_uuid_v4();
    auto runner_id = common::new_uuid_v4();
    for (const auto* id : {&token, &plan_id, &runner_id}) {
        if (!*id) return std::unexpected(id->error());
    }
    // Starting from the applied plan keeps its package, archive and data backup fields; the
    // assignments below replace what belongs to this run.
    ApplyPlan plan = *applied;
    plan.parent_pid = static_cast<std::uint32_t>(platform::process::current_pid());
    // Marker and status names are fixed, so a second attempt reuses them, while the token is new
    // each time.
    plan.health_marker = plan.transaction_root / "manual-rollback-health.ok";
    plan.health_token = *token;
    plan.status_path = plan.transaction_root / "manual-rollback-status.json";
    plan.startup_timeout_seconds = kStartupTimeoutSeconds;
    // A new id in the name keeps earlier rollback plans and apply-plan.json intact; the next
    // request reads the latter again.
    const fs::path plan_path =
        plan.transaction_root / ("manual-rollback-plan-" + *plan_id + ".json");
    if (auto written = write_apply_plan(plan_path, plan); !written)
        return std::unexpected(written.error());

    if (auto started = detail::launch_helper(
            plan.install_root,
            plan.transaction_root / ("morvenkast-maintenance-rollback-runner-" + *runner_id),
            "rollback", plan_path, "start rollback helper");
        !started) {
        return std::unexpected(started.error());
    }
    // Reached only after a successful launch, so a failed start returns without the pending mark.
    mark_rollback_pending(context);
    return updater_state(context);
}

}  // namespace native_update
