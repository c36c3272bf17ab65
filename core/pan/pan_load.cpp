#include "core/pan/pan_load.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace pan {

namespace {

// Floating readings of 0.427 and 0.422 differ by a hair more than 0.005.
constexpr double kWeightSlack = 1e-9;
// Loads gone whose automatic pack may still be on its way; a road takes milliseconds.
constexpr std::size_t kPastLoads = 16;

bool same_load(double kg, double gross_kg) {
    return std::abs(kg - gross_kg) <= kSameLoadKg + kWeightSlack;
}

// The kept row, when it names a live pack under its own number.
constexpr std::string_view kLiveRow =
    "SELECT pan_load.pack_id, pan_load.number, pan_load.gross_kg FROM pan_load JOIN pack ON "
    "pack.id = pan_load.pack_id AND pack.number = pan_load.number AND pack.status != 'Deleted'";

}  // namespace

std::optional<Asked> asked_from(std::string_view text) {
    if (text == "automatic") return Asked::automatic;
    if (text == "press") return Asked::press;
    if (text == "confirmed") return Asked::confirmed;
    return std::nullopt;
}

std::string_view refusal_name(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::has_pack:
            return "has-pack";
        case RefusalKind::before_start:
            return "before-start";
        case RefusalKind::not_after_empty:
            return "not-after-empty";
        case RefusalKind::no_load:
            return "no-load";
    }
    return "no-load";
}

std::optional<Refusal> refusal_of(const PanView& view, Asked asked, LoadTicket ticket) {
    switch (asked) {
        case Asked::confirmed:
            return std::nullopt;
        case Asked::press:
            if (view.loaded && view.pack) return Refusal{RefusalKind::has_pack, view.pack};
            return std::nullopt;
        case Asked::automatic:
            if (!view.loaded || ticket != view.ticket) return Refusal{RefusalKind::no_load, {}};
            if (view.pack) return Refusal{RefusalKind::has_pack, view.pack};
            if (view.before_start) return Refusal{RefusalKind::before_start, {}};
            if (!view.seen_empty || view.labelled) return Refusal{RefusalKind::not_after_empty, {}};
            return std::nullopt;
    }
    return Refusal{RefusalKind::no_load, {}};
}

json::OrderedJson pan_load_json(const PanView& view) {
    json::OrderedJson out = json::OrderedJson::object();
    out["loaded"] = view.loaded;
    out["seenEmpty"] = view.seen_empty;
    out["beforeStart"] = view.before_start;
    out["mayRecordByItself"] = view.may_record_by_itself();
    out["pack"] =
        view.pack ? json::OrderedJson{{"packId", view.pack->pack_id}, {"number", view.pack->number}}
                  : json::OrderedJson(nullptr);
    return out;
}

std::shared_ptr<PanLoad> PanLoad::create(std::shared_ptr<common::RuntimeEventSink> events) {
    return std::shared_ptr<PanLoad>(new PanLoad(std::move(events)));
}

PanLoad::~PanLoad() = default;

common::Status PanLoad::attach(std::shared_ptr<const operational::SharedDatabase> db,
                               const std::filesystem::path& data_dir) {
    if (!db) return common::fail("pan: no operational database");
    // An earlier program's file names a pack without its weight: no load can be matched to it.
    std::error_code ignored;
    std::filesystem::remove(data_dir / kLeftoverFile, ignored);
    std::optional<KeptPack> kept;
    {
        auto lock = db->lock();
        if (!lock) return std::unexpected(lock.error());
        sqlite::Connection& conn = lock->connection();
        auto stmt = conn.prepare(kLiveRow);
        if (!stmt) return common::fail("read pack of the load on the pan", stmt.error());
        auto row = stmt->step();
        if (!row) return common::fail("read pack of the load on the pan", row.error());
        if (*row)
            kept = KeptPack{{stmt->column_int64(0), stmt->column_text(1)}, stmt->column_double(2)};
        else if (auto s = conn.exec("DELETE FROM pan_load;"); !s)
            return common::fail("read pack of the load on the pan", s.error());
    }
    {
        std::lock_guard lock(mutex_);
        db_ = db;
        kept_ = std::move(kept);
    }
    writer_ = std::jthread([this](std::stop_token stop) { write_rows(std::move(stop)); });
    publish();
    return common::ok();
}

