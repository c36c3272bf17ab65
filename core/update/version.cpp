/*
 * Parses version texts strictly from left to right and ranks the results. The number, dot and
 * identifier steps take the remaining text by reference and cut off what they consumed, so each
 * starts where the last one stopped; a Pos value names the part for the error text. The first
 * error ends the parse, and text left over after the last part is an error too. Ranking goes
 * through the three numbers, then the pre-release, then the build identifiers, and the first
 * difference decides.
 */
#include "core/update/version.h"

#include <algorithm>
#include <limits>

namespace update {
namespace {

enum class Pos { major, minor, patch, pre, build };

std::string pos_name(Pos pos) {
    switch (pos) {
        case Pos::major:
            return "major version number";
        case Pos::minor:
            return "minor version number";
        case Pos::patch:
            return "patch version number";
        case Pos::pre:
            return "pre-release identifier";
        case Pos::build:
            return "build metadata";
    }
    return {};
}

// The character at the front of `text` in single quotes; a NUL is shown as a backslash and 0.
std::string quoted_char(std::string_view text) {
    // Callers rule out an empty `text` first, since front() needs a character.
    if (text.front() == '\0') return "'\\0'";
    // Up to three continuation bytes (10xxxxxx) join the first byte, so a multi-byte UTF-8
    // character is quoted whole.
    std::size_t n = 1;
    while (n < text.size() && n < 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return "'" + std::string(text.substr(0, n)) + "'";
}

std::unexpected<common::Error> unexpected_end(Pos pos) {
    return common::fail("unexpected end of input while parsing " + pos_name(pos));
}

// Reads digits off the front of `text`; on an error the view is left as it was.
common::Result<std::uint64_t> number(std::string_view& text, Pos pos) {
    std::size_t len = 0;
    std::uint64_t value = 0;
    while (len < text.size() && text[len] >= '0' && text[len] <= '9') {
        // A value still 0 after a digit means the number began with 0: "0" passes, "01" fails at
        // the 1.
        if (value == 0 && len > 0) return common::fail("invalid leading zero in " + pos_name(pos));
        auto digit = static_cast<std::uint64_t>(text[len] - '0');
        // Tested before multiplying, so nothing wraps: 1844674407370955161 can still take a 5,
        // which gives the maximum, but not a 6.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return common::fail("value of " + pos_name(pos) + " exceeds u64::MAX");
        }
        value = value * 10 + digit;
        ++len;
    }
    if (len == 0) {
        if (text.empty()) return unexpected_end(pos);
        return common::fail("unexpected character " + quoted_char(text) + " while parsing " +
                            pos_name(pos));
    }
    text.remove_prefix(len);
    return value;
}

// `pos` is the number before the dot, so "1x" reports 'x' after the major version number.
common::Status dot(std::string_view& text, Pos pos) {
    if (text.starts_with('.')) {
        text.remove_prefix(1);
        return common::ok();
    }
    if (text.empty()) return unexpected_end(pos);
    return common::fail("unexpected character " + quoted_char(text) + " after " + pos_name(pos));
}

bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Dot-separated identifiers after "-" or "+"; stops at the first character outside them.
common::Result<std::vector<std::string>> identifiers(std::string_view& text, Pos pos) {
    std::vector<std::string> out;
    while (true) {
        std::size_t len = 0;
        while (len < text.size() && is_identifier_char(text[len])) ++len;
        std::string_view segment = text.substr(0, len);
        // Catches "1.0.0-", "1.0.0-a..b" and a trailing dot alike, since a dot must be followed by
        // another identifier.
        if (segment.empty()) return common::fail("empty identifier segment in " + pos_name(pos));
        // A pre-release of "01" is refused, while "0" and "0a" pass; build metadata may carry
        // "001".
        if (pos == Pos::pre && segment.size() > 1 && segment.front() == '0' &&
            all_digits(segment)) {
            return common::fail("invalid leading zero in " + pos_name(pos));
        }
        out.emplace_back(segment);
        text.remove_prefix(len);
        if (!text.starts_with('.')) return out;
        text.remove_prefix(1);
    }
}

// The first unequal pair decides; if one list begins with the whole of the other, the longer ranks
// higher, so alpha is below alpha.1.
int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool an = all_digits(a[i]), bn = all_digits(b[i]);
        int c;
        // Numbers are compared as text, so none can overflow: 9 is below 10 by length, 10 below 11
        // by characters.
        if (an && bn) {
            // No leading zeros in numeric pre-release identifiers, so length orders first.
            c = a[i].size() != b[i].size() ? (a[i].size() < b[i].size() ? -1 : 1)
                                           : a[i].compare(b[i]);
        } else if (an != bn) {
            // An all-digit identifier ranks below any other, so 1 is below alpha.
            c = an ? -1 : 1;
        } else {
            c = a[i].compare(b[i]);
        }
        // string::compare promises only a sign, so the result is reduced to -1 or 1.
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

common::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    if (text.empty()) return common::fail("empty string, expected a semver version");
    SemanticVersion v;
    std::string_view rest = text;
    auto major = number(rest, Pos::major);
    if (!major) return std::unexpected(major.error());
    if (auto d = dot(rest, Pos::major); !d) return std::unexpected(d.error());
    auto minor = number(rest, Pos::minor);
    if (!minor) return std::unexpected(minor.error());
    if (auto d = dot(rest, Pos::minor); !d) return std::unexpected(d.error());
    auto patch = number(rest, Pos::patch);
    if (!patch) return std::unexpected(patch.error());
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    Pos last = Pos::patch;
    // The hyphen is looked for before the plus and only right after the patch number, so in
    // "1.0.0+a-b" it stays part of the build identifier.
    if (rest.starts_with('-')) {
        rest.remove_prefix(1);
        auto pre = identifiers(rest, Pos::pre);
        if (!pre) return std::unexpected(pre.error());
        v.pre_release = std::move(*pre);
        last = Pos::pre;
    }
    if (rest.starts_with('+')) {
        rest.remove_prefix(1);
        auto build = identifiers(rest, Pos::build);
        if (!build) return std::unexpected(build.error());
        v.build = std::move(*build);
        last = Pos::build;
    }
    if (!rest.empty()) {
        return common::fail("unexpected character " + quoted_char(rest) + " after " +
                            pos_name(last));
    }
    return v;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A pre-release comes before its release, so 1.0.0-rc is below 1.0.0; the build test further
    // down works the other way round.
    if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
    if (int c = compare_identifiers(a.pre_release, b.pre_release); c != 0) return c;
    if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
    return compare_identifiers(a.build, b.build);
}

common::Result<bool> compare_with_current_version(std::string_view candidate) {
    auto parsed = parse_semantic_version(candidate);
    if (!parsed) return std::unexpected(parsed.error());
    auto running = parse_semantic_version(program_version());
    // Strictly above, so the running version itself gives false.
    return compare_versions(*parsed, *running) > 0;
}

}  // namespace update
