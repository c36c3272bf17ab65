/*
 * Runs a body in a forked child with the asked-for limits on it and carries its text back through
 * a pipe, so that process limits end with the child. A read-only folder needs mode changes on
 * disk, which outlive the child, so the parent makes them before the fork and gives the owner its
 * rights back afterwards. The child reports trouble by its exit code, which the parent turns into
 * a "child failed" text.
 */
#include "tests/support/io_fault.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace support {

namespace {

constexpr uid_t kNobody = 65534;

void make_read_only(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    // Reachable for "nobody" on the way down, but closed for new entries.
    for (auto p = folder.parent_path(); p.has_relative_path() && p != p.parent_path();
         p = p.parent_path()) {
        // The temporary directory itself and the folders above it keep their modes.
        if (p == fs::temp_directory_path()) break;
        fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    }
    fs::permissions(folder,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // The station keeps its files to its own user (a database is 0600): "nobody" stands in for
    // that user, so it may read them as the user would.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
        }
    }
}

std::string run_in_child(const IoFault& fault, const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "child failed: no pipe";
    pid_t pid = ::fork();
    if (pid < 0) return "child failed: no fork";
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (fault.file_size_limit) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{*fault.file_size_limit, *fault.file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        }
        if (fault.read_only_folder && ::geteuid() == 0) {
            // The group changes first: once the user is no longer root, setgid would be refused.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(4);
        }
        std::string answer = body();
        const char* p = answer.data();
        std::size_t left = answer.size();
        while (left > 0) {
            ssize_t n = ::write(pipe_fds[1], p, left);
            if (n <= 0) ::_exit(5);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string answer;
    char buf[4096];
    // The pipe is read to its end before waitpid: a child blocked writing an answer larger than
    // the pipe holds would never exit. The end comes only because the parent closed its own write
    // end.
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) answer.append(buf, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The text shows the raw wait status: an exit with 4 reads as 1024, a death by signal 9 as 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed: status " + std::to_string(status);
    }
    return answer;
}

}  // namespace

std::string run_with_io_fault(const IoFault& fault, const std::function<std::string()>& body) {
    if (!fault.read_only_folder) return run_in_child(fault, body);
    make_read_only(*fault.read_only_folder);
    std::string answer = run_in_child(fault, body);
    std::filesystem::permissions(*fault.read_only_folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    return answer;
}

}  // namespace support
