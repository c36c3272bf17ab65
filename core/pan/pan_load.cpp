#include "core/pan/pan_load.h"

#include "core/json/strict.h"
#include "core/persisted/json_files.h"

#include <cmath>

namespace pan {

namespace {

std::optional<PanPack> read_pack(const json::Json& document) {
    if (!document.is_object()) return std::nullopt;
    const auto pack = document.find("pack");
    if (pack == document.end() || !pack->is_object()) return std::nullopt;
    const auto id = pack->find("id");
    const auto number = pack->find("number");
    if (id == pack->end() || !id->is_number_integer() || number == pack->end() ||
        !number->is_string())
        return std::nullopt;
    return PanPack{id->get<std::int64_t>(), number->get<std::string>()};
}

}  // namespace

std::shared_ptr<PanLoad> PanLoad::open(const std::filesystem::path& data_dir,
                                       std::shared_ptr<common::RuntimeEventSink> events) {
    std::shared_ptr<PanLoad> pan(new PanLoad(data_dir / kPanLoadFile, std::move(events)));
    auto stored = persisted::read_json_file(pan->file_);
    if (!stored) {
        if (pan->events_)
            pan->events_->log("pan", "WARN",
                              stored.error().text + "; the load on the pan counts as unknown");
    } else if (*stored) {
        pan->view_.pack = read_pack(**stored);
    }
    return pan;
}

PanView PanLoad::view() const {
    std::lock_guard lock(mutex_);
    return view_;
}

LoadTicket PanLoad::ticket() const {
    std::lock_guard lock(mutex_);
    return view_.ticket;
}

bool PanLoad::may_record_by_itself() const {
    std::lock_guard lock(mutex_);
    return view_.loaded && view_.seen_empty && !view_.pack;
}

void PanLoad::observe_reading(double kg) {
    if (!std::isfinite(kg)) return;
    std::lock_guard lock(mutex_);
    if (kg >= kEmptyKg) {
        view_.loaded = true;
        return;
    }
    if (view_.loaded) ++view_.ticket.load;
    view_.loaded = false;
    view_.seen_empty = true;
    if (!view_.pack) return;
    view_.pack.reset();
    if (auto kept = keep_locked(); !kept && events_) events_->log("pan", "WARN", kept.error().text);
}

void PanLoad::observe_scale_status(std::string_view status) {
    if (status == "connected") return;
    std::lock_guard lock(mutex_);
    view_.seen_empty = false;
}

common::Result<bool> PanLoad::record_pack(LoadTicket ticket, PanPack pack) {
    std::lock_guard lock(mutex_);
    // Only a load has a pack: one recorded while the pan reads empty (a fixed weight, a task's
    // item pressed with nothing on the scale) is not the pack of whatever is put on next.
    if (ticket.load != view_.ticket.load || !view_.loaded) return false;
    view_.pack = std::move(pack);
    if (auto kept = keep_locked(); !kept) return std::unexpected(kept.error());
    return true;
}

common::Status PanLoad::keep_locked() {
    json::Json document = json::Json::object();
    document["pack"] = view_.pack
                           ? json::Json{{"id", view_.pack->pack_id}, {"number", view_.pack->number}}
                           : json::Json(nullptr);
    return persisted::write_json_atomic(file_, document);
}

void PanLoad::WatchingSink::emit(const common::RuntimeEvent& event) {
    if (event.name == "scale-reading" && event.payload && event.payload->is_object()) {
        const auto weight = event.payload->find("weight");
        if (weight != event.payload->end() && weight->is_number())
            pan_->observe_reading(weight->get<double>());
    } else if (event.name == "scale-status" && event.payload && event.payload->is_string()) {
        pan_->observe_scale_status(event.payload->get<std::string>());
    }
    inner_.emit(event);
}

}  // namespace pan
