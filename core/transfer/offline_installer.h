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
    // How long the installer may take to read from the stick (a slow stick reads some tens of
    // megabytes a second).
    std::chrono::milliseconds installer_time_limit{std::chrono::minutes(3)};
    // Asked between reads from the stick: true once the program is to end, which ends the check
    // (may be empty).
    std::function<bool()> stopping;
};

// The backup taken before the installer started.
struct InstallerStarted {
    std::string backup_id;
};

// A signature file is a few lines; anything larger, or slower to read, is no signature.
inline constexpr std::uintmax_t kSignatureFileLimit = 4096;
inline constexpr std::chrono::milliseconds kSignatureTimeLimit{10'000};

// Refusals before anything is backed up or started: "Накопитель не отвечает: <path>" (the
// installer's look-up did not come back within platform::fs::kStickAnswerLimit), "read
// installer: the station is stopping", "Файл не найден: <path>", "Это не файл: <path>" (a
// folder, a named pipe or a device), "Ожидается установщик .exe или .msi", "no release key was
// built in: this build refuses every installer", "no signature beside the installer:
// <path>.minisig", "read installer signature: ", "installer signature is larger than the limit
// of <n> bytes", the key and signature decoding texts of update::prepare_minisign_check, "read
// installer: ", "installer is larger than the limit of <n> bytes", "signature verification
// failed: <cause>". The reads refuse what is not a regular file ("read installer signature: not
// a regular file"), a file that passes its limit while it is read, one not read within its time
// limit ("... not read within <n> s"), a stick that stops answering ("... the stick does not
// answer") and stop when `stopping` says so ("... the station is stopping"). Then the backup's
// texts (nothing started) and "Не удалось запустить установщик: <error>" (the backup and the
// copy are removed again: a refused attempt leaves nothing). The verified bytes run
// from "<data_dir>/updates/<the installer's file name>".
//
// The installer carries no version this check could read (the file and its signature hold
// none), so an older installer the release key signed is not told from a newer one here.
//
// Runs on the calling thread, which should not be the one that answers the operator.
common::Result<InstallerStarted> install_offline_package(const OfflineInstall& request);

}  // namespace transfer
