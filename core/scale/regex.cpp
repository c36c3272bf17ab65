// Wraps PCRE2 for the frame parsers: a Regex compiles its pattern once, and search copies the
// group positions out of a per-thread match block into a Match. The code unit width must be
// defined before pcre2.h is included, since it selects the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/scale/regex.h"

#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace scale::detail {
namespace {

struct MatchDataDeleter {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

// One match block per thread, large enough for every pattern of the parsers, so matching
// allocates nothing.
pcre2_match_data* thread_match_data() {
    // Created at a thread's first search and freed when that thread ends. The next search on the
    // thread overwrites it, so search copies the offsets out before returning.
    thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create(Match::kMaxGroups, nullptr));
    return data.get();
}

}  // namespace

Regex::Regex(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    if (code_ == nullptr) {
        std::fprintf(stderr, "built-in scale pattern does not compile at %zu\n", offset);
        std::abort();
    }
    // JIT is an optimisation; without it matching still works.
    (void)pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
}

Regex::~Regex() {
    pcre2_code_free(code_);
}

std::optional<Match> Regex::search(std::string_view text) const {
    pcre2_match_data* data = thread_match_data();
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                         PCRE2_NO_UTF_CHECK, data, nullptr);
    // Negative means no match or an error, and 0 means more groups than the block holds; both give
    // nullopt.
    if (rc <= 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    Match m;
    for (int i = 0; i < rc && i < static_cast<int>(Match::kMaxGroups); ++i) {
        if (ov[2 * i] == PCRE2_UNSET) continue;
        // The groups are views into the caller's text, which must outlive the Match. Offsets 3 and
        // 7 give the 4 bytes from 3 on.
        m.groups[i] = text.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
    }
    m.end = ov[1];
    return m;
}

}  // namespace scale::detail
