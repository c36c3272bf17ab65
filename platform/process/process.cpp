#include "platform/process/process.h"

#include "platform/fs/fs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform::process {
namespace {

WaitResult from_status(int status) {
    WaitResult r;
    r.state = WaitState::exited;
    if (WIFEXITED(status)) {
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
        r.exit_code = 128 + WTERMSIG(status);
    }
    return r;
}

}  // namespace

std::string WaitResult::describe() const {
    if (signal) {
        return "terminated by signal " + std::to_string(*signal) + " (" + ::strsignal(*signal) +
               ")";
    }
    return "exit code " + std::to_string(exit_code);
}

platform::Result<WaitResult> Child::wait_for(std::chrono::milliseconds timeout) {
    if (done_) return *done_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            done_ = from_status(status);
            return *done_;
        }
        if (r < 0 && errno != EINTR)
            return platform::fail("wait for process", fs::errno_text(errno));
        if (std::chrono::steady_clock::now() >= deadline) return WaitResult{};
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

platform::Result<WaitResult> Child::wait() {
    if (done_) return *done_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) return platform::fail("wait for process", fs::errno_text(errno));
    }
    done_ = from_status(status);
    return *done_;
}

platform::Status Child::kill() {
    if (done_) return platform::ok();
    if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) {
        return platform::fail("kill process", fs::errno_text(errno));
    }
    return platform::ok();
}

platform::Result<WaitResult> Child::terminate(std::chrono::milliseconds grace) {
    if (done_) return *done_;
    if (::kill(pid_, SIGTERM) != 0 && errno != ESRCH) {
        return platform::fail("terminate process", fs::errno_text(errno));
    }
    auto ended = wait_for(grace);
    if (!ended || ended->state == WaitState::exited) return ended;
    if (auto killed = kill(); !killed) return std::unexpected(killed.error());
    return wait();
}

platform::Result<Child> spawn(const std::filesystem::path& program, const SpawnOptions& options) {
    const std::string context = "failed to start " + program.string();
    // Everything the child needs is prepared before fork: only async-signal-safe calls after.
    std::vector<std::string> argv_s;
    argv_s.push_back(program.string());
    argv_s.insert(argv_s.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> env_map;
    for (char** e = environ; e && *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) env_map[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : options.env) {
        if (v) {
            env_map[k] = *v;
        } else {
            env_map.erase(k);
        }
    }
    std::vector<std::string> env_s;
    for (const auto& [k, v] : env_map) env_s.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string wd = options.working_dir ? options.working_dir->string() : std::string();

    // The pipe closes on a successful exec; otherwise the child writes errno into it, so a
    // program that cannot be executed is reported here rather than as a strange exit code.
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return platform::fail(context, fs::errno_text(errno));
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return platform::fail(context, fs::errno_text(err));
    }
    if (pid == 0) {
        ::close(pipefd[0]);
        if (options.detached) ::setsid();
        if (!wd.empty() && ::chdir(wd.c_str()) != 0) {
            int err = errno;
            (void)!::write(pipefd[1], &err, sizeof err);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        int err = errno;
        (void)!::write(pipefd[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(pipefd[1]);
    int child_errno = 0;
    ssize_t n;
    do {
        n = ::read(pipefd[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    ::close(pipefd[0]);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        int status;
        ::waitpid(pid, &status, 0);
        return platform::fail(context, fs::errno_text(child_errno));
    }
    return Child(pid);
}

bool is_running(int pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) == 0) {
        // A zombie child of ours still answers kill(); it has ended all the same.
        int status;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == 0 || (r < 0 && errno == ECHILD);
    }
    return errno == EPERM;
}

platform::Result<bool> wait_for_exit(int pid, std::chrono::milliseconds timeout) {
    if (pid <= 0) return true;
    // Through the system call: glibc 2.36's wrapper header lacks C linkage for C++.
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        if (errno == ESRCH) return true;
        return platform::fail("open process " + std::to_string(pid), fs::errno_text(errno));
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (r > 0) {
            ::close(fd);
            return true;
        }
        if (r == 0) {
            ::close(fd);
            return false;
        }
        if (errno != EINTR) {
            int err = errno;
            ::close(fd);
            return platform::fail("wait for process " + std::to_string(pid), fs::errno_text(err));
        }
    }
}

int current_pid() {
    return ::getpid();
}

platform::Result<std::filesystem::path> current_executable() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return platform::fail("find current executable", ec.message());
    return p;
}

}  // namespace platform::process
