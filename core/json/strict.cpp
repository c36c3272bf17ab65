#include "core/json/strict.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace json {
namespace {

template <class J>
class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    common::Result<J> run() {
        if (s_.starts_with("\xEF\xBB\xBF")) return error_at(0, "byte-order mark is not allowed");
        skip_ws();
        J value;
        if (!parse_value(value, 0)) return std::unexpected(err_);
        skip_ws();
        if (pos_ != s_.size()) return error_at(pos_, "unexpected content after the JSON value");
        return value;
    }

  private:
    std::string_view s_;
    size_t pos_ = 0;
    common::Error err_;

    std::unexpected<common::Error> error_at(size_t at, std::string_view what) {
        size_t line = 1, col = 1;
        for (size_t i = 0; i < at && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        return std::unexpected(common::Error{std::string(what) + " at line " +
                                             std::to_string(line) + " column " +
                                             std::to_string(col)});
    }
    bool fail(size_t at, std::string_view what) {
        err_ = error_at(at, what).error();
        return false;
    }

    void skip_ws() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    bool parse_value(J& out, int depth) {
        if (pos_ >= s_.size()) return fail(pos_, "unexpected end of input");
        char c = s_[pos_];
        switch (c) {
            case '{':
                return parse_object(out, depth + 1);
            case '[':
                return parse_array(out, depth + 1);
            case '"': {
                std::string str;
                if (!parse_string(str)) return false;
                out = std::move(str);
                return true;
            }
            case 't':
                return parse_literal("true", out, J(true));
            case 'f':
                return parse_literal("false", out, J(false));
            case 'n':
                return parse_literal("null", out, J(nullptr));
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
                return fail(pos_, std::string("unexpected character '") + printable(c) + "'");
        }
    }

    static std::string printable(char c) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) return std::string(1, c);
        static const char* hex = "0123456789ABCDEF";
        return std::string("\\x") + hex[u >> 4] + hex[u & 15];
    }

    bool parse_literal(std::string_view word, J& out, J value) {
        if (s_.substr(pos_, word.size()) != word) return fail(pos_, "invalid literal");
        pos_ += word.size();
        out = std::move(value);
        return true;
    }

    bool parse_object(J& out, int depth) {
        if (depth > kMaxDepth) return fail(pos_, "nesting too deep");
        ++pos_;  // '{'
        out = J::object();
        // A sorted object finds a repeated key where the key goes in: one look-up per key,
        // and none when the keys come in order. An object kept in its given order needs a
        // set beside it to find one.
        constexpr bool sorted = std::is_same_v<J, Json>;
        auto& members = *out.template get_ptr<typename J::object_t*>();
        std::unordered_set<std::string> seen;
        skip_ws();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            skip_ws();
            if (pos_ >= s_.size()) return fail(pos_, "unexpected end of input");
            if (s_[pos_] != '"') return fail(pos_, "expected a string key");
            size_t key_pos = pos_;
            std::string key;
            if (!parse_string(key)) return false;
            typename J::object_t::iterator place{};
            if constexpr (sorted) {
                place = members.lower_bound(key);
                if (place != members.end() && place->first == key)
                    return fail(key_pos, "duplicate key \"" + key + "\"");
            } else if (!seen.insert(key).second) {
                return fail(key_pos, "duplicate key \"" + key + "\"");
            }
            skip_ws();
            if (pos_ >= s_.size() || s_[pos_] != ':') return fail(pos_, "expected ':'");
            ++pos_;
            skip_ws();
            J member;
            if (!parse_value(member, depth)) return false;
            if constexpr (sorted) {
                members.emplace_hint(place, std::move(key), std::move(member));
            } else {
                members.emplace(std::move(key), std::move(member));
            }
            skip_ws();
            if (pos_ >= s_.size()) return fail(pos_, "unexpected end of input");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail(pos_, "expected ',' or '}'");
        }
    }

    bool parse_array(J& out, int depth) {
        if (depth > kMaxDepth) return fail(pos_, "nesting too deep");
        ++pos_;  // '['
        out = J::array();
        skip_ws();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            skip_ws();
            J element;
            if (!parse_value(element, depth)) return false;
            out.push_back(std::move(element));
            skip_ws();
            if (pos_ >= s_.size()) return fail(pos_, "unexpected end of input");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail(pos_, "expected ',' or ']'");
        }
    }

    bool parse_number(J& out) {
        size_t start = pos_;
        auto digit = [&](size_t i) { return i < s_.size() && s_[i] >= '0' && s_[i] <= '9'; };
        bool is_float = false;
        if (s_[pos_] == '-') ++pos_;
        if (!digit(pos_)) return fail(pos_, "invalid number");
        if (s_[pos_] == '0') {
            ++pos_;
            if (digit(pos_)) return fail(pos_, "leading zero in number");
        } else {
            while (digit(pos_)) ++pos_;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            is_float = true;
            ++pos_;
            if (!digit(pos_)) return fail(pos_, "invalid number");
            while (digit(pos_)) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            is_float = true;
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digit(pos_)) return fail(pos_, "invalid number");
            while (digit(pos_)) ++pos_;
        }
        const char* first = s_.data() + start;
        const char* last = s_.data() + pos_;
        if (!is_float) {
            if (*first == '-') {
                std::int64_t v = 0;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) {
                    out = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) {
                    if (v <= static_cast<std::uint64_t>(INT64_MAX)) {
                        out = static_cast<std::int64_t>(v);
                    } else {
                        out = v;
                    }
                    return true;
                }
            }
            // Integers beyond 64 bits are kept as the nearest float, like the library does.
        }
        double d = 0;
        auto r = std::from_chars(first, last, d);
        if (r.ec == std::errc::result_out_of_range) return fail(start, "number out of range");
        if (r.ec != std::errc() || r.ptr != last) return fail(start, "invalid number");
        out = d;
        return true;
    }

    bool read_hex4(unsigned& cp) {
        if (pos_ + 4 > s_.size()) return fail(pos_, "unexpected end of input in \\u escape");
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_ + i];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= c - '0';
            else if (c >= 'a' && c <= 'f')
                cp |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                cp |= c - 'A' + 10;
            else
                return fail(pos_ + i, "invalid \\u escape");
        }
        pos_ += 4;
        return true;
    }

    static void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Length of the valid UTF-8 sequence starting at i, or 0 when it is not valid.
    size_t utf8_length(size_t i) const {
        auto b = [&](size_t k) { return static_cast<unsigned char>(s_[k]); };
        unsigned char c = b(i);
        size_t n;
        unsigned cp;
        if (c < 0x80) return 1;
        if (c >= 0xC2 && c <= 0xDF)
            n = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 4, cp = c & 0x07;
        else
            return 0;
        if (i + n > s_.size()) return 0;
        for (size_t k = 1; k < n; ++k) {
            if ((b(i + k) & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (b(i + k) & 0x3F);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
        if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
        return n;
    }

    bool parse_string(std::string& out) {
        ++pos_;  // opening quote
        while (true) {
            if (pos_ >= s_.size()) return fail(pos_, "unterminated string");
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return fail(pos_, "control character in string");
            if (c == '\\') {
                if (pos_ + 1 >= s_.size()) return fail(pos_, "unterminated string");
                char e = s_[pos_ + 1];
                pos_ += 2;
                switch (e) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u': {
                        size_t at = pos_ - 2;
                        unsigned cp = 0;
                        if (!read_hex4(cp)) return false;
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            unsigned lo = 0;
                            if (s_.substr(pos_, 2) != "\\u")
                                return fail(at, "lone surrogate in \\u escape");
                            pos_ += 2;
                            if (!read_hex4(lo)) return false;
                            if (lo < 0xDC00 || lo > 0xDFFF)
                                return fail(at, "lone surrogate in \\u escape");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            return fail(at, "lone surrogate in \\u escape");
                        }
                        append_utf8(out, cp);
                        break;
                    }
                    default:
                        return fail(pos_ - 2, "invalid escape in string");
                }
                continue;
            }
            size_t n = utf8_length(pos_);
            if (n == 0) return fail(pos_, "invalid UTF-8 in string");
            out.append(s_.substr(pos_, n));
            pos_ += n;
        }
    }
};

}  // namespace

common::Result<Json> parse(std::string_view text) {
    return Parser<Json>(text).run();
}
common::Result<OrderedJson> parse_ordered(std::string_view text) {
    return Parser<OrderedJson>(text).run();
}

}  // namespace json
