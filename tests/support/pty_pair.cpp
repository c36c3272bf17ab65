/*
 * Runs one socat child that joins two raw pseudo-terminals and polls the file system until both
 * links exist. The optional child handle tells unplug() whether there is anything to end, so the
 * destructor can call it again after a test already has.
 */
#include "tests/support/pty_pair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace support {

PtyPair::PtyPair() {
    platform::process::SpawnOptions options;
    for (const char* name : {"station", "device"}) {
        // Raw mode without echo keeps the terminal layer from translating bytes or sending them
        // back to their writer.
        options.args.push_back("pty,raw,echo=0,link=" + (dir_ / name).string());
    }
    auto child = platform::process::spawn("/usr/bin/socat", options);
    if (!child) {
        ADD_FAILURE() << "cannot start socat: " << child.error().text;
        return;
    }
    socat_ = std::move(*child);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A timeout leaves the child in place; unplug() still ends it later.
    while (!(std::filesystem::exists(station_end()) && std::filesystem::exists(device_end()))) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "socat did not create the pseudo-terminals";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

PtyPair::~PtyPair() {
    unplug();
}

void PtyPair::unplug() {
    if (!socat_) return;
    (void)socat_->kill();
    (void)socat_->wait_for(std::chrono::seconds(5));
    socat_.reset();
    // SIGKILL leaves the links behind; remove them so the ports are gone for good.
    std::error_code ec;
    std::filesystem::remove(station_end(), ec);
    std::filesystem::remove(device_end(), ec);
}

}  // namespace support
