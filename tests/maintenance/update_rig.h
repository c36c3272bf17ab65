#pragma once
// A prepared station for running the maintenance helper as a program: an install folder with
// a fake station (a shell script that logs how it was started and writes its health marker,
// never writes it, or exits at once), a data folder with a real SQLite database, signed
// packages and the apply plan in a transaction folder.

#include "native/native_update/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_package.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace maintenance_test {

namespace stdfs = std::filesystem;

inline constexpr const char* kStation = "morvenkast-native";

// What a fake station does when started with a health token.
enum class OnToken { confirm, stay_silent, exit_at_once };

struct FileState {
    std::string content;
    unsigned mode = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};
using Tree = std::map<std::string, FileState>;

struct HelperRun {
    int exit_code = -1;
    std::string stderr_text;
};

class UpdateRig {
  public:
    UpdateRig();

    support::TempDir root;
    stdfs::path install, data, transaction, log;
    native_update::ApplyPlan plan;

    std::string station_script(const std::string& version, OnToken on_token) const;

    // Builds, signs (with the test key unless `signer` is given) and stages a package;
    // points the plan at it.
    void stage_package(const std::vector<support::ZipItem>& items, const stdfs::path& signer = {});
    std::vector<support::ZipItem> good_package(OnToken on_token = OnToken::confirm) const;

    void write_plan(const stdfs::path& path) const;
    // Runs the tests' own build of the helper, which trusts the test key, or `program`.
    HelperRun run_helper(const std::vector<std::string>& args,
                         const stdfs::path& program = MORVENKAST_MAINTENANCE_PROGRAM) const;
    HelperRun apply(const stdfs::path& program = MORVENKAST_MAINTENANCE_PROGRAM);

    // Waits (bounded) until the station log holds a line starting with `prefix`.
    bool station_logged(const std::string& prefix) const;
    std::string status_state(const stdfs::path& status) const;

    static Tree tree_of(const stdfs::path& folder);
};

}  // namespace maintenance_test
