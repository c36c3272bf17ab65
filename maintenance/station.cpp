/*
 * Starts, watches and ends the station process. The health token goes from the plan to the new
 * process by argument and environment and comes back through the marker file, which
 * wait_for_health compares with the plan. The process is watched along with the marker, so an
 * early end does not cost the whole timeout. The Child from start_station_with_token is needed for
 * wait_for_health and terminate_station, while restart_application gives none back.
 */
#include "maintenance/station.h"
#include "core/common/text.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <string>
#include <thread>

namespace maintenance {
namespace {

std::filesystem::path station_program(const ApplyPlan& plan) {
    return plan.install_root / plan.launch_executable;
}

// The marker's text, or nothing when it is missing, unreadable, too large or not UTF-8.
std::optional<std::string> read_marker(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[1024];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data arrives; that is no error and the read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            if (n < 0) return std::nullopt;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each block of up to 1024 bytes, so 4096 bytes still pass and the text
        // never grows beyond 5120.
        if (text.size() > kHealthMarkerSizeLimit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    if (!common::is_valid_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

common::Status wait_for_parent_exit(std::uint32_t pid) {
    // A larger value would not fit the int used below and could turn negative.
    if (pid > static_cast<std::uint32_t>(INT_MAX)) return common::ok();  // names no process
    auto ended = platform::process::wait_for_exit(static_cast<int>(pid), kParentExitTimeout);
    if (!ended) return std::unexpected(ended.error());
    // An error above means the process could not be watched; a false value means it was still
    // running when the time ran out.
    if (!*ended) return common::fail("application exit timed out");
    return common::ok();
}

common::Result<platform::process::Child> start_station_with_token(const ApplyPlan& plan,
                                                                  bool manual_rollback) {
    platform::process::SpawnOptions options;
    options.args = {std::string(kHealthTokenArgument) + plan.health_token};
    options.env[std::string(kHealthFileEnv)] = plan.health_marker.string();
    options.env[std::string(kHealthTokenEnv)] = plan.health_token;
    if (manual_rollback) options.env[std::string(kManualRollbackEnv)] = std::string("1");
    options.detached = true;
    return platform::process::spawn(station_program(plan), options);
}

std::chrono::seconds health_timeout(std::uint64_t startup_timeout_seconds) {
    // For example 0 becomes 5, 60 stays 60 and 600 becomes 180, so a plan can neither skip the
    // wait nor make it endless.
    return std::chrono::seconds(std::clamp<std::uint64_t>(startup_timeout_seconds, 5, 180));
}

common::Result<Health> wait_for_health(const ApplyPlan& plan, platform::process::Child& station) {
    // The steady clock keeps the limit unaffected by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + health_timeout(plan.startup_timeout_seconds);
    const auto confirmed = [&plan] {
        auto marker = read_marker(plan.health_marker);
        // Space around the token, such as a final newline, is ignored. A missing or still
        // incomplete marker just means not yet.
        return marker && common::trim_unicode_space(*marker) == plan.health_token;
    };
    while (std::chrono::steady_clock::now() < deadline) {
        if (confirmed()) return Health::confirmed;
        // A zero wait only looks at the process state; the pause between looks is the sleep below.
        auto state = station.wait_for(std::chrono::milliseconds(0));
        if (!state) return std::unexpected(state.error());
        // A station that wrote the marker and then ended still counts as confirmed: it may have
        // done both since the look above, so the marker is read once more after its end.
        if (state->state == platform::process::WaitState::exited)
            return confirmed() ? Health::confirmed : Health::not_confirmed;
        std::this_thread::sleep_for(kHealthPollInterval);
    }
    // The marker may have been written during the last sleep, after which the loop condition ends
    // the loop without another look.
    return confirmed() ? Health::confirmed : Health::not_confirmed;
}

void terminate_station(platform::process::Child& station) {
    // The station is being given up on; a process that is already gone is what we want.
    (void)station.terminate(kTerminateGrace);
}

common::Status restart_application(const ApplyPlan& plan) {
    platform::process::SpawnOptions options;
    options.args = {std::string(kRollbackRestartArgument)};
    options.detached = true;
    auto child = platform::process::spawn(station_program(plan), options);
    if (!child) return common::fail("restart restored application", child.error());
    return common::ok();
}

}  // namespace maintenance
