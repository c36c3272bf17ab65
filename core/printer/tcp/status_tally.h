#pragma once
// What a printer sent on one connection in answer to status queries, counted over the
// connection's whole life: the queries sent, the whole answers received (a ZPL answer ends with
// its third ETX, a TSPL one is one byte), the last whole answer and what came after it.
//
// Bytes on the stream carry no sign of the query they answer, so a label is proved read by
// count: a printer answers each query once, in order, and may send one answer unasked on a
// connection (its status as the connection opens, which can land after the station's queries
// when its program takes the connection late). Until it has read the label it can therefore have
// sent at most one answer more than the queries before the label; two queries behind the label
// and as many answers as queries in all prove it answered one of them.
//
// A TSPL printer that sends every status byte twice breaks that count: the copy of an earlier
// answer would pass for the answer behind a later label. Its answer is both bytes, so once a
// connection's TSPL bytes number more than one answer beside one per query, and no more than
// two, they are counted in pairs from the connection's start, and the same proof holds again.
// Until that is known of a printer (its question, an earlier connection, or the copies listened
// for in vain), one status it sent unasked and its copy number the two queries behind the first
// label of a connection: that label is proved only by more bytes than those could make
// (outnumbers_copies), which one more query behind it brings only from a printer that read it.

#include "core/printer/model/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace printer::tcp {

// Queries sent behind each label: one more than the answers a printer may send unasked.
inline constexpr std::size_t kStatusQueriesBehindLabel = 2;

struct StatusTally {
    std::size_t queries = 0;
    std::size_t answers = 0;
    Bytes previous;                // the whole answer before `last`
    Bytes last;                    // the last whole answer, white space before it included
    Bytes partial;                 // received after it, not (yet) a whole answer
    std::size_t partial_ends = 0;  // ETX bytes in `partial`
    // The bytes of one whole TSPL answer: 2 for a printer that sends every status byte twice.
    std::size_t copies = 1;

    void take(std::string_view protocol, std::span<const std::uint8_t> bytes);
    // More answers than one unasked beside one per query: none of them proves anything.
    bool too_many() const { return answers > queries + 1; }
    // Answers to the queries sent, one of which can only have come after the last label.
    bool proves_last_label() const { return answers >= queries; }
    // Bytes counted one by one that are more than the answers to the queries before the last
    // `behind` ones and one sent unasked could make, were each of those a byte and its copy.
    bool outnumbers_copies(std::size_t behind) const {
        return answers > 2 * (queries - std::min(behind, queries) + 1);
    }
    // `partial` holds more than white space.
    bool stray() const;
    // The last whole answers, for reading: a TSPL answer is one byte, so the two last come
    // together (two answers a moment apart agree, bytes of a text reply need not); the byte and
    // its copy of a printer that sends each twice; a ZPL one is the last whole answer.
    Bytes latest(std::string_view protocol) const;
    // latest(), with stray bytes after it: they make it no well-formed answer.
    Bytes answer(std::string_view protocol) const;

  private:
    // The TSPL byte before `previous`, while each byte is an answer of its own.
    Bytes earlier_;
    void count_in_pairs();
};

}  // namespace printer::tcp
