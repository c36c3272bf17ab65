#include "core/station/station.h"
#include "core/operational/database.h"
#include "core/telemetry/worker.h"
#include "core/transfer/backup.h"
#include "core/transfer/demo.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// A station on its own folder that listens and announces on loopback only.
class StationTest : public ::testing::Test {
  protected:
    station::StationOptions options(const support::TempDir& dir, std::uint16_t ingress_port = 0) {
        station::StationOptions o;
        o.data_dir = dir.path();
        o.events = events_;
        o.program_version = "2.0.4";
        o.network.discovery_port = 0;
        o.network.announce_targets = {};
        o.network.receive_timeout = 50ms;
        o.ingress.bind_host = "127.0.0.1";
        o.ingress.port = ingress_port;
        return o;
    }

    station::HostLog host_log() {
        return [this](std::string_view level, std::string_view message) {
            log_.push_back(std::string(level) + " " + std::string(message));
            return common::ok();
        };
    }

    support::TempDir dir_;
    std::shared_ptr<common::RecordingEventSink> events_ =
        std::make_shared<common::RecordingEventSink>();
    std::vector<std::string> log_;
};

TEST_F(StationTest, StartsEveryWorkerAndStopsThemInShutdownOrder) {
    auto station = station::Station::open(options(dir_));
    ASSERT_TRUE(station) << station.error().text;
    auto& s = **station;
    ASSERT_TRUE(s.start_workers(host_log()));
    EXPECT_TRUE(log_.empty());  // no jobs to recover, the default scale starts
    ASSERT_TRUE(s.network() && s.ingress() && s.telemetry());
    EXPECT_NE(s.ingress()->bound_port(), 0);
    EXPECT_TRUE(network::network_summary(*s.network()).worker_running);
    EXPECT_TRUE(ingress::ingress_summary(*s.ingress()).worker_running);
    EXPECT_TRUE(telemetry::telemetry_summary(*s.telemetry()).workerRunning);

    // After each stage its own worker has ended and the later ones still run.
    std::vector<std::string> stages;
    s.shutdown([&](station::Stage stage) {
        stages.emplace_back(station::stage_name(stage));
        const bool network_running = network::network_summary(*s.network()).worker_running;
        const bool telemetry_running = telemetry::telemetry_summary(*s.telemetry()).workerRunning;
        EXPECT_FALSE(ingress::ingress_summary(*s.ingress()).worker_running);
        if (stage == station::Stage::ingress) {
            EXPECT_TRUE(telemetry_running);
            EXPECT_TRUE(network_running);
        }
        if (stage == station::Stage::telemetry) {
            EXPECT_FALSE(telemetry_running);
            EXPECT_TRUE(network_running);
        }
        if (stage == station::Stage::network) {
            EXPECT_FALSE(network_running);
        }
    });
    EXPECT_EQ(stages,
              (std::vector<std::string>{"ingress", "telemetry", "network", "scale", "printers"}));
    bool disconnected = false;
    for (const auto& e : events_->events()) {
        if (e.name == "scale-status" && e.payload == nlohmann::json("disconnected")) {
            disconnected = true;
        }
    }
    EXPECT_TRUE(disconnected);
}

TEST_F(StationTest, ScaleFailureIsLoggedAndTheStartGoesOn) {
    support::write_text(dir_ / "scale-config.json", R"({"type": "serial", "baudRate": 5})");
    auto station = station::Station::open(options(dir_));
    ASSERT_TRUE(station) << station.error().text;
    ASSERT_TRUE((*station)->start_workers(host_log()));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(log_[0].starts_with("ERROR scale auto-connect failed: ")) << log_[0];
    EXPECT_TRUE(telemetry::telemetry_summary(*(*station)->telemetry()).workerRunning);
    (*station)->shutdown();
}

