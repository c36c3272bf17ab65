#include "webview/shell/managed_states.h"

#include <cxxabi.h>

#include <cstdlib>

namespace shell {

namespace {

std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !out) return name;
    std::string text(out);
    std::free(out);
    return text;
}

}  // namespace

bool ManagedStates::put(std::type_index type, std::shared_ptr<void> state) {
    std::lock_guard lock(states_mutex_);
    if (!states_.emplace(type, std::move(state)).second) return false;
    order_.push_back(type);
    return true;
}

std::shared_ptr<void> ManagedStates::get(std::type_index type) const {
    std::lock_guard lock(states_mutex_);
    auto it = states_.find(type);
    return it == states_.end() ? nullptr : it->second;
}

std::vector<std::string> ManagedStates::registration_order() const {
    std::lock_guard lock(states_mutex_);
    std::vector<std::string> names;
    for (const auto& type : order_) names.push_back(demangle(type.name()));
    return names;
}

}  // namespace shell
