#pragma once
// The last label the station tried, as the durable print store has it. Every label of the
// station's own roads is a job under its own key: "native-pack:<pack id>" (committed with the
// pack), "native-box:<box id>" (committed with the box's close) and "native-pallet:<number>"
// or "native-pallet:#<pallet id>" (registered before it is sent). The web front end, working on
// the same data folder, labels its packs under "record-pack:<pack id>": those are the station's
// labels too, so the screen's last pack is the one repeated whichever front end made it. The
// newest of them, by the order of registration, is the label to repeat; repeats
// ("native-repeat:<uuid>", "record-repeat:<pack id>:<n>") are not labels of their own.
//
// Runs on the thread that builds the print state; holds the store's lock for one read.

#include "core/common/result.h"
#include "core/printer/durable/job_state.h"
#include "native/native_print/print_state.h"

#include <optional>
#include <string_view>

namespace printer::durable {
class DurableStore;
}

namespace native_print {

struct LastLabelInStore {
    bool any = false;  // the store holds a label of the station
    // The newest, for a repeat by its job id; none when it is the label of a pack deleted
    // since (that label is never repeated, and no older one takes its place).
    std::optional<StoredPrint> label;
};

// Kept under this name for the station's queue, which reads the same stored words.
using printer::durable::hold_in_stored_error;

// Errors: the database's ("read last label: <cause>").
common::Result<LastLabelInStore> last_label_in_store(printer::durable::DurableStore& store);

}  // namespace native_print
