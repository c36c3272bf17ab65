#pragma once
// The label jobs of packs in the durable print queue, whichever station queued them. The web
// view queues a pack's label under the key "record-pack:<pack id>", the native station under
// "native-pack:<pack id>"; both stations may work on one data folder, so a pack has its label
// when either key has a job, and the web view never queues a second label for a pack the
// native station already holds a job for. A native pack's job commits with the pack itself,
// so there is no moment in which the pack exists without it.
//
// A repeat of a pack's label (Повтор) is a job of its own under "record-repeat:<pack id>:<n>"
// (web view) or "native-repeat:<pack id>:<n>" (native station), <n> new for every press, so the
// repeat is one more label and still names its pack. Once any label of a pack was accepted, an
// older job of that pack that failed or went uncertain has been done by the later one: sending
// it again would print the pack twice.
//
// Tables: printer_delivery_jobs (read), pack, nomenclature (read).

#include "core/common/result.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace operational {

inline constexpr std::string_view kWebPackLabelKey = "record-pack:";
inline constexpr std::string_view kNativePackLabelKey = "native-pack:";
inline constexpr std::string_view kWebPackRepeatKey = "record-repeat:";
inline constexpr std::string_view kNativePackRepeatKey = "native-repeat:";

// The pack a label job's key names ("record-pack:<id>", "native-pack:<id>", or a repeat's
// "record-repeat:<id>:<n>" / "native-repeat:<id>:<n>", a positive decimal id and a non-empty
// <n>), or none for any other key.
std::optional<std::int64_t> pack_of_label_key(std::string_view key);

// The job that has since given the pack of job `job_id` its label: the newest accepted job
// registered after it whose key names the same pack (its label or a repeat, either station).
// A box label's job ("record-box:<id>", due_labels.h) is answered the same way by the box's
// later labels. None when there is none or `job_id` is no pack or box label's job.
common::Result<std::optional<std::string>> later_pack_label(sqlite::Connection& conn,
                                                            std::string_view job_id);
common::Result<std::optional<std::string>> later_pack_label(const SharedDatabase& db,
                                                            std::string_view job_id);

// The job registered last under `key` on any printer, whatever its state; none without one.
common::Result<std::optional<std::string>> newest_label_job(const SharedDatabase& db,
                                                            std::string_view key);

// The job registered last under `key` on the printer `physical_key` when it failed (not one
// byte of it left the station), else none.
common::Result<std::optional<std::string>> failed_label_job(const SharedDatabase& db,
                                                            std::string_view physical_key,
                                                            std::string_view key);

// Fails when `key` is a web-view pack label key and the native station has a label job for the
// same pack: "pack <id> already has a label job of the native station (<state>)". Any other
// key passes.
common::Status check_no_native_label_job(const SharedDatabase& db, std::string_view key);

// The pack label the stations made last, whichever of them made it: the newest job, by the
// order of registration, under a pack's own label key ("record-pack:<id>" or
// "native-pack:<id>"; a repeat is no label of its own). None when no such job is stored, or
// when its pack is gone or deleted since: that label is never repeated, and no older one takes
// its place.
struct NewestPackLabel {
    std::string job_id;
    std::int64_t pack_id = 0;
    std::string number;  // the pack's
    std::string state;   // the job's
    std::optional<std::string> last_error;
    std::int64_t created_at_ms = 0;
};

common::Result<std::optional<NewestPackLabel>> newest_pack_label(const SharedDatabase& db);

// What the operator knows a pack label by: its product, number and net weight.
struct PackLabelFacts {
    std::string product_name;  // empty when the product is gone
    std::string number;
    double net_weight_kg = 0;
};

// The facts of each pack of `pack_ids` that still has its row; a pack that is gone is left out.
common::Result<std::map<std::int64_t, PackLabelFacts>> pack_label_facts(
    const SharedDatabase& db, const std::vector<std::int64_t>& pack_ids);

}  // namespace operational
