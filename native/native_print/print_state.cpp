/*
 * A worker first takes the operation flag through begin_print_operation, and the token it gets
 * back frees the flag when destroyed, on success and failure alike. The constructor fills the
 * last-label slot from the print store or from an older JSON file; afterwards store_last_print
 * replaces it and forget_last_print_of empties it. Readers get copies made under the mutex of that
 * part of the state, so what they hold does not change when another thread prints.
 */
#include "native/native_print/print_state.h"

#include "native/native_print/last_label.h"

#include <fstream>
#include <iterator>

namespace native_print {
namespace {

std::optional<StoredPrint> stored_print_from_json(const json::Json& v);

std::optional<StoredPrint> read_last_print_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The whole file is taken as it stands; text that does not parse and JSON of the wrong shape
    // both end as no label.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    auto parsed = json::parse(text);
    return parsed ? stored_print_from_json(*parsed) : std::nullopt;
}

}  // namespace

// Job "a1" gives "job a1"; a label without a job, kind "pack" and number "12", gives "pack 12".
// The kind keeps a box and a pack with the same number apart.
std::string label_key(const StoredPrint& print) {
    return print.job_id ? "job " + *print.job_id : print.kind + " " + print.number;
}

// Members in file order; the three JSON values keep their own (sorted) key order.
json::OrderedJson stored_print_json(const StoredPrint& p) {
    json::OrderedJson out = json::OrderedJson::object();
    out["config"] = json::OrderedJson::parse(p.printer_config.dump());
    out["doc"] = json::OrderedJson::parse(p.document.dump());
    out["data"] = json::OrderedJson::parse(p.data.dump());
    out["number"] = p.number;
    out["kind"] = p.kind;
    // Written as null when there is no pack, while the optional members below are left out
    // instead; stored_print_from_json takes a null and a missing packId alike.
    out["packId"] = p.pack_id ? json::OrderedJson(*p.pack_id) : json::OrderedJson(nullptr);
    if (p.uncertain) out["uncertain"] = true;
    if (p.template_id) out["templateId"] = *p.template_id;
    if (p.product_name) out["productName"] = *p.product_name;
    return out;
}

namespace {

std::optional<StoredPrint> stored_print_from_json(const json::Json& v) {
    if (!v.is_object()) return std::nullopt;
    // Presence is checked for all five before any is read, since the reads below index without
    // checking.
    for (const char* key : {"config", "doc", "data", "number", "kind"})
        if (!v.contains(key)) return std::nullopt;
    if (!v["number"].is_string() || !v["kind"].is_string()) return std::nullopt;
    StoredPrint p{v["config"],
                  v["doc"],
                  v["data"],
                  v["number"].get<std::string>(),
                  v["kind"].get<std::string>(),
                  std::nullopt};
    if (v.contains("packId") && !v["packId"].is_null()) {
        if (!v["packId"].is_number_integer()) return std::nullopt;
        // 9223372036854775808 fits an unsigned value but not the signed id, and converting it
        // would name another pack. Forgetting a deleted pack's label relies on this id, so the
        // whole label is refused.
        if (v["packId"].is_number_unsigned() && v["packId"].get<std::uint64_t>() > INT64_MAX)
            return std::nullopt;
        p.pack_id = v["packId"].get<std::int64_t>();
    }
    // Files written before the flag existed have no key: their labels were confirmed.
    p.uncertain =
        v.contains("uncertain") && v["uncertain"].is_boolean() && v["uncertain"].get<bool>();
    // Only names for an error text: a value of another type leaves the name out rather than
    // losing the label.
    if (v.contains("templateId") && v["templateId"].is_number_integer() &&
        !(v["templateId"].is_number_unsigned() && v["templateId"].get<std::uint64_t>() > INT64_MAX))
        p.template_id = v["templateId"].get<std::int64_t>();
    if (v.contains("productName") && v["productName"].is_string())
        p.product_name = v["productName"].get<std::string>();
    return p;
}

// Stops at the maximum instead of wrapping to 0, so a counter never appears to go back.
std::uint64_t saturating_increment(std::uint64_t v) {
    return v == UINT64_MAX ? v : v + 1;
}

}  // namespace

