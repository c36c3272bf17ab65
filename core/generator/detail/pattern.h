#pragma once
// A PCRE2 pattern (UTF and Unicode classes) compiled once and then only read, so one
// instance can be shared by every thread; each match call brings its own match data.

#include <cstddef>
#include <functional>
#include <string_view>

struct pcre2_real_code_8;

namespace generator::detail {

class Pattern {
  public:
    explicit Pattern(const char* expression);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // True when the pattern matches anywhere in `text`. Text that is not valid UTF-8 never
    // matches.
    bool search(std::string_view text) const;

    // Calls fn(start, end, first_group) for every match, left to right, without overlap.
    void for_each_match(std::string_view text,
                        const std::function<void(size_t, size_t, std::string_view)>& fn) const;

  private:
    pcre2_real_code_8* code_ = nullptr;
};

}  // namespace generator::detail
