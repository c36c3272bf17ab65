#include "core/transfer/offline_installer.h"

#include "core/transfer/backup.h"
#include "core/transfer/texts.h"
#include "platform/process/process.h"
#include "platform/thread/thread_name.h"

#include <thread>

namespace transfer {

InstallerCommand installer_command(const std::filesystem::path& installer) {
    if (lower_extension(installer) == "msi") {
        // Windows Installer packages are run by the system's msiexec; without a window the
        // passive mode shows progress only and never restarts the machine on its own.
        return {"msiexec", {"/i", installer.string(), "/passive", "/norestart"}};
    }
    return {installer, {"/S"}};
}

common::Result<InstallerStarted> install_offline_package(const OfflineInstall& request) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(request.installer, ec)) {
        return common::fail("Файл не найден: " + display_text(request.installer));
    }
    std::string ext = lower_extension(request.installer);
    if (ext != "exe" && ext != "msi") return common::fail("Ожидается установщик .exe или .msi");

    auto backup = create_backup(request.data_dir, request.version);
    if (!backup) return std::unexpected(backup.error());

    InstallerCommand command = installer_command(request.installer);
    platform::process::SpawnOptions options;
    options.args = command.args;
    options.detached = true;
    auto child = platform::process::spawn(command.program, options);
    if (!child) return common::fail("Не удалось запустить установщик", child.error());

    std::jthread timer([exit_program = request.exit_program, delay = request.exit_delay] {
        platform::thread::set_current_name("morvenkast-exit");
        std::this_thread::sleep_for(delay);
        if (exit_program) exit_program(0);
    });
    timer.detach();  // a short exit timer: the program ends with it

    return InstallerStarted{backup->id};
}

}  // namespace transfer
