#pragma once
// The "rollback" command: undo the last applied update on the operator's request. The
// current program files and data are first put aside in a new safety folder in the update's
// transaction folder; then the previous version's files and its pre-update data come back,
// and that version must confirm its start with its health token. On confirmation the
// rollback is recorded in "updates/last-manual-rollback.json" and the restore point removed;
// otherwise the safety copy is put back and the current version started again.

#include "core/common/result.h"
#include "native/native_update/records.h"

#include <filesystem>

namespace maintenance {

// Copies the current state aside (data, the files the restore point lists, a safety rollback
// record), then restores the previous version, undoing itself when that restore fails.
common::Result<native_update::Rollback> safety_backup(const native_update::ApplyPlan& plan,
                                                      const native_update::Rollback& restore_point,
                                                      const std::filesystem::path& safety_folder);

common::Status restore_current_state(const native_update::ApplyPlan& plan,
                                     const native_update::Rollback& safety_record,
                                     const std::filesystem::path& safety_data);

common::Status manual_rollback(const native_update::ApplyPlan& plan);

}  // namespace maintenance
