#pragma once
// A program under test started as a child with its standard output on a pipe, so a test can
// wait for a line it prints ("webview shell listening on ..."), send it signals and collect
// its exit code. The child is killed when the object goes, so a failing test leaves nothing.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace support {

class ProgramRun {
  public:
    // env: set (value) or unset (nullopt) on top of the test's own environment.
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::map<std::string, std::optional<std::string>>& env = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    int pid() const { return pid_; }
    // The first whole output line starting with `prefix`, or nothing after `timeout`.
    std::optional<std::string> wait_for_line(const std::string& prefix,
                                             std::chrono::milliseconds timeout);
    // The exit code (128 + signal when killed), or nothing after `timeout`.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    void send_signal(int signo);
    // Everything the program printed so far.
    const std::string& output() const { return output_; }

  private:
    bool read_some(std::chrono::milliseconds timeout);
    int pid_ = -1;
    int out_fd_ = -1;
    std::string output_;
    std::size_t scanned_ = 0;
    std::optional<int> exit_code_;
};

}  // namespace support
