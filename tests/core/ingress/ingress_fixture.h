#pragma once
// A running ingress listener on 127.0.0.1 with a free port, short waits, a recording event
// sink and its own data directory. 127.0.0.1 is "this machine"; 127.0.0.2 and 127.0.0.3
// play other machines on the network.

#include "core/ingress/ingress.h"
#include "core/persisted/printer_config.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace fixture {

inline ingress::IngressConfig short_waits() {
    ingress::IngressConfig config;
    config.bind_host = "127.0.0.1";
    config.port = 0;
    config.header_timeout = std::chrono::milliseconds(300);
    config.request_timeout = std::chrono::milliseconds(300);
    config.head_deadline = std::chrono::milliseconds(600);
    config.drain_timeout = std::chrono::milliseconds(300);
    config.linger = std::chrono::milliseconds(300);
    return config;
}

class RunningIngress : public ::testing::Test {
  protected:
    void SetUp() override { start(short_waits()); }

    void start(ingress::IngressConfig config) {
        state_ = std::make_unique<ingress::IngressState>(std::move(config));
        ingress::IngressContext context;
        context.client_version = "2.0.4";
        context.persisted = persisted_;
        context.events = events_;
        context.on_sync = [this] { syncs_.fetch_add(1); };
        context.is_local_peer = [](const ingress::PeerAddress& peer) {
            return peer.ip_text() == "127.0.0.1";
        };
        auto started = ingress::start_ingress_worker(*state_, std::move(context));
        ASSERT_TRUE(started) << started.error().text;
    }

    std::uint16_t port() const { return state_->bound_port(); }

    void set_server_ip(const std::string& address) {
        ASSERT_TRUE(persisted::store_server_ip(*persisted_, address));
    }

    std::vector<std::string> event_names() const {
        std::vector<std::string> names;
        for (const auto& e : events_->events()) names.push_back(e.name);
        return names;
    }

    std::vector<std::string> log_lines(const std::string& level) const {
        std::vector<std::string> out;
        for (const auto& line : events_->logs()) {
            if (line.level == level) out.push_back(line.message);
        }
        return out;
    }

    support::TempDir dir_;
    std::shared_ptr<persisted::PersistedState> persisted_ =
        std::make_shared<persisted::PersistedState>(dir_.path());
    std::shared_ptr<common::RecordingEventSink> events_ =
        std::make_shared<common::RecordingEventSink>();
    std::atomic<int> syncs_{0};
    std::unique_ptr<ingress::IngressState> state_;
};

}  // namespace fixture