PanView PanLoad::view_locked() const {
    PanView view;
    view.loaded = loaded_;
    view.seen_empty = empty_seen_;
    view.before_start = loaded_ && !empty_seen_ && !swapped_;
    view.ticket = {ticket_};
    if (pack_)
        view.pack = pack_->pack;
    else if (kept_ && loaded_)
        view.pack = kept_->pack;  // until a settled reading says whether this is its load
    view.labelled = labelled_ || view.pack.has_value();
    return view;
}

PanView PanLoad::view() const {
    std::lock_guard lock(mutex_);
    return view_locked();
}

LoadTicket PanLoad::ticket() const {
    std::lock_guard lock(mutex_);
    return {ticket_};
}

bool PanLoad::may_record_by_itself() const {
    return view().may_record_by_itself();
}

void PanLoad::queue_locked(RowChange change) {
    changes_.push_back(change);
    changed_.notify_one();
}

void PanLoad::drop_pack_locked() {
    if (!pack_) return;
    queue_locked({RowChange::Kind::drop_pack, pack_->pack.pack_id});
    pack_.reset();
}

void PanLoad::next_ticket_locked() {
    // The automatic pack of a load lifted while it was on its way is still that load's: its
    // road may record it (as no load's pack), once.
    past_.push_back({ticket_, view_locked().may_record_by_itself(), labelled_});
    if (past_.size() > kPastLoads) past_.pop_front();
    ++ticket_;
    labelled_ = false;
    labelled_gross_.reset();
}

void PanLoad::another_load_locked(double kg) {
    next_ticket_locked();
    drop_pack_locked();
    // Not after an empty pan: the automatic print waits for the pan to be emptied.
    empty_seen_ = false;
    swapped_ = true;
    load_gross_ = kg;
}

void PanLoad::observe_reading(double kg, bool stable) {
    if (!std::isfinite(kg)) return;
    {
        std::lock_guard lock(mutex_);
        last_kg_ = kg;
        if (kg < kEmptyKg) {
            if (loaded_) next_ticket_locked();
            loaded_ = false;
            empty_seen_ = true;
            swapped_ = false;
            load_gross_.reset();
            drop_pack_locked();
            if (kept_) queue_locked({RowChange::Kind::drop_pack, kept_->pack.pack_id});
            kept_.reset();
        } else {
            loaded_ = true;
            if (stable) {
                if (kept_) {
                    // The first settled reading after the start: the kept pack's load is back,
                    // or another lies there.
                    if (same_load(kg, kept_->gross_kg)) {
                        labelled_gross_ = kept_->gross_kg;
                        pack_ = std::move(kept_);
                        labelled_ = true;
                    } else {
                        queue_locked({RowChange::Kind::drop_pack, kept_->pack.pack_id});
                    }
                    kept_.reset();
                }
                if (pack_ && !pack_->settled) {
                    pack_->gross_kg = kg;
                    pack_->settled = true;
                    labelled_gross_ = kg;
                    queue_locked({RowChange::Kind::settle, pack_->pack.pack_id, kg});
                } else if (labelled_gross_ && !same_load(kg, *labelled_gross_)) {
                    another_load_locked(kg);
                }
                load_gross_ = kg;
            }
        }
    }
    publish();
}

void PanLoad::observe_scale_status(std::string_view status) {
    if (status == "connected") return;
    {
        std::lock_guard lock(mutex_);
        empty_seen_ = false;
        swapped_ = false;
    }
    publish();
}

