#include "core/pan/record_on_pan.h"

#include <cmath>

namespace pan {

// PanLoad's side of one recording; a friend, so the pan's steps inside the transaction stay
// out of its public face.
class PanRecording {
  public:
    static common::Result<std::optional<Refusal>> decide(
        PanLoad& pan, sqlite::Connection& conn, Asked asked, LoadTicket ticket,
        const operational::RecordPackPayload& payload) {
        return pan.decide_on(
            conn, asked, ticket,
            {payload.nomenclature_id, payload.weight_brutto, payload.weight_netto});
    }
    static common::Result<std::optional<PanLoad::Taken>> take(PanLoad& pan,
                                                              sqlite::Connection& conn,
                                                              LoadTicket ticket,
                                                              const PanPack& pack, bool& gone) {
        return pan.take_on(conn, ticket, pack, gone);
    }
    static void end(PanLoad& pan, const PanLoad::Taken& taken, bool committed) {
        pan.end_take(taken, committed);
    }
    static common::Result<PanRecordOutcome> record(
        PanLoad& pan, const operational::SharedDatabase& db,
        const operational::RecordPackPayload& payload,
        const std::optional<operational::PackOperator>& op, Asked asked, LoadTicket ticket,
        const operational::RecordPackCheck& before_write,
        const operational::RecordPackStep& before_commit);
};

common::Result<PanRecordOutcome> PanRecording::record(
    PanLoad& pan, const operational::SharedDatabase& db,
    const operational::RecordPackPayload& payload,
    const std::optional<operational::PackOperator>& op, Asked asked, LoadTicket ticket,
    const operational::RecordPackCheck& before_write,
    const operational::RecordPackStep& before_commit) {
    // Tare alone (an empty tray, a box) is no pack: the product laid into it is the load's.
    if (!(payload.weight_netto > 0)) return common::fail(kNoNetWeight);
    std::optional<Refusal> refused;
    std::optional<PanLoad::Taken> taken;
    auto recorded = operational::record_pack(
        db, payload, op,
        [&](sqlite::Connection& conn) -> common::Status {
            // Decided under the connection's mutex, in the transaction that records: a second
            // request for the same load waits here until the first has given the pan its pack.
            auto refusal = decide(pan, conn, asked, ticket, payload);
            if (!refusal) return std::unexpected(refusal.error());
            if (*refusal) {
                refused = std::move(*refusal);
                return common::fail("refused by the pan");
            }
            return before_write ? before_write(conn) : common::ok();
        },
        [&](sqlite::Connection& conn,
            const operational::RecordPackResult& result) -> common::Status {
            if (before_commit) {
                if (auto s = before_commit(conn, result); !s) return s;
            }
            const double gross = payload.weight_brutto;
            bool gone = false;
            auto took =
                take(pan, conn, ticket,
                     {result.pack_id, payload.number,
                      std::isfinite(gross) && gross > 0 ? std::optional(gross) : std::nullopt},
                     gone);
            if (gone) {
                // Its load left the pan while it was recorded: nothing is recorded for another.
                refused = Refusal{RefusalKind::load_gone, {}};
                return common::fail("refused by the pan");
            }
            if (!took) return std::unexpected(took.error());
            taken = std::move(*took);
            return common::ok();
        });
    if (taken) end(pan, *taken, recorded.has_value());
    if (refused) return PanRecordOutcome{std::move(*refused)};
    if (!recorded) return std::unexpected(recorded.error());
    return PanRecordOutcome{std::move(*recorded)};
}

common::Result<PanRecordOutcome> record_pack_on_pan(
    PanLoad& pan, const operational::SharedDatabase& db,
    const operational::RecordPackPayload& payload,
    const std::optional<operational::PackOperator>& op, Asked asked, LoadTicket ticket,
    const operational::RecordPackCheck& before_write,
    const operational::RecordPackStep& before_commit) {
    return PanRecording::record(pan, db, payload, op, asked, ticket, before_write, before_commit);
}

}  // namespace pan
