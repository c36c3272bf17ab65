#pragma once
// Semantic versions (SemVer 2.0.0) of the station programs and the order in which an updater
// ranks a release against the running program. Unlike SemVer precedence, build
// metadata takes part in the order: a version with build identifiers ranks above the same
// version without them.

#include "core/common/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// The version of every program of this build (the station programs and the maintenance
// helper ship together), set once in project() of the top-level CMakeLists.txt. It is compiled
// into one small library of its own (program_version.cpp), so a raised version builds that one
// file again, not every file that asks.
std::string_view program_version();

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;
};

// Errors are the parser's messages alone, e.g. "unexpected character 'v' while parsing major
// version number", "invalid leading zero in major version number".
common::Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Negative, zero or positive as `a` ranks below, equal to or above `b`.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// True when the candidate ranks above the running version; the parser's message otherwise.
common::Result<bool> compare_with_current_version(std::string_view candidate);

}  // namespace update
