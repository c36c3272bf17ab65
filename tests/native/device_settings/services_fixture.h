#pragma once
// A real back end on a temporary data folder, for the settings services: the station's
// stores, its scale state and an event sink that keeps what it is given.

#include "native/native_ui/services.h"
#include "tests/support/temp_dir.h"

#include <mutex>
#include <string>
#include <vector>

namespace device_settings_test {

class Services {
  public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    native_ui::ProductionServices services;
    const persisted::PersistedState& persisted() const { return *services.station->persisted(); }
    const std::filesystem::path& dir() const { return dir_.path(); }

    // The names of the events emitted so far, in order.
    std::vector<std::string> event_names() const;
    // The payloads of the events named `name`, in order.
    std::vector<nlohmann::json> payloads(const std::string& name) const;
    // The log lines "<target> <level> <message>" so far.
    std::vector<std::string> log_lines() const;
    // Writes "identity.json" with this station uuid and number.
    void set_identity(const std::string& uuid, const std::string& number);

  private:
    support::TempDir dir_;
    support::ScopedEnv ingress_{"MORVENKAST_INGRESS_PORT", "0"};
    mutable std::mutex events_mutex_;
    std::vector<native_ui::RuntimeEvent> events_;
};

}  // namespace device_settings_test
