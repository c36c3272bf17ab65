#pragma once
// The shell-managed states: one shared instance per type, registered by the set-up and looked
// up by type by commands, workers and the shutdown thread. The registry itself is guarded by
// its own mutex; each state guards its own fields. States live until the process ends.

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace shell {

class ManagedStates {
  public:
    // Registers `state` under its type. A second state of the same type is refused (false):
    // every caller must see the one instance the set-up made.
    template <class T>
    bool manage(std::shared_ptr<T> state) {
        return put(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(state)));
    }

    // The registered state of type T, or null when none is registered.
    template <class T>
    std::shared_ptr<T> state() const {
        return std::static_pointer_cast<T>(get(std::type_index(typeid(T))));
    }

    // Type names ("lifecycle::RuntimeState") in the order they were registered.
    std::vector<std::string> registration_order() const;

  private:
    bool put(std::type_index type, std::shared_ptr<void> state);
    std::shared_ptr<void> get(std::type_index type) const;

    mutable std::mutex states_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
    std::vector<std::type_index> order_;
};

}  // namespace shell
