#pragma once
// A compiled PCRE2 pattern (UTF and Unicode classes) for the frame parsers. Internal to the
// scale module.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

struct pcre2_real_code_8;

namespace scale::detail {

// Groups of the first match; an unset group is nullopt. Group 0 is the whole match.
struct Match {
    static constexpr std::size_t kMaxGroups = 8;
    std::array<std::optional<std::string_view>, kMaxGroups> groups;
    std::size_t end = 0;  // byte offset just past the match
    std::string_view group(std::size_t i) const { return groups[i].value_or(std::string_view{}); }
    bool has(std::size_t i) const { return groups[i].has_value(); }
};

class Regex {
  public:
    explicit Regex(std::string_view pattern);  // aborts on a bad built-in pattern
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // `text` must be valid UTF-8.
    std::optional<Match> search(std::string_view text) const;

  private:
    pcre2_real_code_8* code_ = nullptr;
};

}  // namespace scale::detail
