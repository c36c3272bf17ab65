#pragma once
// Updating a station from an installer file the operator brings on a USB stick: check the
// file, back up the data directory, start the installer as a detached process and end the
// program shortly after, so the installer can replace it.
//
// The installer runs on its own and is not watched. The exit timer is the only thread this
// starts; the reply is returned while it runs, so the front end can show it first.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <chrono>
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
};

// The backup taken before the installer started.
struct InstallerStarted {
    std::string backup_id;
};

// Errors: "Файл не найден: <path>", "Ожидается установщик .exe или .msi", the backup's texts
// (nothing started), "Не удалось запустить установщик: <error>" (the backup stays).
common::Result<InstallerStarted> install_offline_package(const OfflineInstall& request);

}  // namespace transfer