json::OrderedJson timing_report_json(const TimingRecord& r) {
    const auto& t = r.timings;
    json::OrderedJson timings = {{"snapshotUs", t.snapshotUs},
                                 {"dataUs", t.dataUs},
                                 {"renderUs", t.renderUs},
                                 {"encodeUs", t.encodeUs},
                                 {"outboxUs", t.outboxUs},
                                 {"dispatchUs", t.dispatchUs},
                                 {"completionWaitUs", t.completionWaitUs},
                                 {"finalizeUs", t.finalizeUs},
                                 {"boxCloseUs", t.boxCloseUs},
                                 {"totalUs", t.totalUs},
                                 {"queueMs", t.queueMs},
                                 {"sendMs", t.sendMs},
                                 {"bytes", t.bytes}};
    return {{"jobId", r.jobId},
            {"status", r.status},
            {"preparedAhead", r.preparedAhead},
            {"timings", std::move(timings)}};
}

PrintOperation::~PrintOperation() {
    // A moved-from token holds null and must not free the flag its successor now owns. The
    // temporary in begin_print_operation also dies while that function still holds the mutex, so
    // this return has to come before the lock.
    if (!state_) return;
    std::lock_guard lock(state_->operation_mutex_);
    state_->operation_running_ = false;
}

// Test and set happen under one lock, so two threads cannot both get the flag. The mutex is
// released on return while the flag stays set; the token keeps a plain pointer, so this state must
// outlive it.
common::Result<PrintOperation> PrintState::begin_print_operation() {
    std::lock_guard lock(operation_mutex_);
    if (operation_running_) return common::fail(kOperationRunning);
    operation_running_ = true;
    return PrintOperation(this);
}

PrintState::PrintState(std::filesystem::path data_dir, printer::durable::DurableStore* store)
    : data_dir_(std::move(data_dir)) {
    if (store) {
        auto in_store = last_label_in_store(*store);
        // A store that cannot be read says nothing of which label came last, and an older
        // file's label must never be repeated in place of a newer one.
        if (!in_store) return;
        // The store may hold a label job yet give no label to repeat; the slot then stays empty
        // and the file is not consulted.
        if (in_store->any) {
            last_print_ = std::move(in_store->label);
            return;
        }
    }
    last_print_ = read_last_print_file(data_dir_ / kLastPrintFile);
}

std::optional<std::string> PrintState::station_number() const {
    std::lock_guard lock(station_mutex_);
    return station_number_;
}

// Callers must use the returned number, not their own: after "5" is stored, a call with "7"
// returns "5".
std::string PrintState::remember_station_number(std::string number) {
    std::lock_guard lock(station_mutex_);
    if (!station_number_) station_number_ = std::move(number);
    return *station_number_;
}

common::Status PrintState::store_last_print(StoredPrint print) {
    std::lock_guard lock(last_print_mutex_);
    last_print_ = std::move(print);
    if (!old_file_) return {};
    // Once per run: the store now holds a newer label than any such file. A file that stays
    // is harmless while the store holds a label, so its removal is not worth a warning.
    old_file_ = false;
    std::error_code ignored;
    std::filesystem::remove(data_dir_ / kLastPrintFile, ignored);
    return {};
}

std::optional<StoredPrint> PrintState::last_print() const {
    std::lock_guard lock(last_print_mutex_);
    return last_print_;
}

// A label without a pack never equals an id, so box and pallet labels stay. The file goes too, or
// the next start could read the deleted pack's label back from it.
void PrintState::forget_last_print_of(std::int64_t pack_id) {
    std::lock_guard lock(last_print_mutex_);
    if (!last_print_ || last_print_->pack_id != pack_id) return;
    last_print_.reset();
    std::error_code ignored;
    std::filesystem::remove(data_dir_ / kLastPrintFile, ignored);
}

void PrintState::add_timing(const TimingRecord& record) {
    std::lock_guard lock(timing_mutex_);
    // Dropping the oldest before adding keeps at most 512 entries: the 513th print pushes out the
    // first. The two counters still cover the whole run, and any status other than "accepted"
    // counts as failed.
    if (timings_.size() == kTimingHistory) timings_.pop_front();
    timings_.push_back(record.timings);
    if (record.status == "accepted")
        accepted_ = saturating_increment(accepted_);
    else
        failed_ = saturating_increment(failed_);
}

std::deque<TimingPhases> PrintState::timings() const {
    std::lock_guard lock(timing_mutex_);
    return timings_;
}

std::uint64_t PrintState::accepted_prints() const {
    std::lock_guard lock(timing_mutex_);
    return accepted_;
}

std::uint64_t PrintState::failed_prints() const {
    std::lock_guard lock(timing_mutex_);
    return failed_;
}

}  // namespace native_print