void PanLoad::forget() {
    {
        std::lock_guard lock(mutex_);
        pack_.reset();
        kept_.reset();
        labelled_ = false;
        labelled_gross_.reset();
        empty_seen_ = false;
        swapped_ = false;
        queue_locked({RowChange::Kind::drop_all});
    }
    publish();
}

void PanLoad::forget_pack(std::int64_t pack_id) {
    {
        std::lock_guard lock(mutex_);
        if (pack_ && pack_->pack.pack_id == pack_id) drop_pack_locked();
        if (kept_ && kept_->pack.pack_id == pack_id) {
            queue_locked({RowChange::Kind::drop_pack, pack_id});
            kept_.reset();
        }
    }
    publish();
}

common::Result<std::optional<Refusal>> PanLoad::decide_on(sqlite::Connection& conn, Asked asked,
                                                          LoadTicket ticket) {
    std::optional<std::int64_t> shown;
    {
        std::lock_guard lock(mutex_);
        if (pack_ && pack_->committed)
            shown = pack_->pack.pack_id;
        else if (!pack_ && kept_)
            shown = kept_->pack.pack_id;
    }
    if (shown) {
        // Read without the pan's lock, so the scale's readings do not wait on the records.
        auto stmt = conn.prepare_cached(std::string(kLiveRow) + " WHERE pan_load.pack_id = ?1");
        if (!stmt) return common::fail("read pack of the load on the pan", stmt.error());
        if (auto s = (*stmt)->bind_all({*shown}); !s)
            return common::fail("read pack of the load on the pan", s.error());
        auto row = (*stmt)->step();
        if (!row) return common::fail("read pack of the load on the pan", row.error());
        (*stmt)->reset();
        if (!*row) {
            // Deleted, or the records were swapped since: no pack of this load.
            std::lock_guard lock(mutex_);
            if (pack_ && pack_->pack.pack_id == *shown) pack_.reset();
            if (kept_ && kept_->pack.pack_id == *shown) kept_.reset();
        }
    }
    std::lock_guard lock(mutex_);
    if (asked == Asked::automatic && ticket.load != ticket_) {
        // Lifted or swapped while its automatic pack was on its way: that load was fit to be
        // recorded by itself and got no pack yet, or this is no load's pack to record.
        const auto past = std::ranges::find(past_, ticket.load, &PastLoad::ticket);
        if (past != past_.end() && past->may_record_by_itself && !past->labelled)
            return std::optional<Refusal>{};
        return std::optional<Refusal>{Refusal{RefusalKind::no_load, {}}};
    }
    return refusal_of(view_locked(), asked, ticket);
}

common::Result<std::optional<PanLoad::Taken>> PanLoad::take_on(sqlite::Connection& conn,
                                                               LoadTicket ticket,
                                                               const PanPack& pack) {
    Taken taken{pack.pack_id, false, std::nullopt};
    double gross = 0;
    {
        std::lock_guard lock(mutex_);
        // Only a load has a pack: one recorded while the pan reads empty (a fixed weight, a
        // task's item pressed with nothing on the scale) is not the pack of whatever is put on
        // next, nor is one whose load went while it was recorded.
        if (ticket.load != ticket_) {
            const auto past = std::ranges::find(past_, ticket.load, &PastLoad::ticket);
            if (past == past_.end() || past->labelled) return std::optional<Taken>{};
            past->labelled = true;
            taken.past_load = ticket.load;
            return std::optional<Taken>{std::move(taken)};
        }
        if (!loaded_) return std::optional<Taken>{};
        taken.labelled_before = labelled_;
        taken.pack_before = pack_;
        taken.labelled_gross_before = labelled_gross_;
        const bool settled = load_gross_.has_value();
        gross = settled ? *load_gross_ : last_kg_;
        pack_ = KeptPack{pack, gross, settled, false};
        labelled_ = true;
        if (settled) labelled_gross_ = gross;
        kept_.reset();
    }
    auto stmt = conn.prepare_cached(
        "INSERT OR REPLACE INTO pan_load (id, pack_id, number, gross_kg) VALUES (1, ?1, ?2, ?3)");
    if (!stmt) {
        end_take(taken, false);
        return common::fail("keep pack of the load on the pan", stmt.error());
    }
    if (auto s = (*stmt)->execute({pack.pack_id, pack.number, gross}); !s) {
        end_take(taken, false);
        return common::fail("keep pack of the load on the pan", s.error());
    }
    return std::optional<Taken>{std::move(taken)};
}