// A scale file cut short (a power cut while it was saved), empty, unreadable, naming no type of
// its own or an unknown one is no choice of the simulator: outside the demonstration the station
// starts without a scale and says which file and why; in the demonstration the simulator weighs,
// as it does there. Fields the station does not know beside a type it knows pass. A missing file
// is a fresh station's simulator. A demonstration entered and left puts back exactly what it
// found, so the next start weighs as this one did.
TEST_F(StationTest, ADamagedScaleFileLeavesTheStationWithoutAScaleOutsideTheDemonstration) {
    struct Case {
        const char* what;
        const char* bytes;  // none: a folder stands where the file belongs
        bool demo;
        bool scale;
    };
    const Case cases[] = {
        {"cut short", R"({"type": "tcp", "host": "10.0.0.5", "po)", false, false},
        {"empty", "", false, false},
        {"unreadable", nullptr, false, false},
        {"not an object", "[1, 2]", false, false},
        {"no type: nothing", "{}", false, false},
        {"no type: a network scale's fields", R"({"host": "10.0.0.7", "port": 4001})", false,
         false},
        {"no type: a serial scale's fields",
         R"({"protocolId": "mettler_sics", "path": "/dev/ttyUSB0", "baudRate": 9600})", false,
         false},
        {"a type of the wrong kind", R"({"type": 1, "protocolId": "simulator"})", false, false},
        {"an unknown type", R"({"type": "usb", "protocolId": "generic"})", false, false},
        {"foreign fields beside a type",
         R"({"type": "simulator", "protocolId": "simulator", "vendor": "x", "site": {"hall": 2}})",
         false, true},
        {"cut short in the demonstration", R"({"type": "tc)", true, true},
        {"no type in the demonstration", R"({"port": 4001})", true, true},
    };
    const auto starts = [this](const support::TempDir& dir, const Case& c) {
        log_.clear();
        auto station = station::Station::open(options(dir));
        EXPECT_TRUE(station) << station.error().text;
        if (!station) return std::shared_ptr<station::Station>();
        EXPECT_TRUE((*station)->start_workers(host_log()));
        const auto summary = (*station)->scale()->summary();
        EXPECT_EQ(summary.worker_running, c.scale);
        if (c.scale) {
            EXPECT_TRUE(log_.empty()) << log_.front();
        } else {
            EXPECT_EQ(summary.status, "disconnected");
            EXPECT_EQ(log_.size(), 1u);
            EXPECT_TRUE(!log_.empty() &&
                        log_[0].starts_with("ERROR scale auto-connect failed: scale-config.json "
                                            "cannot be used, the station has no scale: "))
                << (log_.empty() ? "" : log_[0]);
            // Nothing stands in for the scale: no configuration, no reading.
            EXPECT_FALSE((*station)->scale()->active_config().has_value());
            EXPECT_FALSE((*station)->scale()->now().reading.has_value());
        }
        if (c.bytes) {
            EXPECT_EQ(support::read_text(dir / "scale-config.json"), c.bytes);
        }
        return *station;
    };
    const auto no_stop = [] { return common::ok(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::TempDir dir;
        if (c.bytes)
            support::write_text(dir / "scale-config.json", c.bytes);
        else
            std::filesystem::create_directory(dir / "scale-config.json");
        if (c.demo) support::write_text(dir / std::string(transfer::kDemoFlagFile), "1");
        auto station = starts(dir, c);
        if (!station) continue;
        // A folder where the file belongs cannot be kept aside: the demonstration is refused.
        if (!c.demo && c.bytes) {
            SCOPED_TRACE("after a demonstration");
            ASSERT_TRUE(transfer::enter_demo_mode(*station->persisted(), "2.0.4",
                                                  *station->database(), no_stop));
            auto left = transfer::leave_demo_mode(*station->persisted(), "2.0.4",
                                                  *station->database(), no_stop);
            ASSERT_TRUE(left) << left.error().text;
            station->shutdown();
            station.reset();
            station = starts(dir, c);
            if (!station) continue;
        }
        station->shutdown();
    }
    support::TempDir fresh;
    auto station = station::Station::open(options(fresh));
    ASSERT_TRUE(station) << station.error().text;
    ASSERT_TRUE((*station)->start_workers(host_log()));
    EXPECT_TRUE((*station)->scale()->summary().worker_running);
    (*station)->shutdown();
}

// Two stations in one process are independent: the second cannot take the first one's
// listener port, and that failure stops its start before the telemetry worker.
TEST_F(StationTest, IngressPortInUseStopsTheStart) {
    auto first = station::Station::open(options(dir_));
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_TRUE((*first)->start_ingress());

    support::TempDir other;
    auto second = station::Station::open(options(other, (*first)->ingress()->bound_port()));
    ASSERT_TRUE(second) << second.error().text;
    auto started = (*second)->start_workers(host_log());
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().has_prefix("failed to bind sync ingress")) << started.error().text;
    EXPECT_FALSE(telemetry::telemetry_summary(*(*second)->telemetry()).workerRunning);
    EXPECT_TRUE(ingress::ingress_summary(*(*first)->ingress()).worker_running);
    (*second)->shutdown();
    (*first)->shutdown();
}

