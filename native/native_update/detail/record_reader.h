#pragma once
// The reading rules of every JSON record of the update path (manifest, artefact, package
// metadata, apply plan, rollback record and entry). The project's strict reader checks the
// document first (syntax, byte-order mark, repeated keys, number kinds); this layer then
// finds where each value stands so that every refusal of a record names its line and column:
// "missing field `<key>`", "invalid type: <found>, expected <what>", "invalid value: <found>,
// expected u32", "invalid length <n>, expected struct <record> with <k> elements",
// "duplicate field `<key>`", "trailing characters".

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace native_update::detail {

struct Member;

struct Node {
    enum class Kind { object, array, leaf };
    Kind kind = Kind::leaf;
    std::size_t begin = 0;        // byte offset of the value's first character
    std::size_t end = 0;          // byte offset just after the value
    std::vector<Member> members;  // objects, in document order
    std::vector<Node> items;      // arrays
    json::Json leaf;              // strings, numbers, booleans, null
};

// A named struct rather than std::pair: a pair of a still incomplete Node is refused by
// clang's stricter completeness checks, a vector of a declared struct is not.
struct Member {
    std::string key;
    Node value;
};

struct FieldSpec {
    std::string_view name;
    bool required = true;
};

struct RecordSpec {
    std::string_view name;  // "NativeUpdateManifest": messages say "struct <name>"
    std::span<const FieldSpec> fields;
};

class RecordReader {
  public:
    explicit RecordReader(std::string_view text) : text_(text) {}

    // The whole document as one value; nothing but white space may follow it.
    common::Result<Node> document() const;

    // Hands each present field of a record to `decode` (index in declaration order), in the
    // order the document holds them, then refuses the first missing required field. Both the
    // object form and the array form (values in declaration order) are read; absent optional
    // fields keep whatever default the caller set.
    using FieldDecoder = std::function<common::Status(std::size_t index, const Node& value)>;
    common::Status read_record(const Node& node, const RecordSpec& spec,
                               const FieldDecoder& decode) const;

    common::Result<std::uint32_t> u32(const Node& node) const;
    common::Result<std::uint64_t> u64(const Node& node) const;
    common::Result<std::string> string(const Node& node,
                                       std::string_view expected = "a string") const;
    common::Result<bool> boolean(const Node& node) const;
    common::Status expect(const Node& node, Node::Kind kind, std::string_view expected) const;

    // " at line L column C" of the byte at `offset` (1-based); refusals about a whole value
    // point at its last byte, as the value is known only once it has been read to its end.
    std::unexpected<common::Error> error_at(std::size_t offset, std::string_view what) const;

  private:
    std::string_view text_;
    common::Result<std::uint64_t> unsigned_value(const Node& node, std::uint64_t max,
                                                 std::string_view expected) const;
    std::unexpected<common::Error> invalid_type(const Node& node, std::string_view expected) const;
};

}  // namespace native_update::detail
