#pragma once
// Whether an update package may reach the program folder: the transport rule for update
// addresses, the acceptance of a release manifest and its Windows artefact, and the check of
// a package file against that artefact (size, SHA-256, minisign signature with the built-in
// release key, signed metadata). Shared by the station's update client and the maintenance
// helper: the same inputs give the same results and texts in both programs. Nothing here
// writes, moves or deletes a file.
//
// The release public key is fixed at build time (CMake cache variable
// MORVENKAST_UPDATE_PUBLIC_KEY, see release_key.h); nothing at run time can replace it.

#include "core/common/result.h"
#include "core/update/minisign.h"
#include "native/native_update/records.h"
#include "native/native_update/release_key.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace native_update {

namespace stdfs = std::filesystem;

inline constexpr std::uint64_t kPackageSizeLimit = 268'435'456;  // 256 MiB, inclusive
inline constexpr std::uint64_t kManifestSizeLimit = 1'048'576;
// A package or manifest that takes longer than this to read (a stick that stalls) is refused.
inline constexpr std::chrono::seconds kPackageReadTimeLimit{300};
inline constexpr std::chrono::seconds kManifestReadTimeLimit{10};
inline constexpr std::string_view kPlatformKey = "windows-x86_64";
inline constexpr std::string_view kPackageFormat = "portable-zip";
inline constexpr std::string_view kMetadataEntryName = ".morvenkast-update.json";
inline constexpr std::uint64_t kMetadataSizeLimit = 4096;
inline constexpr std::string_view kAllowInsecureEnv = "MORVENKAST_UPDATE_ALLOW_INSECURE";

// What a build without a release key answers for every package.
inline constexpr std::string_view kNoReleaseKey =
    "no release key was built in: this build refuses every update package";

namespace detail {
// The signature check against `public_key`; kNoReleaseKey when it is empty.
common::Result<update::MinisignCheck> prepare_release_check(std::string_view signature,
                                                            std::string_view public_key);
}  // namespace detail

// https, or plain http to a loopback host while MORVENKAST_UPDATE_ALLOW_INSECURE is "1",
// "yes" or "true"; "update URL must use HTTPS" otherwise.
common::Status validate_update_url(std::string_view url);

// Reads and accepts a manifest document ("parse manifest: ", "unsupported manifest schema N",
// "invalid update version: ", "manifest has no windows-x86_64 package", "invalid windows
// update artifact").
common::Result<NativeUpdateManifest> select_windows_artifact(std::string_view manifest_bytes);
common::Result<NativeUpdateArtifact> find_windows_artifact(const NativeUpdateManifest& manifest);

// SHA-256 of bytes that arrive in pieces; hex() gives 64 lower-case hexadecimal digits and
// ends the digest.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    std::string hex();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// 64 lower-case hexadecimal digits; streams the file in 64 KiB blocks.
common::Result<std::string> sha256_file(const stdfs::path& path);
std::string sha256_bytes(std::string_view bytes);

common::Status verify_package_signature(const stdfs::path& package, std::string_view signature);
common::Status verify_package_signature_bytes(std::string_view package_bytes,
                                              std::string_view signature);

// The signed ".morvenkast-update.json" entry must say schema 1, platform "windows-x86_64" and
// exactly the expected version.
common::Status read_package_metadata(const stdfs::path& package, std::string_view version);
common::Status read_package_metadata_bytes(std::string_view package_bytes,
                                           std::string_view version);

// Size, SHA-256, signature and metadata of a package file, all checked on one reading of the
// file, whose bytes are returned: whoever unpacks them unpacks exactly what was verified,
// even if the file on disk is swapped afterwards.
//
// Only a regular file is read (a named pipe or a device on a stick is refused at once: "inspect
// package <path>: not a regular file"), never past the artifact's size, within
// kPackageReadTimeLimit ("... not read within <n> s"), given up when one read of the stick does
// not come back ("... the stick does not answer") and not on once `stopping` (may be empty)
// answers true ("... the station is stopping"); a read given up is left to a thread of its own.
common::Result<std::string> load_verified_package(const stdfs::path& package,
                                                  const NativeUpdateArtifact& artifact,
                                                  std::string_view version,
                                                  const std::function<bool()>& stopping = {});
common::Status verify_offline_package(const stdfs::path& package,
                                      const NativeUpdateArtifact& artifact,
                                      std::string_view version,
                                      const std::function<bool()>& stopping = {});

}  // namespace native_update
