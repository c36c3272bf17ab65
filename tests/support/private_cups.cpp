/*
 * Runs a cupsd of the test's own and drives it with the CUPS command-line tools. The test main
 * first checks the requirements and enters a new network namespace; each PrivateCups then writes
 * its configuration, sets CUPS_SERVER and starts the scheduler as a child process. Starting waits
 * until the socket takes a connection, so queues can be added right after construction. Stopping,
 * renewing the spool and starting again work on the same folder, which is how queues outlive a
 * restart.
 */
#include "tests/support/private_cups.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

namespace support {

namespace {

namespace stdfs = std::filesystem;

std::optional<stdfs::path> find_cups_tool(const std::string& name) {
    // Searches fixed folders rather than PATH, since the sbin folders are often left out of it;
    // the first executable match wins.
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const stdfs::path p = stdfs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

bool loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    // A new network namespace starts with its loopback down. The flags read just before are kept
    // and only IFF_UP is added, and the write is not attempted when that read failed.
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    ::close(fd);
    return ok;
}

// Up once its socket takes a connection ("lpstat -r" says so only on its output, not in its
// exit code).
bool accepts_connections(const stdfs::path& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
    // Connecting proves more than the socket file being there: a file left behind by a scheduler
    // that has ended refuses the connection.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<std::string> enter_private_cups_network() {
    if (::geteuid() != 0)
        return "the private CUPS scheduler runs backends as user lp and needs real root";
    for (const char* tool : {"cupsd", "lpadmin", "lpstat"})
        if (!find_cups_tool(tool))
            return std::string(tool) + " is not installed (cups-daemon, cups-client, cups)";
    if (::access("/usr/lib/cups/backend/socket", X_OK) != 0)
        return "the CUPS socket backend is not installed (cups)";
    // Comes after all the checks, so a skipped program is still in its original namespace. A
    // failure from here on is not a reason to skip but ends the program.
    if (::unshare(CLONE_NEWNET) != 0 || !loopback_up()) {
        std::cerr << "cannot make a network namespace for the private CUPS: "
                  << std::strerror(errno) << "\n";
        std::exit(1);
    }
    return std::nullopt;
}

int private_cups_test_main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing tests runs none of them, so it must work without root and without CUPS installed.
    if (!GTEST_FLAG_GET(list_tests)) {
        if (auto why = enter_private_cups_network()) {
            std::cout << "skipped: " << *why << "\n";
            return 77;
        }
    }
    return RUN_ALL_TESTS();
}

PrivateCups::PrivateCups() {
    const stdfs::path& d = dir_.path();
    // The scheduler hands spool files to backends running as lp.
    for (const char* sub : {"", "spool", "cache", "state", "tmp", "log"}) {
        // The empty name stands for the folder itself. Permissions are set explicitly because the
        // umask may have narrowed those of the new folders, and lp must be able to pass through
        // each level.
        stdfs::create_directories(d / sub);
        stdfs::permissions(d / sub, stdfs::perms(0755));
    }
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // cupsd is started to read it.
    std::ofstream(d / "cupsd.conf") << "Listen " << (d / "cups.sock").string() << "\n"
                                    << "Browsing No\nWebInterface No\nDefaultAuthType None\n"
                                    << "PreserveJobHistory Yes\nLogLevel warn\n"
                                    << "<Location />\n  Order allow,deny\n  Allow all\n"
                                    << "</Location>\n<Policy default>\n  <Limit All>\n"
                                    << "    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(d / "cups-files.conf")
        << "ServerRoot " << d.string() << "\nRequestRoot " << (d / "spool").string()
        << "\nCacheDir " << (d / "cache").string() << "\nStateDir " << (d / "state").string()
        << "\nTempDir " << (d / "tmp").string() << "\nAccessLog " << (d / "log/access_log").string()
        << "\nErrorLog " << (d / "log/error_log").string() << "\nPageLog "
        << (d / "log/page_log").string() << "\nSystemGroup root\nFileDevice No\n";
    // Set before the scheduler and the tools start, because ProgramRun copies the environment when
    // it is constructed.
    server_env_ = std::make_unique<ScopedEnv>("CUPS_SERVER", (d / "cups.sock").c_str());
    start_scheduler();
}

void PrivateCups::start_scheduler() {
    const stdfs::path& d = dir_.path();
    // Relies on cupsd being installed, which enter_private_cups_network checks before the tests
    // run. With -f the scheduler stays in the foreground, so the child process is the scheduler
    // itself and signals and wait_exit reach it.
    cupsd_ = std::make_unique<ProgramRun>(
        *find_cups_tool("cupsd"), std::vector<std::string>{"-f", "-c", (d / "cupsd.conf").string(),
                                                           "-s", (d / "cups-files.conf").string()});
    // Up when it answers; a slow machine may take seconds to start it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!accepts_connections(d / "cups.sock")) {
        // A zero timeout checks just once. It tells a scheduler that ended, say over a bad
        // configuration, from one that is slow, and so reports its log at once instead of after 60
        // seconds.
        if (cupsd_->wait_exit(std::chrono::milliseconds(0))) {
            ADD_FAILURE() << "cupsd ended: " << cupsd_->output() << read_text(d / "log/error_log");
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "cupsd did not answer";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PrivateCups::~PrivateCups() {
    // Gives the scheduler an orderly end while its folder and CUPS_SERVER are still in place;
    // destroying the ProgramRun alone would kill it with SIGKILL.
    stop_scheduler();
}

void PrivateCups::freeze_scheduler() {
    if (!cupsd_) return;
    cupsd_->send_signal(SIGSTOP);
    frozen_ = true;
}

void PrivateCups::thaw_scheduler() {
    if (!cupsd_) return;
    cupsd_->send_signal(SIGCONT);
    frozen_ = false;
}

void PrivateCups::stop_scheduler() {
    if (!cupsd_) return;
    // A stopped process does not act on SIGTERM until it is continued, so without this the wait
    // below would run its full 30 seconds and end in a kill.
    if (frozen_) thaw_scheduler();
    // Asked to stop, the scheduler ends the backends of its unfinished jobs, which would
    // otherwise outlive it retrying their printers; only one that hangs is killed outright.
    cupsd_->send_signal(SIGTERM);
    (void)cupsd_->wait_exit(std::chrono::seconds(30));
    // Destroying the ProgramRun sends SIGKILL if the wait timed out. The null pointer left behind
    // makes another stop, freeze or thaw do nothing.
    cupsd_.reset();
}

void PrivateCups::renew_spool() {
    // The scheduler must be down first, so that it neither uses the job files while they are
    // removed nor writes its job cache again afterwards.
    stop_scheduler();
    const stdfs::path& d = dir_.path();
    // Removes only the files directly in the spool; the queues are kept in the ServerRoot folder
    // above it and stay.
    for (const auto& entry : stdfs::directory_iterator(d / "spool"))
        if (entry.is_regular_file()) stdfs::remove(entry.path());
    // The scheduler's memory of its jobs and of the next id.
    stdfs::remove(d / "cache" / "job.cache");
    start_scheduler();
}

std::pair<int, std::string> PrivateCups::run_tool(const std::string& tool,
                                                  const std::vector<std::string>& args) {
    auto path = find_cups_tool(tool);
    // 127 follows the shell's code for a command not found. A tool still running after 60 seconds
    // gives -1 and is killed when `run` goes out of scope.
    if (!path) return {127, tool + " not found"};
    ProgramRun run(*path, args);
    const auto code = run.wait_exit(std::chrono::seconds(60));
    return {code.value_or(-1), run.output()};
}

void PrivateCups::add_raw_queue(const std::string& name, std::uint16_t port,
                                const std::vector<std::string>& options) {
    std::vector<std::string> args = {"-p",
                                     name,
                                     "-E",
                                     "-v",
                                     "socket://127.0.0.1:" + std::to_string(port),
                                     "-m",
                                     "raw",
                                     "-o",
                                     "printer-is-shared=false"};
    for (const auto& o : options) args.insert(args.end(), {"-o", o});
    auto [code, out] = run_tool("lpadmin", args);
    // A failed ASSERT returns from this method only; the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_EQ(code, 0) << out;
}

void PrivateCups::set_default(const std::string& name) {
    auto [code, out] = run_tool("lpadmin", {"-d", name});
    ASSERT_EQ(code, 0) << out;
}

}  // namespace support
