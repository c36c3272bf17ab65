#pragma once
// A stick whose calls never return, as a failing one that retries for minutes: a FUSE file
// system of the test's own (tests/support/stuck_fs) mounted on <parent>/stick, showing the
// folder <parent>/stick-files as it stands, to read and to write. Reading a file named in
// `stuck` never returns; a name written "<call>:<name>" hangs in that call instead: "open",
// "create", "write", "fsync", "lookup" (stat and the look-up before an open), "readdir",
// "mkdir". A name may be a pattern as the shell matches names ("out/.x.mkr.*.tmp", * matching
// "/" too), for the temporary files a writer names itself. Every other call goes through as on
// a good stick, so a test can put the good and the stuck files side by side.
//
// Mounting needs /dev/fuse, the root user's right to mount and libfuse3 at build time; without
// them the stick is not made and `why_not()` says why, so the test can skip with that reason.
// When the object goes, the file system is stopped: every read still hanging then fails.

#include "tests/support/program_run.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace support {

class StuckStick {
  public:
    StuckStick(const std::filesystem::path& parent, std::vector<std::string> stuck);
    ~StuckStick();
    StuckStick(const StuckStick&) = delete;
    StuckStick& operator=(const StuckStick&) = delete;

    bool made() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    // Where the station reads: the mount point.
    const std::filesystem::path& path() const { return mount_; }
    // Where the test writes the stick's files (seen at once under path()).
    const std::filesystem::path& files() const { return files_; }
    // True once a call on `name` (a path below path(), never a pattern) has begun to hang,
    // within `timeout`.
    bool wait_for_hang(const std::string& name, std::chrono::milliseconds timeout);
    // The path of the first call that has begun to hang on a path starting with `prefix`,
    // within `timeout`; none when no such call hangs.
    std::optional<std::string> wait_for_hang_below(const std::string& prefix,
                                                   std::chrono::milliseconds timeout);

  private:
    std::filesystem::path files_;
    std::filesystem::path mount_;
    std::unique_ptr<ProgramRun> daemon_;
    std::string why_not_;
};

}  // namespace support
