// Runs compiled PCRE2 expressions over UTF-8 text, either as a yes/no test or as a walk over
// successive matches. The code unit width has to be set before pcre2.h is included, since it maps
// the generic names to the 8-bit library whose code type the class holds.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/generator/detail/pattern.h"

#include <pcre2.h>

#include <cstdlib>
#include <memory>

namespace generator::detail {
namespace {

struct MatchDataDeleter {
    void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

}  // namespace

Pattern::Pattern(const char* expression) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    // The expressions are fixed in the program; one that does not compile is a build fault.
    if (!code_) std::abort();
}

Pattern::~Pattern() {
    pcre2_code_free(code_);
}

bool Pattern::search(std::string_view text) const {
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
        pcre2_match_data_create_from_pattern(code_, nullptr));
    // A negative result covers both no match and an error such as malformed UTF-8, so both read as
    // false.
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                               md.get(), nullptr);
    return rc >= 0;
}

void Pattern::for_each_match(
    std::string_view text, const std::function<void(size_t, size_t, std::string_view)>& fn) const {
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
        pcre2_match_data_create_from_pattern(code_, nullptr));
    size_t offset = 0;
    while (offset <= text.size()) {
        // The call at offset 0 validates the whole text; later calls skip that check, which would
        // otherwise rescan the text for each match.
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   offset, offset == 0 ? 0 : PCRE2_NO_UTF_CHECK, md.get(), nullptr);
        if (rc < 0) return;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        std::string_view group;
        // A later group can match while the first did not: `(a)|(b)` on "b" returns 3 with group 1
        // unset.
        if (rc > 1 && ov[2] != PCRE2_UNSET) group = text.substr(ov[2], ov[3] - ov[2]);
        fn(ov[0], ov[1], group);
        // Our patterns never match empty text; stop rather than step into a character.
        if (ov[1] == ov[0]) return;
        offset = ov[1];
    }
}

}  // namespace generator::detail