// The data folder holds the operators' PIN hashes: in the database and its companions, in the
// records a demonstration keeps aside and in the backups. Under the usual umask 022 none of
// them may be readable by another user, on a new station as on one whose folder an older
// program made readable to all.
class UmaskGuard {
  public:
    explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(previous_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

  private:
    mode_t previous_;
};

mode_t mode_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

TEST_F(StationTest, TheFilesHoldingSecretsAreTheStationUsersAloneWhateverTheUmask) {
    namespace fs = std::filesystem;
    UmaskGuard umask(022);
    struct Case {
        const char* name;
        bool older_folder;  // made by an older program: 0755, its database 0644
    } cases[] = {{"a new station", false}, {"a station an older program made", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir_ / c.name / "data";
        if (c.older_folder) {
            fs::create_directories(data);
            ASSERT_TRUE(operational::open_operational_db(data));
            ::chmod(data.c_str(), 0755);
            ::chmod((data / "client_data.db").c_str(), 0644);
        }
        station::StationOptions o = options(dir_);
        o.data_dir = data;
        auto station = station::Station::open(o);
        ASSERT_TRUE(station) << station.error().text;
        auto& s = **station;
        ASSERT_TRUE(transfer::enter_demo_mode(*s.persisted(), "2.0.4", *s.database(),
                                              [] { return common::ok(); }));
        auto backup = transfer::create_backup(data, "2.0.4");
        ASSERT_TRUE(backup) << backup.error().text;
        // A connection of its own keeps the write-ahead log and its index in place.
        auto open = operational::open_operational_db(data);
        ASSERT_TRUE(open && open->exec("INSERT INTO print_errors (event_uid, message, created_at) "
                                       "VALUES ('e', 'm', 'now')"));
        ASSERT_TRUE(fs::exists(data / "client_data.db-wal"));

        EXPECT_EQ(mode_of(data), 0700u) << std::oct << mode_of(data);
        std::vector<fs::path> secrets = {data / "client_data.db", data / "client_data.db-wal",
                                         data / "client_data.db-shm", data / "records_pre_demo.db",
                                         data / "backups" / backup->id / "client_data.db"};
        for (const fs::path& file : secrets) {
            ASSERT_TRUE(fs::exists(file)) << file;
            // The older station's own files keep their mode behind the closed folder; what this
            // program creates is closed by itself too.
            if (c.older_folder && file.parent_path() == data &&
                file.filename().string().starts_with("client_data.db")) {
                continue;
            }
            EXPECT_EQ(mode_of(file) & 077, 0u) << file << " " << std::oct << mode_of(file);
        }
        s.shutdown();
    }
}

}  // namespace
