#pragma once
// Child processes: spawn, wait with a time-out, and "is it still running". The station starts
// the native program and the maintenance helper, and the helper restarts the station; these are
// the only operations they need. A child killed by a signal reports that signal in its error
// text ("terminated by signal 9 (Killed)") where Windows would report an exit code.

#include "platform/result/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::process {

struct SpawnOptions {
    std::vector<std::string> args;                          // without the program itself
    std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
    std::optional<std::filesystem::path> working_dir;
    bool detached = false;  // new session, so the child outlives its parent's process group
};

enum class WaitState { running, exited };

struct WaitResult {
    WaitState state = WaitState::running;
    int exit_code = 0;             // valid when exited normally
    std::optional<int> signal;     // set when the child was killed by a signal
    std::string describe() const;  // "exit code N" or "terminated by signal N (name)"
};

// A started child. Destroying the handle neither kills nor waits for the child; a child that
// is never waited for is reaped by wait_for/try_wait of a later handle or left to init when
// detached.
class Child {
  public:
    explicit Child(int pid) : pid_(pid) {}
    int pid() const { return pid_; }
    // Waits at most `timeout`; state is running when the child has not ended by then.
    platform::Result<WaitResult> wait_for(std::chrono::milliseconds timeout);
    platform::Result<WaitResult> wait();
    platform::Status kill();
    // SIGTERM, then SIGKILL when the child has not ended within `grace`; waits for its end.
    platform::Result<WaitResult> terminate(std::chrono::milliseconds grace);

  private:
    int pid_;
    std::optional<WaitResult> done_;
};

// Starts `program` (a path; no search of PATH). Fails with "failed to start <program>: <cause>"
// when the program cannot be executed (missing, not executable), reported synchronously.
platform::Result<Child> spawn(const std::filesystem::path& program,
                              const SpawnOptions& options = {});

// True while a process with this id exists (for processes that are not our children, such as
// the station the maintenance helper waits for).
bool is_running(int pid);

// Waits at most `timeout` for any process (not only our children) to end, through a pidfd.
// True when it ended or no process has this id ("no such process" only); false when it is
// still running at the deadline. Any other failure (no permission, no pidfd support) is an
// error: a process we cannot watch is not assumed gone.
platform::Result<bool> wait_for_exit(int pid, std::chrono::milliseconds timeout);

int current_pid();
// Absolute path of the running program.
platform::Result<std::filesystem::path> current_executable();

// The process's limit of open descriptors: the soft one it runs under, and the hard one up to
// which it may raise that.
struct DescriptorLimit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};

// Raises the soft limit of open descriptors to the hard one, and answers the limit as it stands
// then. A desktop session starts programs under a soft limit of 1,024 while it allows far more,
// and every socket, pipe and file the station opens counts against it. Errors: "cannot read the
// open file limit: <cause>", "cannot raise the open file limit to <hard>: <cause>".
platform::Result<DescriptorLimit> raise_descriptor_limit();

}  // namespace platform::process
