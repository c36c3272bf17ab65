#pragma once
// Updating a station from an installer file the operator brings on a USB stick: check the
// file and the minisign signature beside it ("<installer>.minisig") against the release key,
// back up the data directory, start a copy of the verified bytes as a detached process and end
// the program shortly after, so the installer can replace it. Nothing the release key did not
// sign is ever started.
//
// The installer runs on its own and is not watched. The exit timer is the only thread this
// starts; the reply is returned while it runs, so the front end can show it first.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace transfer {

struct InstallerCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
};

// "msi": msiexec with "/i", the path, "/passive", "/norestart"; "exe": the installer with
// "/S". The extension is compared after lower-casing its ASCII letters.
InstallerCommand installer_command(const std::filesystem::path& installer);

struct OfflineInstall {
    std::filesystem::path data_dir;
    std::filesystem::path installer;
    std::string version;                    // of the running program, for the backup
    std::function<void(int)> exit_program;  // ends the program with the exit code
    std::chrono::milliseconds exit_delay{1200};
    // Base64 of the release key's minisign public-key file; empty refuses every installer.
    std::string public_key;
    std::uintmax_t max_installer_bytes = 512ull * 1024 * 1024;
};

// The backup taken before the installer started.
struct InstallerStarted {
    std::string backup_id;
};

// A signature file is a few lines; anything larger is no signature.
inline constexpr std::uintmax_t kSignatureFileLimit = 4096;

// Refusals before anything is backed up or started: "Файл не найден: <path>", "Ожидается
// установщик .exe или .msi", "no release key was built in: this build refuses every
// installer", "no signature beside the installer: <path>.minisig", "read installer
// signature: ", "installer signature is larger than the limit of <n> bytes", the key and
// signature decoding texts of update::prepare_minisign_check, "read installer: ", "installer
// is larger than the limit of <n> bytes", "signature verification failed: <cause>". Then the
// backup's texts (nothing started) and "Не удалось запустить установщик: <error>" (the backup
// stays). The verified bytes run from "<data_dir>/updates/<the installer's file name>".
common::Result<InstallerStarted> install_offline_package(const OfflineInstall& request);

}  // namespace transfer
