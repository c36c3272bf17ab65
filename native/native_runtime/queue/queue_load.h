#pragma once
// What a queue worker reads for the print queue screen: the durable summary and the newest
// jobs. Plain data without Qt, so it travels on the result channel.

#include "core/common/result.h"
#include "core/printer/durable/list.h"
#include "core/printer/transport_state.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_runtime {

inline constexpr std::uint64_t kQueueListedJobs = 100;

// What the pack record says about a pack label's job: the operator knows a label by its
// product, pack number and weight, not by the job's id.
struct PackLabelFacts {
    std::string product_name;
    std::string number;
    double net_weight_kg = 0;
};

// What a pack, box or pallet label's job is, as the operator names it: its kind ("pack",
// "box", "pallet"), number and product (none for a pallet).
struct LabelFacts {
    std::string kind;
    std::string number;
    std::string product_name;
};

// What the ledger of owed labels (operational/owed_labels.h) says of a job's label: the queue
// tells a job of an item's label by it, never by the job's state alone.
struct JobLabel {
    bool owed = false;     // its label is still owed
    bool settled = false;  // printed (by this job or another), declined, or its item deleted
    bool newest = false;   // the newest job of its owed label
    bool may_be_on_paper = false;
    // Owed, the newest, nothing of it on its way and its question not answered: it waits for
    // the operator.
    bool waits = false;
};

struct QueueLoad {
    printer::durable::DurableSummary summary;
    // Newest created first, then the newest job of every owed label that waits and is older
    // than those.
    std::vector<printer::durable::DurableJobRecord> jobs;
    std::map<std::string, PackLabelFacts> packs;  // by job id, pack labels only
    std::map<std::string, LabelFacts> labels;     // by job id, packs, boxes, pallets
    std::map<std::string, JobLabel> ledger;       // by job id, jobs of labels the ledger keeps
    // What waits for the operator: the owed labels that wait, and the failed or uncertain jobs
    // of no label the ledger keeps.
    std::uint64_t waiting = 0;
};

// The job id of a pack label's job names its pack by the idempotency key "native-pack:<id>";
// the pack's id, or nothing for any other key.
std::optional<std::int64_t> pack_of_idempotency_key(std::string_view key);

// The box of a box label's job, by its key "native-box:<id>"; nothing for any other key.
std::optional<std::int64_t> box_of_idempotency_key(std::string_view key);

// The summary, then at most 100 jobs of every state and the newest job of each owed label that
// waits, with what the ledger says of each; the first error ends the load. The pack
// record of each pack label and of each repeat of one (which names its pack), and the box record of
// each box label, is read from the same database (a pallet sheet's key holds its pallet's number);
// a record that cannot be read (gone, or a database without packs) leaves its job without facts
// rather than failing the list.
common::Result<QueueLoad> load_print_queue(printer::PrinterTransportState& printers);

}  // namespace native_runtime
