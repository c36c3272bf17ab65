#pragma once
// A station data directory with a product and a box, an identity and printer settings that
// point at a fake station server on 127.0.0.1, and a TelemetryState on it whose runtime log
// lines and server status the test controls.

#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "core/telemetry/state.h"
#include "tests/core/transfer/station_rows.h"
#include "tests/support/fake_station_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TelemetryFixture : public probe::DatabaseTest {
  protected:
    void SetUp() override {
        probe::DatabaseTest::SetUp();
        station_rows::seed_product_box(*conn_);
        support::write_text(dir_ / "printer-config.json",
                            "{\"serverIp\": \"" + server_.address() + "\", \"language\": \"de\"}");
        support::write_text(dir_ / "identity.json",
                            R"({"station_uuid": "S1", "station_number": "07"})");
        persisted_ = std::make_unique<persisted::PersistedState>(dir_.path());
        state_ = make_state();
    }

    // A new state on the same data directory, as after a restart of the program.
    std::unique_ptr<telemetry::TelemetryState> make_state() {
        telemetry::TelemetryOptions o;
        o.version = "2.0.4";
        o.runtime_log = [this](std::string_view level, std::string_view message) {
            std::lock_guard lock(log_mutex_);
            log_.push_back(std::string(level) + " " + std::string(message));
        };
        o.server_connected = [this] { return connected_.load(); };
        o.http_client = network::HttpClient(std::chrono::milliseconds(400));
        o.interval = std::chrono::milliseconds(60000);
        o.first_cycle_after = std::chrono::milliseconds(5000);
        o.poll = std::chrono::milliseconds(20);
        return std::make_unique<telemetry::TelemetryState>(*persisted_, o);
    }

    std::vector<std::string> log_lines() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    void set_server_ip(const std::string& address) {
        ASSERT_TRUE(persisted::store_server_ip(*persisted_, address));
    }

    std::vector<support::FakeStationServer::Request> uploads() {
        std::vector<support::FakeStationServer::Request> out;
        for (auto& r : server_.requests()) {
            if (r.method == "POST") out.push_back(r);
        }
        return out;
    }

    support::FakeStationServer server_;
    std::unique_ptr<persisted::PersistedState> persisted_;
    std::unique_ptr<telemetry::TelemetryState> state_;
    std::atomic<bool> connected_{true};
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};
