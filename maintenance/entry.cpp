/*
 * Checks the command line from left to right, reads the plan and hands it to manual_rollback or
 * apply_update. main drops the program path and turns a failed status into exit code 1.
 */
#include "maintenance/entry.h"
#include "core/common/text.h"

#include "maintenance/apply.h"
#include "maintenance/manual_rollback.h"

#include <cstdio>

namespace maintenance {

common::Status run_maintenance(const std::vector<std::string>& args) {
    if (args.empty() || !common::is_valid_utf8(args[0])) {
        return common::fail(std::string(kUsage));
    }
    if (args.size() < 2 || args[1] != "--plan") return common::fail(std::string(kUsage));
    if (args.size() < 3) return common::fail("missing plan");
    if (args.size() > 3) return common::fail("unexpected maintenance arguments");
    auto plan = read_apply_plan(args[2]);
    if (!plan) return std::unexpected(plan.error());
    if (args[0] == "rollback") return manual_rollback(*plan);
    if (args[0] == "apply") return apply_update(*plan);
    return common::fail(std::string(kUsage));
}

int main(int argc, char** argv) {
    // With argc at 0 both ends of the range are argv, so the list is empty and run_maintenance
    // answers with the usage text.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto done = run_maintenance(args); !done) {
        std::fprintf(stderr, "Morvenkast maintenance error: %s\n", done.error().text.c_str());
        return 1;
    }
    return 0;
}

}  // namespace maintenance
