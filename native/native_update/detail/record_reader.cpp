#include "native/native_update/detail/record_reader.h"

#include <limits>

namespace native_update::detail {
namespace {

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Builds the positioned tree of a document that the strict reader has already accepted, so
// no syntax check is needed here: only where each value begins and ends.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : s_(text) {}

    common::Result<Node> value() {
        skip_ws();
        Node node;
        node.begin = pos_;
        char c = s_[pos_];
        if (c == '{') {
            node.kind = Node::Kind::object;
            ++pos_;
            skip_ws();
            while (s_[pos_] != '}') {
                std::size_t key_begin = pos_;
                skip_string();
                auto key = json::parse(s_.substr(key_begin, pos_ - key_begin));
                if (!key) return std::unexpected(key.error());
                skip_ws();
                ++pos_;  // ':'
                auto member = value();
                if (!member) return member;
                node.members.push_back(Member{key->get<std::string>(), std::move(*member)});
                skip_ws();
                if (s_[pos_] == ',') {
                    ++pos_;
                    skip_ws();
                }
            }
            ++pos_;
        } else if (c == '[') {
            node.kind = Node::Kind::array;
            ++pos_;
            skip_ws();
            while (s_[pos_] != ']') {
                auto item = value();
                if (!item) return item;
                node.items.push_back(std::move(*item));
                skip_ws();
                if (s_[pos_] == ',') ++pos_;
                skip_ws();
            }
            ++pos_;
        } else {
            if (c == '"') {
                skip_string();
            } else {
                while (pos_ < s_.size() && !is_json_space(s_[pos_]) && s_[pos_] != ',' &&
                       s_[pos_] != ']' && s_[pos_] != '}') {
                    ++pos_;
                }
            }
            auto leaf = json::parse(s_.substr(node.begin, pos_ - node.begin));
            if (!leaf) return std::unexpected(leaf.error());
            node.leaf = std::move(*leaf);
        }
        node.end = pos_;
        return node;
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;

    void skip_ws() {
        while (pos_ < s_.size() && is_json_space(s_[pos_])) ++pos_;
    }
    void skip_string() {
        ++pos_;  // opening quote
        while (s_[pos_] != '"') pos_ += (s_[pos_] == '\\') ? 2 : 1;
        ++pos_;
    }
};

// The strict reader's own words for the two refusals whose texts the update records pin.
common::Error update_record_text(common::Error e) {
    static constexpr std::string_view kDuplicate = "duplicate key \"";
    static constexpr std::string_view kTrailing = "unexpected content after the JSON value";
    static constexpr std::string_view kAt = " at line ";
    if (e.text.starts_with(kDuplicate)) {
        auto at = e.text.rfind(kAt);
        if (at != std::string::npos && at > kDuplicate.size() && e.text[at - 1] == '"') {
            std::string key = e.text.substr(kDuplicate.size(), at - 1 - kDuplicate.size());
            return common::Error{"duplicate field `" + key + "`" + e.text.substr(at)};
        }
    }
    if (e.text.starts_with(kTrailing)) {
        return common::Error{"trailing characters" + e.text.substr(kTrailing.size())};
    }
    return e;
}

std::string describe(const Node& node) {
    switch (node.kind) {
        case Node::Kind::object:
            return "map";
        case Node::Kind::array:
            return "sequence";
        case Node::Kind::leaf:
            break;
    }
    const json::Json& v = node.leaf;
    if (v.is_string()) return "string " + v.dump();
    if (v.is_boolean()) return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    if (v.is_null()) return "null";
    if (v.is_number_float()) return "floating point `" + v.dump() + "`";
    return "integer `" + v.dump() + "`";
}

}  // namespace

std::unexpected<common::Error> RecordReader::error_at(std::size_t offset,
                                                      std::string_view what) const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return common::fail(std::string(what) + " at line " + std::to_string(line) + " column " +
                        std::to_string(column));
}

common::Result<Node> RecordReader::document() const {
    if (auto checked = json::parse(text_); !checked) {
        return std::unexpected(update_record_text(checked.error()));
    }
    return Scanner(text_).value();
}

std::unexpected<common::Error> RecordReader::invalid_type(const Node& node,
                                                          std::string_view expected) const {
    return error_at(node.end - 1,
                    "invalid type: " + describe(node) + ", expected " + std::string(expected));
}

common::Status RecordReader::read_record(const Node& node, const RecordSpec& spec,
                                         const FieldDecoder& decode) const {
    const std::string record = "struct " + std::string(spec.name);
    if (node.kind == Node::Kind::object) {
        // Repeated keys never get here: the strict reader refused them already.
        std::vector<bool> seen(spec.fields.size(), false);
        for (const auto& [key, value] : node.members) {
            for (std::size_t i = 0; i < spec.fields.size(); ++i) {
                if (spec.fields[i].name != key) continue;
                seen[i] = true;
                if (auto decoded = decode(i, value); !decoded) return decoded;
            }
        }
        for (std::size_t i = 0; i < spec.fields.size(); ++i) {
            if (!seen[i] && spec.fields[i].required) {
                return error_at(node.end - 1,
                                "missing field `" + std::string(spec.fields[i].name) + "`");
            }
        }
        return common::ok();
    }
    if (node.kind == Node::Kind::array) {
        for (std::size_t i = 0; i < spec.fields.size(); ++i) {
            if (i < node.items.size()) {
                if (auto decoded = decode(i, node.items[i]); !decoded) return decoded;
            } else if (spec.fields[i].required) {
                return error_at(node.end - 1, "invalid length " + std::to_string(i) +
                                                  ", expected " + record + " with " +
                                                  std::to_string(spec.fields.size()) + " elements");
            }
        }
        if (node.items.size() > spec.fields.size()) {
            return error_at(node.items[spec.fields.size()].begin, "trailing characters");
        }
        return common::ok();
    }
    return invalid_type(node, record);
}

common::Result<std::uint64_t> RecordReader::unsigned_value(const Node& node, std::uint64_t max,
                                                           std::string_view expected) const {
    const json::Json& v = node.leaf;
    if (node.kind != Node::Kind::leaf || !(v.is_number_integer() || v.is_number_unsigned())) {
        return invalid_type(node, expected);
    }
    bool negative = v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() < 0;
    if (negative || v.get<std::uint64_t>() > max) {
        return error_at(node.end - 1, "invalid value: integer `" + v.dump() + "`, expected " +
                                          std::string(expected));
    }
    return v.get<std::uint64_t>();
}

common::Result<std::uint32_t> RecordReader::u32(const Node& node) const {
    auto v = unsigned_value(node, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!v) return std::unexpected(v.error());
    return static_cast<std::uint32_t>(*v);
}

common::Result<std::uint64_t> RecordReader::u64(const Node& node) const {
    return unsigned_value(node, std::numeric_limits<std::uint64_t>::max(), "u64");
}

common::Result<std::string> RecordReader::string(const Node& node,
                                                 std::string_view expected) const {
    if (node.kind != Node::Kind::leaf || !node.leaf.is_string()) {
        return invalid_type(node, expected);
    }
    return node.leaf.get<std::string>();
}

common::Result<bool> RecordReader::boolean(const Node& node) const {
    if (node.kind != Node::Kind::leaf || !node.leaf.is_boolean()) {
        return invalid_type(node, "a boolean");
    }
    return node.leaf.get<bool>();
}

common::Status RecordReader::expect(const Node& node, Node::Kind kind,
                                    std::string_view expected) const {
    if (node.kind != kind) return invalid_type(node, expected);
    return common::ok();
}

}  // namespace native_update::detail
