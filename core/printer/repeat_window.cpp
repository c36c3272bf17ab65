/*
 * Refuses a repeat while its label still has an entry: begin() adds one, end() stamps it for the
 * quiet window, and forget() drops it.
 */
#include "core/printer/repeat_window.h"

#include <iterator>

namespace printer {

bool RepeatWindow::begin(const std::string& label, Clock::time_point now) {
    std::scoped_lock lock(labels_mutex_);
    // Labels whose window is over only take room.
    for (auto it = labels_.begin(); it != labels_.end();) {
        // With a 1000 ms window, a label that ended at 5000 ms is erased at 6000 but not at 5999.
        const bool over = !it->second.on_its_way && now - it->second.ended >= quiet_;
        it = over ? labels_.erase(it) : std::next(it);
    }
    auto [entry, fresh] = labels_.try_emplace(label);
    if (!fresh) return false;
    entry->second.on_its_way = true;
    return true;
}

void RepeatWindow::end(const std::string& label, Clock::time_point now) {
    std::scoped_lock lock(labels_mutex_);
    auto& entry = labels_[label];
    entry.on_its_way = false;
    entry.ended = now;
}

void RepeatWindow::forget(const std::string& label) {
    std::scoped_lock lock(labels_mutex_);
    labels_.erase(label);
}

std::optional<RepeatWindow::Claim> RepeatWindow::claim(const std::string& label) {
    if (!begin(label, Clock::now())) return std::nullopt;
    // The claim shares ownership, so the window outlives it.
    return std::optional<Claim>(std::in_place, shared_from_this(), label);
}

}  // namespace printer
