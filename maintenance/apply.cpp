/*
 * Installs a package over a stopped station and puts the old version back if the new one does not
 * prove itself. apply_update drives the sequence: the plan is checked before anything is written,
 * the data is backed up once the station has exited, and the program files are replaced only after
 * the package is verified. The rollback record that comes back from the replacement is used
 * directly for undoing and is also stored as the restore point. A failed start or a missing health
 * confirmation undoes the program files first, then the data.
 */
#include "maintenance/apply.h"
#include "core/common/text.h"

#include "core/update/text.h"
#include "maintenance/restore.h"
#include "maintenance/station.h"
#include "maintenance/status.h"
#include "maintenance/unpack.h"
#include "native/native_update/data_backup.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/snapshot_check.h"

#include <unistd.h>

namespace maintenance {
namespace {

namespace stdfs = std::filesystem;
using native_update::ApplyPlan;

// Runs the steps of an automatic rollback in order; the first failure ends it with its text.
template <class... Steps>
common::Status all_of(Steps&&... steps) {
    // The comma fold keeps the steps in argument order. After a failure the conditional only hands
    // the old result on, so no later step is called; with no steps the result is ok.
    common::Status result = common::ok();
    ((result = result ? steps() : result), ...);
    return result;
}

}  // namespace

common::Status check_plan(const ApplyPlan& plan) {
    std::error_code ec;
    // One message covers all of these tests. The chain stops at the first false, so the disk is
    // asked only about absolute paths, and passing `ec` makes an unreadable path count as false
    // instead of throwing.
    bool valid = plan.schema == 1 && native_update::is_absolute_path(plan.archive_path) &&
                 native_update::is_absolute_path(plan.install_root) &&
                 native_update::is_absolute_path(plan.transaction_root) &&
                 native_update::is_absolute_path(plan.data_root) &&
                 stdfs::is_regular_file(plan.archive_path, ec) &&
                 stdfs::is_directory(plan.install_root, ec) && plan.package_size >= 1 &&
                 plan.package_size <= native_update::kPackageSizeLimit &&
                 update::is_sha256_hex(plan.package_sha256) &&
                 !common::trim_unicode_space(plan.package_signature).empty();
    if (!valid) return common::fail("invalid maintenance plan");
    // This name is joined to install_root, so a value with folders in it could point to a program
    // elsewhere.
    if (auto name = native_update::single_file_name(plan.launch_executable); !name) {
        return std::unexpected(name.error());
    }
    if (plan.health_token.size() < 16 || plan.health_token.size() > 128) {
        return common::fail("invalid health token");
    }
    // canonical resolves symbolic links and ".." and fails on a path that does not exist. Both
    // folders must therefore exist already, and the containment test compares real locations: a
    // link inside the data root that leads out of it is refused.
    auto transaction = stdfs::canonical(plan.transaction_root, ec);
    if (ec) return common::fail("canonicalize transaction", ec.message());
    auto data_root = stdfs::canonical(plan.data_root, ec);
    if (ec) return common::fail("canonicalize data root", ec.message());
    if (!native_update::path_is_within(transaction, data_root)) {
        return common::fail("transaction escapes data root");
    }
    return common::ok();
}

common::Result<std::string> verify_package(const ApplyPlan& plan) {
    native_update::NativeUpdateArtifact expected;
    expected.size = plan.package_size;
    expected.sha256 = plan.package_sha256;
    expected.signature = plan.package_signature;
    return native_update::load_verified_package(plan.archive_path, expected, plan.package_version);
}

void restart_after_refused_plan(const ApplyPlan& plan) {
    std::error_code ec;
    stdfs::path program = plan.install_root / plan.launch_executable;
    // The plan has just failed its checks, so the values used here are tested again. A missing
    // file or one this process may not execute leaves the station stopped.
    bool startable = native_update::is_absolute_path(plan.install_root) &&
                     native_update::single_file_name(plan.launch_executable).has_value() &&
                     stdfs::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0;
    // Never beside a station that is still running: only once it has exited.
    // The refusal is what is returned; a station that cannot be restarted changes nothing.
    if (startable && wait_for_parent_exit(plan.parent_pid)) (void)restart_application(plan);
}

// An ok result does not by itself mean the new version is running: a station that started but did
// not confirm also gives ok once the rollback has succeeded. The last status written, "confirmed"
// or "rolled-back", tells the two apart.
common::Status apply_update(const ApplyPlan& plan) {
    if (auto checked = check_plan(plan); !checked) {
        restart_after_refused_plan(plan);
        return checked;
    }
    if (auto s = write_status(plan, "waiting", "Ожидание завершения приложения"); !s) return s;
    if (auto waited = wait_for_parent_exit(plan.parent_pid); !waited) return waited;
    if (auto s =
            write_status(plan, "safeguarding", "Фиксация точки восстановления после закрытия базы");
        !s) {
        return s;
    }

    // The copy has to wait for the station's exit, because a database still in use could be caught
    // halfway through a write.
    auto backup = native_update::backup_data(plan.data_root, plan.data_backup);
    // The check reads the copy, not the live data, and runs only if the copy was made; its error
    // then takes the same way out as a failed copy.
    if (backup) backup = native_update::check_database_snapshot(plan.data_backup);
    // Neither program files nor data have been changed yet, so starting the old station again is
    // enough.
    if (!backup) {
        // On a failure the steps below are best effort: the failure itself is what is returned.
        const auto failed = common::context("create consistent pre-update backup", backup.error());
        (void)write_status(plan, "backup-failed",
                           "Точка восстановления не создана; установка отменена", failed.text);
        (void)restart_application(plan);
        return std::unexpected(failed);
    }

    if (auto s = write_status(plan, "verifying", "Повторная проверка подписи пакета"); !s) return s;
    auto package = verify_package(plan);
    if (!package) {
        // Best effort on the way out: the refusal is what is returned; the backup stays on disk.
        (void)restore_data_backup(plan.data_backup, plan.data_root);
        (void)write_status(plan, "rejected", "Подготовленный пакет не прошёл проверку",
                           package.error().text);
        (void)restart_application(plan);
        return std::unexpected(package.error());
    }

    if (auto s = write_status(plan, "applying", "Применение обновления"); !s) return s;
    auto record = unpack_and_replace(plan, *package);
    // `replaced` gathers two failures, that of the replacement and that of writing the restore
    // point, so one branch below cleans up after either. When the replacement itself failed there
    // is no record to give restore_binaries, and that branch puts back only the data.
    common::Status replaced =
        record ? common::ok() : common::Status(std::unexpected(record.error()));
    if (record) {
        replaced =
            native_update::write_rollback_record(restore_point_path(plan.data_root), *record);
        // Without a restore point the station could not offer to undo this update, so the
        // update is undone now, like any other failure after the files were replaced.
        if (!replaced) {
            // The missing restore point is what is returned, whatever the undo managed.
            (void)restore_binaries(plan.install_root, *record);
        }
    }
    if (!replaced) {
        // Best effort on the way out: the failed replacement is what is returned.
        (void)restore_data_backup(plan.data_backup, plan.data_root);
        (void)write_status(plan, "apply-failed", "Замена файлов прервана; версия восстановлена",
                           replaced.error().text);
        (void)restart_application(plan);
        return replaced;
    }

    auto station = start_station_with_token(plan, false);
    if (!station) {
        // The restore point is cleared only after program files and data are both back, so a
        // rollback that stops earlier leaves it on disk. The old station is started only when all
        // of that has worked.
        auto rolled_back =
            all_of([&] { return restore_binaries(plan.install_root, *record); },
                   [&] { return restore_data_backup(plan.data_backup, plan.data_root); },
                   [&] { return clear_restore_point(plan.data_root); },
                   [&] {
                       return write_status(plan, "rolling-back", "Новая версия не запустилась",
                                           station.error().text);
                   },
                   [&] { return restart_application(plan); },
                   [&] {
                       return write_status(plan, "rolled-back", "Предыдущая версия восстановлена",
                                           station.error().text);
                   });
        // A rollback that stopped halfway is returned in place of the start error.
        if (!rolled_back) return rolled_back;
        return common::fail("start updated application", station.error());
    }

    auto health = wait_for_health(plan, *station);
    // The wait can end in confirmation, in another health value or in an error of its own; the
    // last two both lead to the rollback below.
    if (health && *health == Health::confirmed) {
        return write_status(plan, "confirmed", "Обновление запущено и подтверждено");
    }
    // The new station has to stop first, or its program files and database would be replaced while
    // it is using them.
    terminate_station(*station);
    // What the next start tells: the new version never said it came up.
    const std::string cause =
        health ? "the new version ended or did not confirm its start within " +
                     std::to_string(health_timeout(plan.startup_timeout_seconds).count()) + " s"
               : health.error().text;
    // The steps run before all_of returns, so the locals they capture by reference are still
    // alive.
    auto rolled_back = all_of(
        [&] {
            return write_status(plan, "rolling-back", "Новая версия не подтвердила запуск", cause);
        },
        [&] { return restore_binaries(plan.install_root, *record); },
        [&] { return restore_data_backup(plan.data_backup, plan.data_root); },
        [&] { return clear_restore_point(plan.data_root); },
        [&] { return restart_application(plan); },
        [&] {
            return write_status(plan, "rolled-back", "Предыдущая версия восстановлена", cause);
        });
    if (!rolled_back) return rolled_back;
    // Only a wait that failed with an error is still reported after a complete rollback; a station
    // that ended or stayed silent counts as dealt with.
    if (!health)
        return common::fail("health check failed after successful rollback", health.error());
    return common::ok();
}

}  // namespace maintenance
