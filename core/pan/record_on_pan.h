#pragma once
// The one place that decides whether a pack of the load on the pan may be recorded, for every
// screen of both front ends, and records it in the same step: the decision is taken inside the
// pack's own record transaction (operational::record_pack), which the shared connection's
// mutex serialises, and the pan is given the pack before that transaction commits. So any
// number of pages, reloads, screens or requests in flight at once make one automatic pack per
// load, and the pan's row in table pan_load commits with the pack or not at all.

#include "core/common/result.h"
#include "core/operational/packs.h"
#include "core/pan/pan_load.h"

#include <optional>
#include <variant>

namespace pan {

// A pack whose net weight is zero or less (tare alone on the pan) is refused in these words, on
// both stations; the native station shows them in its window's language.
inline constexpr const char* kNoNetWeight =
    "вес нетто не больше нуля: на весах только тара, положите в неё товар";

using PanRecordOutcome = std::variant<operational::RecordPackResult, Refusal>;

// Records `payload` as the pack of the load named by `ticket`, asked `asked`, or answers the
// pan's refusal (nothing recorded). `before_write` and `before_commit` are the caller's own
// check and step inside the same transaction (operational::record_pack). A pack recorded while
// the pan reads empty is no load's pack and is recorded without touching the pan; one for a
// ticket whose load has left, before or while it is recorded, is refused (load_gone), and one
// automatic or pressed for what is no item of the payload's product is refused (no_item). A
// request key that answers an earlier record answers it again, whatever the pan says now. Errors:
// kNoNetWeight for a net weight of zero or less (nothing recorded, however asked), record_pack's,
// the pan row's "keep pack of the load on the pan: ..", and the hooks' own.
common::Result<PanRecordOutcome> record_pack_on_pan(
    PanLoad& pan, const operational::SharedDatabase& db,
    const operational::RecordPackPayload& payload,
    const std::optional<operational::PackOperator>& op, Asked asked, LoadTicket ticket,
    const operational::RecordPackCheck& before_write = {},
    const operational::RecordPackStep& before_commit = {});

}  // namespace pan
