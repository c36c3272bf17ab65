#pragma once
// A private CUPS scheduler for tests of the system printer road: its own configuration and
// spool in a temporary folder, listening only on a socket there, with CUPS_SERVER pointing at
// it for this process and its children. The scheduler runs backends as user "lp", so it needs
// real root; it runs in the test program's own network namespace, where its socket backend
// reaches the loopback test printer at 127.0.0.1 and nothing of the machine.

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace support {

// Call in main() after InitGoogleTest and before RUN_ALL_TESTS, unless only listing tests:
// moves the process into a fresh network namespace with its loopback up. Returns why the tests
// cannot run here (not root, no cupsd), for a skip with exit code 77; fails hard (exit 1) when
// the namespace cannot be made.
std::optional<std::string> enter_private_cups_network();

// Runs the test program's tests under enter_private_cups_network; 77 when they cannot run.
int private_cups_test_main(int argc, char** argv);

class PrivateCups {
  public:
    PrivateCups();  // fails the test when the scheduler does not come up
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // A raw queue whose device is socket://127.0.0.1:<port>, with lpadmin's "-o" options.
    void add_raw_queue(const std::string& name, std::uint16_t port,
                       const std::vector<std::string>& options = {});
    void set_default(const std::string& name);
    // Runs a CUPS command-line tool against this scheduler; its exit code and output.
    std::pair<int, std::string> run_tool(const std::string& tool,
                                         const std::vector<std::string>& args);
    const std::filesystem::path& folder() const { return dir_.path(); }

    // The scheduler goes down as on a service stop (its jobs stay in its spool) and comes back
    // on the same configuration and spool.
    void stop_scheduler();
    void start_scheduler();
    // The scheduler comes back on a new spool, as after a reinstall or a cleared spool folder:
    // its queues stay, its jobs are gone and job ids start again at 1.
    void renew_spool();
    // The scheduler keeps its socket, so connections are taken, but answers nothing until it is
    // resumed (SIGSTOP / SIGCONT).
    void freeze_scheduler();
    void thaw_scheduler();

  private:
    TempDir dir_;
    std::unique_ptr<ScopedEnv> server_env_;
    std::unique_ptr<ProgramRun> cupsd_;
    bool frozen_ = false;
};

}  // namespace support
