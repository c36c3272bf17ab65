#pragma once
// The operations of the native station's update client, each run on a worker thread with its
// own copy of the client (UpdateContext, startup.h): the feed check, the signed package
// download into "updates/staged/<version>", the check of a package brought on a removable
// drive, the installation (transaction folder, data backup, apply plan, a private copy of the
// maintenance helper started with "apply --plan <file>") and the request of a manual rollback
// ("rollback --plan <file>"). Each answers a fresh snapshot on success or the error text that
// the update screen turns into advice.
//
// Every package that reaches "package.mkupdate" is written from bytes that were verified
// (size, SHA-256, signature with the built-in release key, signed metadata) in this very
// process, and the installation verifies the staged file once more before it hands over.

#include "core/common/result.h"
#include "native/native_update/records.h"
#include "native/native_update/startup.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace native_update {

inline constexpr std::string_view kUpdateEndpointEnv = "MORVENKAST_NATIVE_UPDATE_ENDPOINT";
inline constexpr std::string_view kManualRollbackEnv = "MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS";
inline constexpr std::uint32_t kStartupTimeoutSeconds = 30;

// Bytes received so far and the package size, once per written chunk.
using ProgressSink = std::function<void(std::uint64_t, std::uint64_t)>;

// MORVENKAST_NATIVE_UPDATE_ENDPOINT when set (even empty), else the built-in feed address.
std::string feed_address();

// "updates/staged/<version>" in the data directory.
std::filesystem::path staging_folder(const UpdateContext& context, std::string_view version);

// Fetches and accepts "native-latest.json"; state "available" or "current", else "error"
// with the text kept as last_error ("request update manifest: ", "update manifest exceeds the
// size limit", "read update manifest: ", "update manifest exceeds size limit", the manifest's
// acceptance and version texts).
common::Result<UpdaterSnapshot> check_for_update(const UpdateContext& context);

// Downloads the cached manifest's package; "ready" on success, "error" once it began.
common::Result<UpdaterSnapshot> download_package(const UpdateContext& context,
                                                 const ProgressSink& progress);
common::Result<std::filesystem::path> download_to_staging(const UpdateContext& context,
                                                          std::string_view version,
                                                          const NativeUpdateArtifact& artifact,
                                                          const ProgressSink& progress);

// The manifest file at `manifest_path` and the package named by its artefact in the same
// folder; "ready" on success, and no change of state on any failure.
common::Result<UpdaterSnapshot> check_offline_package(const UpdateContext& context,
                                                      std::string_view manifest_path);

// From state "ready": transaction folder, data backup, plan, helper copy, helper started;
// state "installing". Any failure leaves the state as it was.
common::Result<UpdaterSnapshot> install_update(const UpdateContext& context);

// Checks the restore point against its transaction and this installation, writes a manual
// rollback plan and starts a helper copy with "rollback"; state "rollback-pending".
common::Result<UpdaterSnapshot> start_manual_rollback(const UpdateContext& context);

// The state transitions of the download, the install and the rollback request.
void mark_download_ready(const UpdateContext& context, std::uint64_t size,
                         const std::string& staged);
void mark_download_rejected(const UpdateContext& context, const std::string& error);
void mark_installing(const UpdateContext& context);
void mark_rollback_pending(const UpdateContext& context);

}  // namespace native_update
