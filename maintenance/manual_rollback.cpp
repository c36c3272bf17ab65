/*
 * Runs a manual rollback as one sequence: check the restore point, wait for the application to
 * end, copy the current state aside, restore the previous one, start it and wait for its token.
 * safety_backup does both the copying and the restoring, and the record it returns is what
 * restore_current_state needs to go back when the start or the health check fails. The status file
 * is written before the wait, before the copying and before the start. Each restore puts binaries
 * back before data.
 */
#include "maintenance/manual_rollback.h"
#include "core/common/uuid.h"

#include "core/update/version.h"
#include "maintenance/apply.h"
#include "maintenance/restore.h"
#include "maintenance/station.h"
#include "maintenance/status.h"
#include "native/native_update/data_backup.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/rollback.h"

namespace maintenance {
namespace {

namespace stdfs = std::filesystem;
using native_update::ApplyPlan;
using native_update::Rollback;

// Shared by the three exits that give the rollback up: failed safety backup, failed start,
// unconfirmed start. The message tells them apart.
constexpr std::string_view kCancelled = "rollback-cancelled";

// The outcome of one part of an undo, for the error text: "ok" or the quoted error.
std::string outcome(const common::Status& status) {
    // dump() quotes and escapes the error, so a text with its own commas or semicolons stays one
    // readable part of the combined message.
    return status ? "ok" : json::Json(status.error().text).dump();
}

}  // namespace

// A returned record means the previous version is already in place. An error after the restore
// began says either that the current state came back or which of its two parts did not.
common::Result<Rollback> safety_backup(const ApplyPlan& plan, const Rollback& restore_point,
                                       const stdfs::path& safety_folder) {
    std::error_code ec;
    stdfs::create_directories(safety_folder, ec);
    if (ec) return common::fail("create manual rollback safety directory", ec.message());
    const stdfs::path safety_data = safety_folder / "data-backup";
    if (auto backed_up = native_update::backup_data(plan.data_root, safety_data); !backed_up) {
        return std::unexpected(backed_up.error());
    }
    const stdfs::path binaries = safety_folder / "binary-backup";
    stdfs::create_directories(binaries, ec);
    if (ec) return common::fail("create current binary backup", ec.message());

    // The safety folder takes the place of the transaction root because restore_binaries looks for
    // copies in "binary-backup" below that root. The folder created above must keep that exact
    // name.
    Rollback safety{1, std::string(update::program_version()), safety_folder, {}};
    for (const auto& entry : restore_point.entries) {
        // The path comes from a record on disk, so it is checked before it is joined to the
        // install root and read.
        if (auto valid = native_update::validate_rollback_path(entry.relative_path); !valid) {
            return std::unexpected(valid.error());
        }
        auto saved = save_current_file(plan.install_root, entry.relative_path, binaries);
        if (!saved) return std::unexpected(saved.error());
        safety.entries.push_back(std::move(*saved));
    }
    // The record reaches the disk before the first installed file changes, so an interrupted
    // restore still leaves a description of the saved state beside its copies.
    if (auto written =
            native_update::write_rollback_record(safety_folder / "rollback.json", safety);
        !written) {
        return std::unexpected(written.error());
    }

    // Data is restored only after the binaries succeeded; "restored" keeps the first error for the
    // messages below.
    auto restored = restore_binaries(plan.install_root, restore_point);
    if (restored) restored = restore_data_backup(plan.data_backup, plan.data_root);
    if (restored) return safety;

    // Both parts are tried even when the first fails, to bring back as much as possible and report
    // each. A result could end in: safety restore: binary=ok, data="rollback data backup is
    // missing".
    auto binary = restore_binaries(plan.install_root, safety);
    auto data = restore_data_backup(safety_data, plan.data_root);
    if (binary && data) {
        return common::fail("manual rollback failed and current state was restored",
                            restored.error());
    }
    return common::fail("manual rollback failed: " + restored.error().text +
                        "; safety restore: binary=" + outcome(binary) + ", data=" + outcome(data));
}

common::Status restore_current_state(const ApplyPlan& plan, const Rollback& safety_record,
                                     const stdfs::path& safety_data) {
    // Stops at the first failure: when the binaries cannot be put back, the data folder is left as
    // it is.
    if (auto binary = restore_binaries(plan.install_root, safety_record); !binary) return binary;
    return restore_data_backup(safety_data, plan.data_root);
}

common::Status manual_rollback(const ApplyPlan& plan) {
    auto restore_point = native_update::read_rollback_record(restore_point_path(plan.data_root));
    // An unreadable record and a record that does not fit the plan take the same way out, before
    // any copy is made.
    common::Status valid = restore_point ? native_update::validate_rollback(plan, *restore_point)
                                         : common::Status(std::unexpected(restore_point.error()));
    if (!valid) {
        restart_after_refused_plan(plan);
        return valid;
    }

    if (auto s = write_status(plan, "rollback-waiting", "Ожидание завершения приложения"); !s) {
        return s;
    }
    // Copying starts only after the application has ended, since a running one could still change
    // its data between one copied file and the next.
    if (auto waited = wait_for_parent_exit(plan.parent_pid); !waited) return waited;
    if (auto s = write_status(plan, "rollback-safeguarding",
                              "Сохранение текущего состояния перед ручным восстановлением");
        !s) {
        return s;
    }

    auto id = common::new_uuid_v4();
    if (!id) return std::unexpected(id.error());
    // A new id for each run keeps a second attempt from writing over the safety copies of an
    // earlier one.
    const stdfs::path safety_folder = plan.transaction_root / ("manual-rollback-safety-" + *id);
    const stdfs::path safety_data = safety_folder / "data-backup";
    auto safety = safety_backup(plan, *restore_point, safety_folder);
    if (!safety) {
        // Best effort on the way out: the failed safety backup is what is returned.
        (void)write_status(plan, kCancelled,
                           "Ручное восстановление отменено; текущее состояние сохранено");
        (void)restart_application(plan);
        return std::unexpected(safety.error());
    }

    if (auto s = write_status(plan, "rollback-starting", "Проверка запуска восстановленной версии");
        !s) {
        return s;
    }
    // The flag adds the manual rollback variable to the environment of the started station.
    auto station = start_station_with_token(plan, true);
    if (!station) {
        // Nothing runs at this point, so the files can go back at once. The start error is still
        // returned after a successful recovery, because the requested rollback did not take place.
        if (auto back = restore_current_state(plan, *safety, safety_data); !back) return back;
        if (auto s = write_status(plan, kCancelled,
                                  "Предыдущая версия не запустилась; текущее состояние возвращено");
            !s) {
            return s;
        }
        if (auto restarted = restart_application(plan); !restarted) return restarted;
        return common::fail("start manually restored application", station.error());
    }

    auto health = wait_for_health(plan, *station);
    if (health && *health == Health::confirmed) {
        json::OrderedJson result = json::OrderedJson::object();
        result["restoredAt"] = native_update::now_unix_text();
        result["restoredFromVersion"] = restore_point->version;
        result["safetyBackup"] = safety_folder.string();
        result["schema"] = 1;
        result["sourceTransaction"] = restore_point->transaction_root.string();
        // The result is stored before the restore point is removed, so a failed write leaves the
        // restore point in place.
        if (auto written = write_json_atomically(
                plan.data_root / "updates" / "last-manual-rollback.json", result);
            !written) {
            return written;
        }
        std::error_code ec;
        stdfs::path point = restore_point_path(plan.data_root);
        // remove() also returns false when the file is already gone; only a set error code makes
        // this a failure.
        if (stdfs::is_regular_file(stdfs::symlink_status(point, ec)) && !stdfs::remove(point, ec) &&
            ec) {
            return common::fail("clear completed rollback marker", ec.message());
        }
        return write_status(plan, "manually-rolled-back",
                            "Предыдущая версия и данные восстановлены");
    }

    // An unconfirmed station may still be running. It is ended before the files and data it uses
    // are replaced.
    terminate_station(*station);
    if (auto back = restore_current_state(plan, *safety, safety_data); !back) return back;
    if (auto s =
            write_status(plan, kCancelled,
                         "Восстановленная версия не прошла проверку; текущее состояние возвращено");
        !s) {
        return s;
    }
    if (auto restarted = restart_application(plan); !restarted) return restarted;
    // A failed check and a check that ended without the token share the recovery above and differ
    // only in the error returned.
    if (!health) return common::fail("manual rollback health check failed", health.error());
    return common::fail("manually restored application did not confirm startup");
}

}  // namespace maintenance
