/*
 * Starts a program as a child process, collects its standard output through a pipe and reports its
 * exit. The constructor builds the environment and arguments, then forks; afterwards output moves
 * from the pipe into output_ only while wait_for_line or wait_exit runs, both by way of read_some.
 * exit_code_ is set once the child has been reaped, and from then on its process id is no longer
 * used.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace support {

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env) {
    std::map<std::string, std::string> env_map;
    for (char** e = environ; e && *e; ++e) {
        std::string kv(*e);
        // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c".
        auto eq = kv.find('=');
        if (eq != std::string::npos) env_map[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Stations under test listen on free ports and announce only on loopback, so several
    // can run side by side and none broadcasts onto the machine's network.
    env_map.try_emplace("MORVENKAST_INGRESS_PORT", "0");
    env_map.try_emplace("MORVENKAST_DISCOVERY_PORT", "0");
    env_map.try_emplace("MORVENKAST_DISCOVERY_TARGETS", "none");
    // Applied last, so the caller wins over both the inherited environment and the defaults above,
    // which only fill names not yet set. An empty optional removes the variable.
    for (const auto& [k, v] : env) {
        if (v)
            env_map[k] = *v;
        else
            env_map.erase(k);
    }
    std::vector<std::string> env_s, argv_s{program.string()};
    for (const auto& [k, v] : env_map) env_s.push_back(k + "=" + v);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // The pointers lead into env_s and argv_s, so both must be complete first: growing a vector
    // moves its strings. execve needs the null at the end of each list.
    std::vector<char*> envp, argv;
    for (auto& e : env_s) envp.push_back(e.data());
    for (auto& a : argv_s) argv.push_back(a.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps the pipe out of other programs started later. The copy dup2 makes as
    // standard output lacks that flag and so survives execve; standard error is not redirected.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the write end closed in this process, the read end reports end of file once the child
    // and whatever inherited its output have closed theirs.
    out_fd_ = fds[0];
}

ProgramRun::~ProgramRun() {
    // A reaped child's id may already belong to another process, so only an unreaped one is
    // killed, then waited for so that no zombie stays.
    if (!exit_code_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        ::waitpid(pid_, &status, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
}

// False means either that nothing came in time or that the output ended; callers tell them apart
// by out_fd_, which is -1 after the end.
bool ProgramRun::read_some(std::chrono::milliseconds timeout) {
    if (out_fd_ < 0) return false;
    pollfd p{out_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(out_fd_, buf, sizeof buf);
    if (n <= 0) {
        ::close(out_fd_);
        out_fd_ = -1;
        return false;
    }
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ProgramRun::wait_for_line(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Scans all output from the start, so a line that arrived before this call is found too,
        // and the same prefix finds the same line again. A line counts only once its newline is
        // there.
        std::size_t start = 0;
        for (std::size_t nl; (nl = output_.find('\n', start)) != std::string::npos;
             start = nl + 1) {
            std::string line = output_.substr(start, nl - start);
            if (line.starts_with(prefix)) return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        if (!read_some(left) && out_fd_ < 0) return std::nullopt;
    }
}

std::optional<int> ProgramRun::wait_exit(std::chrono::milliseconds timeout) {
    if (exit_code_) return exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Death by a signal is reported the shell's way: SIGKILL, number 9, gives 137.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_code_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Drain the output meanwhile so a chatty program never blocks on a full pipe.
        if (!read_some(std::chrono::milliseconds(10))) {
            // Once the pipe is closed read_some returns at once, and without this pause the loop
            // would spin until the child exits.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void ProgramRun::send_signal(int signo) {
    if (!exit_code_) ::kill(pid_, signo);
}

}  // namespace support
