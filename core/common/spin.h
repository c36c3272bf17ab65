#pragma once
// Brief busy looks for a state another thread is about to reach. A thread that expects its
// next item or answer within a fraction of a millisecond would otherwise pay a wake-up on top
// of the wait; the looks yield the processor, so a busy machine loses little to them.

#include <chrono>
#include <mutex>
#include <thread>

namespace common {

// Looks for `ready` for up to `spin`; true when it was seen.
template <class Ready>
bool spin_until(std::chrono::steady_clock::duration spin, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + spin;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
    return true;
}

// The same for a state guarded by `mutex`, which is held for each look only.
template <class Ready>
bool spin_until(std::mutex& mutex, std::chrono::steady_clock::duration spin, Ready ready) {
    return spin_until(spin, [&] {
        std::lock_guard lock(mutex);
        return ready();
    });
}

}  // namespace common
