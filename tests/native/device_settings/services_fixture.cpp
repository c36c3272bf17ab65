/*
 * Builds the production services on a temporary folder and keeps the events they emit for tests to
 * read. The sink appends to one list, and the readers filter that list by event type and return
 * copies. A mutex guards the list on both sides, so events can arrive while a test reads.
 */
#include "tests/native/device_settings/services_fixture.h"

#include "core/persisted/identity.h"

#include <gtest/gtest.h>

namespace device_settings_test {

Services::Services() {
    auto built = native_ui::build_services(dir_.path(), [this](native_ui::RuntimeEvent event) {
        std::lock_guard lock(events_mutex_);
        events_.push_back(std::move(event));
    });
    if (!built) {
        // ASSERT macros need a function returning void and do not compile in a constructor, so the
        // failure is added and `services` stays empty.
        ADD_FAILURE() << built.error().text;
        return;
    }
    services = *built;
}

Services::~Services() {
    // Shutting down in the body comes before the members are destroyed, so late events still find
    // the mutex and the list. The station is null when building failed.
    if (services.station) services.station->shutdown();
}

std::vector<std::string> Services::event_names() const {
    std::lock_guard lock(events_mutex_);
    std::vector<std::string> names;
    for (const auto& e : events_) {
        if (auto* emitted = std::get_if<native_ui::EmittedEvent>(&e))
            names.push_back(emitted->name);
    }
    return names;
}

std::vector<nlohmann::json> Services::payloads(const std::string& name) const {
    std::lock_guard lock(events_mutex_);
    std::vector<nlohmann::json> found;
    for (const auto& e : events_) {
        auto* emitted = std::get_if<native_ui::EmittedEvent>(&e);
        if (emitted && emitted->name == name) found.push_back(emitted->payload);
    }
    return found;
}

std::vector<std::string> Services::log_lines() const {
    std::lock_guard lock(events_mutex_);
    std::vector<std::string> lines;
    for (const auto& e : events_) {
        if (auto* record = std::get_if<native_ui::LogRecord>(&e)) {
            lines.push_back(record->target + " " + record->level + " " + record->message);
        }
    }
    return lines;
}

void Services::set_identity(const std::string& uuid, const std::string& number) {
    auto written = persisted::write_identity_file(
        persisted(),
        {{"station_uuid", uuid}, {"station_number", number}, {"station_name", "Line 2"}});
    ASSERT_TRUE(written) << written.error().text;
}

}  // namespace device_settings_test
