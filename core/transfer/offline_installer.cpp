#include "core/transfer/offline_installer.h"

#include "core/encoding/base64.h"
#include "core/transfer/backup.h"
#include "core/transfer/exchange_file.h"
#include "core/transfer/texts.h"
#include "core/update/minisign.h"
#include "platform/fs/fs.h"
#include "platform/fs/stick.h"
#include "platform/process/process.h"
#include "platform/thread/thread_name.h"

#include <thread>

namespace transfer {

namespace {

// A file on the stick, read whole within its size and time limits: a named pipe, a device or
// a file that grows past the limit is refused at once instead of holding the check, and a
// station asked to end stops reading.
common::Result<std::string> read_from_stick(const std::filesystem::path& path, std::uintmax_t limit,
                                            std::chrono::milliseconds time_limit,
                                            const std::function<bool()>& stopping,
                                            std::string_view what) {
    auto bytes = platform::fs::read_bounded_file(path, {limit, time_limit, stopping});
    if (bytes) return std::move(*bytes);
    if (bytes.error().why == platform::fs::ReadRefusal::too_large) {
        return common::fail(std::string(what) + " is larger than the limit of " +
                            std::to_string(limit) + " bytes");
    }
    return common::fail("read " + std::string(what), bytes.error().text);
}

// The installer's bytes once the signature beside it proves the release key signed them.
common::Result<std::string> verified_installer(const OfflineInstall& request) {
    if (request.public_key.empty()) {
        return common::fail("no release key was built in: this build refuses every installer");
    }
    std::filesystem::path signature = request.installer;
    signature += ".minisig";
    // The read is the look-up as well: a stick that does not answer it holds nothing here.
    auto signature_text = platform::fs::read_bounded_file(
        signature, {kSignatureFileLimit, kSignatureTimeLimit, request.stopping});
    if (!signature_text && signature_text.error().why == platform::fs::ReadRefusal::missing) {
        return common::fail("no signature beside the installer: " + display_text(signature));
    }
    if (!signature_text) {
        if (signature_text.error().why == platform::fs::ReadRefusal::too_large) {
            return common::fail("installer signature is larger than the limit of " +
                                std::to_string(kSignatureFileLimit) + " bytes");
        }
        return common::fail("read installer signature", signature_text.error().text);
    }
    // The signature and key are read before the installer: one that could never verify is
    // not worth reading.
    auto check = update::prepare_minisign_check(encoding::base64_encode(*signature_text),
                                                request.public_key);
    if (!check) return std::unexpected(check.error());
    auto installer = read_from_stick(request.installer, request.max_installer_bytes,
                                     request.installer_time_limit, request.stopping, "installer");
    if (!installer) return std::unexpected(installer.error());
    if (auto verified = update::verify_minisign_check(*check, *installer); !verified) {
        return std::unexpected(verified.error());
    }
    return installer;
}

}  // namespace

InstallerCommand installer_command(const std::filesystem::path& installer) {
    if (lower_extension(installer) == "msi") {
        // Windows Installer packages are run by the system's msiexec; without a window the
        // passive mode shows progress only and never restarts the machine on its own.
        return {"msiexec", {"/i", installer.string(), "/passive", "/norestart"}};
    }
    return {installer, {"/S"}};
}

common::Result<InstallerStarted> install_offline_package(const OfflineInstall& request) {
    // Looked up by a process of its own, like every read of the stick: a stick that stops
    // answering the look-up holds neither this check nor the station's stop.
    auto kind =
        platform::fs::look_up_bounded(request.installer, {kSignatureTimeLimit, request.stopping});
    if (!kind) {
        if (kind.error().why == platform::fs::GiveUp::no_answer) {
            return common::fail(stick_silent_text(request.installer));
        }
        return common::fail("read installer", kind.error().text);
    }
    if (*kind == platform::fs::FileKind::missing) {
        return common::fail("Файл не найден: " + display_text(request.installer));
    }
    if (*kind != platform::fs::FileKind::regular) {
        return common::fail(not_a_file_text(request.installer));
    }
    std::string ext = lower_extension(request.installer);
    if (ext != "exe" && ext != "msi") return common::fail("Ожидается установщик .exe или .msi");

    auto installer = verified_installer(request);
    if (!installer) return std::unexpected(installer.error());

    // Older backups are pruned only once the installer runs: an attempt refused here takes its
    // own backup and copy back and leaves the folder as it found it.
    auto backup = create_backup(request.data_dir, request.version, false);
    if (!backup) return std::unexpected(backup.error());
    const auto copy = request.data_dir / "updates" / request.installer.filename();
    auto take_back = [&] {
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
        if (auto folder = backup_dir_for_id(request.data_dir, backup->id)) {
            std::filesystem::remove_all(*folder, ignored);
        }
        // The folders too, when this attempt made them and nothing else is in them.
        for (const char* folder : {"updates", "backups"}) {
            std::filesystem::remove(request.data_dir / folder, ignored);
        }
    };

    // What runs is the copy of the very bytes that were verified: the file on the stick could
    // be swapped between the check and the start.
    if (auto written = platform::fs::write_file_atomic(copy, *installer, true); !written) {
        take_back();
        return common::fail("Не удалось запустить установщик", written.error().text);
    }
    InstallerCommand command = installer_command(copy);
    platform::process::SpawnOptions options;
    options.args = command.args;
    options.detached = true;
    auto child = platform::process::spawn(command.program, options);
    if (!child) {
        take_back();
        return common::fail("Не удалось запустить установщик", child.error());
    }
    // The installer runs: a pruning that fails leaves an old backup more, nothing worse.
    (void)prune_backups(request.data_dir);

    std::jthread timer([exit_program = request.exit_program, delay = request.exit_delay] {
        platform::thread::set_current_name("morvenkast-exit");
        std::this_thread::sleep_for(delay);
        if (exit_program) exit_program(0);
    });
    timer.detach();  // a short exit timer: the program ends with it

    return InstallerStarted{backup->id};
}

}  // namespace transfer
