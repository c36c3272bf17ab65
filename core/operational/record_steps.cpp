#include "core/operational/record_steps.h"

#include "core/operational/due_labels.h"

namespace operational {

common::Status RecordSteps::owe_pack(sqlite::Connection& conn, const RecordPackResult& recorded) {
    return owe_pack_label(conn, recorded.pack_id, request_key, run);
}

common::Status RecordSteps::close_when_full(sqlite::Connection& conn,
                                            const RecordPackResult& recorded) {
    // The record read its box's limit and packs under the same write lock: a box it leaves short
    // of full needs no read of its own. A full one is read and counted again as it closes.
    if (recorded.box_limit && !box_is_full(*recorded.box_limit, recorded.box_packs))
        return common::ok();
    auto full = close_box_when_full(conn, recorded.box_id);
    if (!full) return std::unexpected(full.error());
    closed = std::move(*full);
    if (!closed) return common::ok();
    auto owed = owe_box_label(conn, closed->id, request_key, run);
    if (!owed) return std::unexpected(owed.error());
    return common::ok();
}

RecordPackStep RecordSteps::before_commit() {
    return [this](sqlite::Connection& conn, const RecordPackResult& recorded) -> common::Status {
        if (auto s = owe_pack(conn, recorded); !s) return s;
        return close_when_full(conn, recorded);
    };
}

}  // namespace operational