void PanLoad::end_take(const Taken& taken, bool committed) {
    {
        std::lock_guard lock(mutex_);
        if (taken.past_load) {
            const auto past = std::ranges::find(past_, *taken.past_load, &PastLoad::ticket);
            if (!committed && past != past_.end()) past->labelled = false;
            return;
        }
        // Another load came meanwhile: the pack is no longer the pan's either way.
        if (!pack_ || pack_->pack.pack_id != taken.pack_id || pack_->committed) return;
        if (committed) {
            pack_->committed = true;
        } else {
            pack_ = taken.pack_before;
            labelled_ = taken.labelled_before;
            labelled_gross_ = taken.labelled_gross_before;
        }
    }
    publish();
}

void PanLoad::publish() {
    std::lock_guard lock(publish_mutex_);
    // Read under the publishing lock: the answer emitted last is the pan's latest.
    auto answer = pan_load_json(view());
    if (published_ && *published_ == answer) return;
    published_ = answer;
    if (events_) events_->emit({"pan-load", std::move(answer)});
}

void PanLoad::write_rows(std::stop_token stop) {
    for (;;) {
        RowChange change{};
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [this] { return !changes_.empty(); });
            // A stop lets what was queued be written first.
            if (changes_.empty()) return;
            change = changes_.front();
            changes_.pop_front();
        }
        const auto db = db_.lock();
        if (!db) continue;
        auto lock = db->lock();
        if (!lock) continue;
        sqlite::Connection& conn = lock->connection();
        const auto run = [&conn](std::string_view sql,
                                 std::initializer_list<sqlite::Value> values) -> common::Status {
            auto stmt = conn.prepare_cached(sql);
            if (!stmt) return std::unexpected(stmt.error());
            if (auto done = (*stmt)->execute(values); !done) return std::unexpected(done.error());
            return common::ok();
        };
        common::Status done;
        switch (change.kind) {
            case RowChange::Kind::drop_pack:
                done = run("DELETE FROM pan_load WHERE pack_id = ?1", {change.pack_id});
                break;
            case RowChange::Kind::drop_all:
                done = conn.exec("DELETE FROM pan_load;");
                break;
            case RowChange::Kind::settle:
                done = run("UPDATE pan_load SET gross_kg = ?2 WHERE pack_id = ?1",
                           {change.pack_id, change.gross_kg});
                break;
        }
        // The row only matters at the next start, where a weight that does not match drops it.
        if (!done && events_)
            events_->log("pan", "WARN", "pan row not updated: " + done.error().text);
    }
}

void PanLoad::WatchingSink::emit(const common::RuntimeEvent& event) {
    if (event.name == "scale-reading" && event.payload && event.payload->is_object()) {
        const auto weight = event.payload->find("weight");
        const auto stable = event.payload->find("stable");
        if (weight != event.payload->end() && weight->is_number())
            pan_->observe_reading(weight->get<double>(), stable != event.payload->end() &&
                                                             stable->is_boolean() &&
                                                             stable->get<bool>());
    } else if (event.name == "scale-status" && event.payload && event.payload->is_string()) {
        pan_->observe_scale_status(event.payload->get<std::string>());
    }
    inner_.emit(event);
}

}  // namespace pan
