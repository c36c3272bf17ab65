// Polls `done` every 10 ms until it answers true or `limit` passes: a test waits for the state
// it checks, and the limit only ends one that would hang.
#pragma once

#include <chrono>
#include <thread>

namespace support {

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace support
