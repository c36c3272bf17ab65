#include "core/pan/pan_load.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>

namespace pan {

namespace {

// Floating readings of 0.427 and 0.426 differ by a hair more than 0.001.
constexpr double kWeightSlack = 1e-9;
// Lifts told at once, the oldest going first.
constexpr std::size_t kLiftsKept = 16;
// The load's largest rises kept: an item's rise is among them however long the pan creeps after.
constexpr std::size_t kRisesKept = 8;
// The divisions a scale counts in, in grams, largest first.
constexpr std::int64_t kDivisionsG[] = {50, 20, 10, 5, 2, 1};
// So many distinct readings before their common divisor is taken for the scale's division: one
// round reading (0.300 kg) alone would pass for a scale of 50 g.
constexpr std::size_t kReadingsForDivision = 3;
// A draught on the pan, or an item settling, moves a settled reading by this much and back.
constexpr double kDraughtKg = 0.005;
// Further than this share of the settled weight, a reading is a hand at the item: lifting it
// reads about half of it, a trim or a draught stays well within.
constexpr double kTouchShare = 0.25;

bool within(double kg, double from_kg, double tolerance_kg) {
    return std::abs(kg - from_kg) <= tolerance_kg + kWeightSlack;
}

// The kept row, when it names a live pack under its own number.
constexpr std::string_view kLiveRow =
    "SELECT pan_load.pack_id, pan_load.number, pan_load.gross_kg FROM pan_load JOIN pack ON "
    "pack.id = pan_load.pack_id AND pack.number = pan_load.number AND pack.status != 'Deleted'";

// The items the pan saw leave unlabelled that no front end closed, oldest first, and the id the
// next one takes: above every one the records ever had, so no closed notice's id comes back.
struct KeptLifts {
    std::vector<UnlabelledLift> lifts;
    std::uint64_t next = 1;
};

common::Result<KeptLifts> read_lifts(sqlite::Connection& conn) {
    KeptLifts out;
    {
        auto stmt = conn.prepare("SELECT seq FROM sqlite_sequence WHERE name = 'pan_lifts'");
        if (!stmt) return common::fail("read items lifted from the pan", stmt.error());
        auto row = stmt->step();
        if (!row) return common::fail("read items lifted from the pan", row.error());
        if (*row && stmt->column_int64(0) > 0)
            out.next = static_cast<std::uint64_t>(stmt->column_int64(0)) + 1;
    }
    auto stmt = conn.prepare("SELECT id, kg FROM pan_lifts ORDER BY id");
    if (!stmt) return common::fail("read items lifted from the pan", stmt.error());
    for (;;) {
        auto row = stmt->step();
        if (!row) return common::fail("read items lifted from the pan", row.error());
        if (!*row) return out;
        const auto id = stmt->column_int64(0);
        if (id <= 0) continue;
        out.lifts.push_back({static_cast<std::uint64_t>(id), stmt->column_double(1)});
        out.next = std::max(out.next, static_cast<std::uint64_t>(id) + 1);
    }
}

// What a product asks of an item: none for a fixed-weight product (its tolerance decides), else
// its least net weight in kg (0 where none is set).
common::Result<std::optional<double>> least_weight_of(sqlite::Connection& conn,
                                                      std::int64_t product_id) {
    auto stmt = conn.prepare_cached(
        "SELECT COALESCE(is_fixed_weight, 0), COALESCE(min_weight_grams, 0) FROM nomenclature "
        "WHERE id = ?1");
    if (!stmt) return common::fail("read least weight of the product", stmt.error());
    if (auto s = (*stmt)->bind_all({product_id}); !s)
        return common::fail("read least weight of the product", s.error());
    auto row = (*stmt)->step();
    if (!row) return common::fail("read least weight of the product", row.error());
    std::optional<double> least;
    if (*row && (*stmt)->column_int64(0) == 0) {
        const double grams = (*stmt)->column_double(1);
        least = std::isfinite(grams) && grams > 0 ? grams / 1000 : 0.0;
    }
    (*stmt)->reset();
    return least;
}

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
        case RefusalKind::load_gone:
            return "load-gone";
        case RefusalKind::no_item:
            return "no-item";
    }
    return "no-load";
}

std::string_view found_at_name(FoundAt found) {
    return found == FoundAt::start ? "start" : "scale-return";
}

std::string_view likely_name(Likely likely) {
    return likely == Likely::same ? "same" : "other";
}

bool AutoPrintReach::reaches(double kg) const {
    return std::isfinite(kg) && kg > over_kg + kWeightSlack && kg >= kEmptyKg &&
           (!min_kg || kg >= *min_kg - kWeightSlack) && (!max_kg || kg <= *max_kg + kWeightSlack);
}

common::Result<std::optional<AutoPrintReach>> reach_from(const json::Json& value) {
    if (value.is_null()) return std::optional<AutoPrintReach>{};
    if (!value.is_object()) return common::fail("pan reach: must be an object or null");
    const auto kg = [&value](const char* key) -> common::Result<std::optional<double>> {
        const auto it = value.find(key);
        if (it == value.end() || it->is_null()) return std::optional<double>{};
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
            return common::fail(std::string("pan reach: ") + key + " must be a weight in kg");
        return std::optional(it->get<double>());
    };
    auto over = kg("overKg");
    if (!over) return std::unexpected(over.error());
    auto min = kg("minKg");
    if (!min) return std::unexpected(min.error());
    auto max = kg("maxKg");
    if (!max) return std::unexpected(max.error());
    auto tare = kg("tareKg");
    if (!tare) return std::unexpected(tare.error());
    auto least = kg("leastNetKg");
    if (!least) return std::unexpected(least.error());
    return std::optional(
        AutoPrintReach{over->value_or(kEmptyKg), *min, *max, tare->value_or(0), *least});
}

std::optional<Refusal> refusal_of(const PanView& view, Asked asked, LoadTicket ticket) {
    const auto has_pack = [&view] {
        return Refusal{RefusalKind::has_pack, view.pack, view.now_kg, view.likely, view.found_at};
    };
    // Decided on an answer of a load that has gone: whatever its page saw, that is not what lies
    // there now, and whatever it weighed it at may be another item's weight.
    if (ticket != view.ticket) return Refusal{RefusalKind::load_gone, {}};
    switch (asked) {
        case Asked::confirmed:
            return std::nullopt;
        case Asked::press:
            if (view.loaded && view.pack) return has_pack();
            return std::nullopt;
        case Asked::automatic:
            if (!view.loaded) return Refusal{RefusalKind::no_load, {}};
            if (view.pack) return has_pack();
            if (view.before_start) return Refusal{RefusalKind::before_start, {}};
            if (!view.seen_empty || view.labelled) return Refusal{RefusalKind::not_after_empty, {}};
            if (view.no_item) {
                Refusal refusal{RefusalKind::no_item, {}};
                refusal.floor_kg = view.item_floor_kg;
                return refusal;
            }
            return std::nullopt;
    }
    return Refusal{RefusalKind::no_load, {}};
}

json::OrderedJson pan_pack_json(const PanPack& pack) {
    json::OrderedJson out = json::OrderedJson::object();
    out["packId"] = pack.pack_id;
    out["number"] = pack.number;
    out["grossKg"] = pack.gross_kg ? json::OrderedJson(*pack.gross_kg) : json::OrderedJson(nullptr);
    return out;
}

json::OrderedJson pan_load_json(const PanView& view) {
    json::OrderedJson out = json::OrderedJson::object();
    out["loaded"] = view.loaded;
    out["seenEmpty"] = view.seen_empty;
    out["beforeStart"] = view.before_start;
    out["mayRecordByItself"] = view.may_record_by_itself();
    out["ticket"] = view.ticket.load;
    out["pack"] = view.pack ? pan_pack_json(*view.pack) : json::OrderedJson(nullptr);
    out["foundAt"] = view.found_at ? json::OrderedJson(std::string(found_at_name(*view.found_at)))
                                   : json::OrderedJson(nullptr);
    out["nowKg"] = view.now_kg ? json::OrderedJson(*view.now_kg) : json::OrderedJson(nullptr);
    out["likely"] = view.likely ? json::OrderedJson(std::string(likely_name(*view.likely)))
                                : json::OrderedJson(nullptr);
    json::OrderedJson lifted = json::OrderedJson::array();
    for (const auto& lift : view.lifted) lifted.push_back({{"id", lift.id}, {"kg", lift.kg}});
    out["liftedUnlabelled"] = std::move(lifted);
    out["noItem"] = view.no_item;
    out["itemFloorKg"] =
        view.item_floor_kg ? json::OrderedJson(*view.item_floor_kg) : json::OrderedJson(nullptr);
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
    KeptLifts lifts;
    {
        auto lock = db->lock();
        if (!lock) return std::unexpected(lock.error());
        sqlite::Connection& conn = lock->connection();
        auto stmt = conn.prepare(kLiveRow);
        if (!stmt) return common::fail("read pack of the load on the pan", stmt.error());
        auto row = stmt->step();
        if (!row) return common::fail("read pack of the load on the pan", row.error());
        if (*row)
            kept = KeptPack{{stmt->column_int64(0), stmt->column_text(1), stmt->column_double(2)}};
        else if (auto s = conn.exec("DELETE FROM pan_load;"); !s)
            return common::fail("read pack of the load on the pan", s.error());
        auto read = read_lifts(conn);
        if (!read) return std::unexpected(read.error());
        lifts = std::move(*read);
    }
    {
        std::lock_guard lock(mutex_);
        db_ = db;
        kept_ = std::move(kept);
        take_lifts_locked(std::move(lifts.lifts), lifts.next);
    }
    writer_ = std::jthread([this](std::stop_token stop) { write_rows(std::move(stop)); });
    publish();
    return common::ok();
}

PanView PanLoad::view_locked() const {
    PanView view;
    view.loaded = loaded_;
    view.seen_empty = empty_seen_;
    view.found_at = loaded_ ? found_at_ : std::nullopt;
    view.before_start = view.found_at.has_value();
    view.ticket = {ticket_};
    if (pack_)
        view.pack = pack_->pack;
    else if (kept_ && loaded_)
        view.pack = kept_->pack;  // the pan was not seen empty since it was recorded
    view.labelled = labelled_ || view.pack.has_value();
    if (!scale_gone_) view.now_kg = last_kg_;
    if (view.pack) view.likely = likeness_.likely;
    view.lifted.assign(lifted_.begin(), lifted_.end());
    // The working screen names its product's tare and least weight: by them what lies there may
    // be no item at all.
    if (loaded_ && !view.pack && last_kg_ && reach_ && reach_->least_net_kg) {
        const auto refused =
            no_item_locked(*reach_->least_net_kg, reach_->tare_kg, *last_kg_ - reach_->tare_kg);
        view.no_item = refused.has_value();
        if (refused) view.item_floor_kg = refused->floor_kg;
    }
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
    change.order = ++order_;
    changes_.push_back(change);
    changed_.notify_one();
}

void PanLoad::drop_pack_locked() {
    if (!pack_) return;
    queue_locked({RowChange::Kind::drop_pack, pack_->pack.pack_id});
    pack_.reset();
}

void PanLoad::next_ticket_locked() {
    // A record still on its way for the load that ends is refused: its item is gone.
    end_load_locked();
    ++ticket_;
    labelled_ = false;
    likeness_ = {};
    rises_.clear();
}

void PanLoad::end_load_locked() {
    // Settled where the automatic print would have labelled it, and gone with no pack: told
    // until a front end has shown and closed it, or the item comes back and gets its pack.
    const auto unlabelled = std::exchange(reached_kg_, std::nullopt);
    const auto other = std::exchange(other_reached_kg_, std::nullopt);
    const auto reached = labelled_ || pack_ ? other : unlabelled;
    if (!reached) return;
    const UnlabelledLift lift{next_lift_++, *reached};
    lifted_.push_back(lift);
    queue_locked({RowChange::Kind::add_lift, 0, 0, lift});
    if (lifted_.size() > kLiftsKept) {
        queue_locked({RowChange::Kind::drop_lift, 0, 0, lifted_.front()});
        lifted_.pop_front();
    }
}

void PanLoad::take_lifts_locked(std::vector<UnlabelledLift> lifts, std::uint64_t next) {
    lifted_.assign(lifts.begin(), lifts.end());
    next_lift_ = std::max(next_lift_, next);
}

std::optional<UnlabelledLift> PanLoad::lift_of_weight_locked(double kg) const {
    // The item put back reads as it settled before, to a division. Another item of nearly its
    // weight (a fixed weight's next pack) is not it: the notice stays rather than go unseen.
    const double near = division_locked();
    std::optional<UnlabelledLift> best;
    for (const auto& lift : lifted_)
        if (within(kg, lift.kg, near) &&
            (!best || std::abs(kg - lift.kg) < std::abs(kg - best->kg)))
            best = lift;
    return best;
}

void PanLoad::note_reach_locked(double kg) {
    const bool reaches = reach_ && reach_->reaches(kg);
    if (pack_) {
        // Labelled: what settles now is told as it leaves only while it is likely another item.
        other_reached_kg_ =
            reaches && likeness_.likely == Likely::other ? std::optional(kg) : std::nullopt;
        return;
    }
    if (reaches && view_locked().may_record_by_itself()) reached_kg_ = kg;
}

void PanLoad::learn_division_locked(double kg) {
    // Every reading is a whole number of the scale's divisions: their greatest common divisor
    // in grams is a multiple of the division, and comes down to it as the readings vary.
    const double grams = std::abs(kg) * 1000;
    const auto whole = static_cast<std::int64_t>(std::llround(grams));
    if (whole == 0 || std::abs(grams - static_cast<double>(whole)) > 0.01) return;
    grams_gcd_ = std::gcd(grams_gcd_, whole);
    if (grams_seen_.size() < kReadingsForDivision &&
        std::ranges::find(grams_seen_, whole) == grams_seen_.end())
        grams_seen_.push_back(whole);
}

double PanLoad::division_locked() const {
    // Until the readings have varied, the finest division: an item lighter by less than a
    // coarse guess is then not taken for the one recorded.
    if (grams_seen_.size() < kReadingsForDivision) return 0.001;
    return division_bound_locked();
}

double PanLoad::division_bound_locked() const {
    // The coarsest division the readings so far allow: before they have varied enough to tell
    // the division, a step of this much may still be one division of the scale.
    if (grams_gcd_ == 0) return static_cast<double>(kDivisionsG[0]) / 1000;
    for (const auto g : kDivisionsG)
        if (grams_gcd_ % g == 0) return static_cast<double>(g) / 1000;
    return 0.001;
}

void PanLoad::note_rise_locked(double kg, bool stable) {
    // A moving reading under where the pan stood (a hand lifting an item, a swing) lowers it: the
    // next settled reading rose from there.
    if (!stable) {
        stood_kg_ = stood_kg_ ? std::min(*stood_kg_, kg) : kg;
        return;
    }
    if (loaded_ && stood_kg_ && kg > *stood_kg_ + kWeightSlack) {
        const Rise rise{*stood_kg_, kg};
        const auto size = [](const Rise& r) { return r.to_kg - r.from_kg; };
        rises_.insert(
            std::ranges::find_if(rises_, [&](const Rise& r) { return size(r) < size(rise); }),
            rise);
        if (rises_.size() > kRisesKept) rises_.pop_back();
    }
    stood_kg_ = kg;
}

std::optional<Refusal> PanLoad::no_item_locked(double least_kg, double tare_kg,
                                               double net_kg) const {
    const double floor = least_kg > 0 ? least_kg : kFloorDivisions * division_locked();
    bool rose = true;
    // Watched from the empty pan, the load is an item only if one rise brought that much net
    // onto it at once, more than a division: a pan that creeps comes up a division or a few at a
    // time. A load found after a gap may have come any way.
    if (loaded_ && empty_seen_ && !found_at_) {
        const double division = division_bound_locked();
        const auto item_size = [&](const Rise& r) {
            return r.to_kg - std::max(r.from_kg, tare_kg) >= floor - kWeightSlack &&
                   r.to_kg - r.from_kg > division + kWeightSlack;
        };
        // The rise still moving counts too: a press may come before the item settled.
        rose = std::ranges::any_of(rises_, item_size) ||
               (stood_kg_ && last_kg_ && item_size({*stood_kg_, *last_kg_}));
    }
    if (rose && net_kg >= floor - kWeightSlack) return std::nullopt;
    Refusal refusal{RefusalKind::no_item, {}};
    refusal.net_kg = net_kg;
    refusal.floor_kg = floor;
    return refusal;
}

void PanLoad::compare_locked(double kg, bool stable) {
    const bool has_pack = pack_ || kept_;
    if (!has_pack) return;
    const double division = division_locked();
    const auto& pack = pack_ ? pack_->pack : kept_->pack;
    auto& l = likeness_;
    const double draught = std::max(division, kDraughtKg);
    // As much as the pan may move by one division: before the readings have told the division,
    // a step of the coarsest one they allow may be no more than a flicker.
    const double flicker = std::max(division_bound_locked(), draught);
    // Any reading, settled or not, far from the settled weight is a hand at the item: lifted,
    // perhaps put back, perhaps swapped for one that weighs the same. The station cannot tell
    // which for the rest of the load. A flicker of one division is none.
    const auto settled = l.creep_from ? l.creep_from : pack.gross_kg;
    if (settled && std::abs(kg - *settled) >
                       std::max({kTouchShare * *settled, 2 * kDraughtKg, flicker + kWeightSlack})) {
        l.touched = true;
        l.likely.reset();
    }
    if (!stable) return;
    if (l.touched) {
        // Whatever lies there now, the item recorded does not weigh more than it did: clearly
        // heavier, the load is more than that item. Otherwise no weight tells.
        if (pack.gross_kg && kg > *pack.gross_kg + flicker + kWeightSlack)
            l.likely = Likely::other;
        else
            l.likely.reset();
        l.creep_from = kg;
        return;
    }
    if (l.creep_from) {
        // Watched all along. A draught, an item settling or creeping moves it a little, a
        // flicker moves it a division, before the readings have told the division as much as
        // the coarsest one they allow; a cut takes from it: the pan does these by itself, and the
        // item is still the one recorded. Nothing on the pan grows by itself: a step up further
        // is something more laid on.
        if (kg > *l.creep_from + flicker + kWeightSlack) l.likely = Likely::other;
    } else if (l.likely != Likely::other) {
        // The first settled reading after a gap (a start, the scale's return, a pack pressed on
        // a moving reading): reading as it was recorded, to a division, it is probably the same
        // item; otherwise the station cannot tell what happened meanwhile.
        l.likely = pack.gross_kg && within(kg, *pack.gross_kg, division)
                       ? std::optional(Likely::same)
                       : std::nullopt;
    }
    l.creep_from = kg;
}

void PanLoad::observe_reading(double kg, bool stable) {
    if (!std::isfinite(kg)) return;
    {
        std::lock_guard lock(mutex_);
        last_kg_ = kg;
        last_stable_ = stable;
        scale_up_ = true;
        scale_gone_ = false;
        learn_division_locked(kg);
        if (kg < kEmptyKg) {
            // The pan read empty, watched: the load ends, and the next one begins on it.
            if (loaded_) next_ticket_locked();
            reached_kg_.reset();
            other_reached_kg_.reset();
            loaded_ = false;
            empty_seen_ = true;
            returning_ = false;
            found_at_.reset();
            drop_pack_locked();
            if (kept_) queue_locked({RowChange::Kind::drop_pack, kept_->pack.pack_id});
            kept_.reset();
            likeness_ = {};
            note_rise_locked(kg, stable);
        } else {
            // A load found without a watched empty pan before it: there at the start, or when
            // the scale came back; it stays so until the pan is seen empty, or a pack is
            // recorded for it with the pan watching.
            if (!empty_seen_ && !loaded_)
                found_at_ = returning_ ? FoundAt::scale_return : FoundAt::start;
            loaded_ = true;
            if (kept_) {
                // The pan was never seen empty since the kept pack was recorded: it is the pack
                // of the load found there, whatever it weighs now.
                pack_ = std::move(kept_);
                kept_.reset();
                labelled_ = true;
            }
            compare_locked(kg, stable);
            note_rise_locked(kg, stable);
            if (stable) note_reach_locked(kg);
        }
    }
    publish();
}

void PanLoad::observe_scale_status(std::string_view status) {
    if (status == "connected") {
        std::lock_guard lock(mutex_);
        scale_up_ = true;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Unwatched from now: whatever lies on the pan when the scale comes back may have been
        // put there meanwhile.
        empty_seen_ = false;
        // The scale that answers next may be another (its settings were changed, the simulator
        // gave way to a scale): its division is told by its own readings.
        grams_gcd_ = 0;
        grams_seen_.clear();
        if (scale_up_) returning_ = true;
        scale_gone_ = true;
        likeness_.creep_from.reset();
        // What the pan did meanwhile was not watched: no rise of it is known.
        stood_kg_.reset();
        rises_.clear();
        if (loaded_) found_at_ = FoundAt::scale_return;
    }
    publish();
}

void PanLoad::forget() {
    const auto db = db_.lock();
    auto held =
        db ? db->lock()
           : common::Result<operational::SharedDatabase::Lock>(common::fail("pan: not attached"));
    if (!held) {
        // Nothing to judge by: whatever the pan knew of the records before goes.
        std::lock_guard lock(mutex_);
        pack_.reset();
        kept_.reset();
        likeness_ = {};
        queue_locked({RowChange::Kind::drop_all});
    } else {
        // The items lifted unlabelled are those the records now keep: a lift told of records
        // swapped out goes with them, and comes back with them.
        auto lifts = read_lifts(held->connection());
        if (!lifts && events_)
            events_->log("pan", "WARN", "pan lifts not read: " + lifts.error().text);
        // Judged against the records as they are now, under their lock, so no record is half
        // way meanwhile: a pack recorded since the switch, in the records it made, stays the
        // load's with its row; anything else the pan knew (and any row the swap brought back)
        // goes.
        sqlite::Connection& conn = held->connection();
        std::optional<std::int64_t> shown;
        {
            std::lock_guard lock(mutex_);
            if (pack_)
                shown = pack_->pack.pack_id;
            else if (kept_)
                shown = kept_->pack.pack_id;
        }
        bool live = false;
        if (shown) {
            auto stmt = conn.prepare_cached(std::string(kLiveRow) + " WHERE pan_load.pack_id = ?1");
            if (stmt && (*stmt)->bind_all({*shown})) {
                auto row = (*stmt)->step();
                live = row && *row;
                (*stmt)->reset();
            }
        }
        std::lock_guard lock(mutex_);
        if (lifts) take_lifts_locked(std::move(lifts->lifts), lifts->next);
        const bool same = shown && ((pack_ && pack_->pack.pack_id == *shown) ||
                                    (!pack_ && kept_ && kept_->pack.pack_id == *shown));
        if (!(live && same)) {
            pack_.reset();
            kept_.reset();
            likeness_ = {};
            if (auto s = conn.exec("DELETE FROM pan_load;"); !s && events_)
                events_->log("pan", "WARN", "pan row not cleared: " + s.error().text);
            row_order_ = ++order_;
        }
    }
    publish();
}

void PanLoad::set_auto_print_reach(std::optional<AutoPrintReach> reach) {
    {
        std::lock_guard lock(mutex_);
        reach_ = std::move(reach);
        // The scale tells a settled reading once: a load lying there settled counts as soon as
        // the reach takes it in. One that settled within the reach before stays counted.
        if (loaded_ && last_stable_ && last_kg_ && !scale_gone_) note_reach_locked(*last_kg_);
    }
    // Whether what lies there is an item is told by the reach's product.
    publish();
}

void PanLoad::dismiss_lift(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        const auto lift = std::ranges::find(lifted_, id, &UnlabelledLift::id);
        if (lift == lifted_.end()) return;
        queue_locked({RowChange::Kind::drop_lift, 0, 0, *lift});
        lifted_.erase(lift);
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
                                                          LoadTicket ticket,
                                                          const ItemAsked& item) {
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
    // The operator's "record another" answers a load that has had its pack: it was an item.
    std::optional<double> least;
    if (asked != Asked::confirmed) {
        auto read = least_weight_of(conn, item.product_id);
        if (!read) return std::unexpected(read.error());
        least = *read;
    }
    std::lock_guard lock(mutex_);
    // Whether the load is an item is its product's to say, as the record names it, not the
    // working screen's reach.
    auto view = view_locked();
    view.no_item = false;
    if (auto refused = refusal_of(view, asked, ticket)) return refused;
    if (!least) return std::optional<Refusal>{};
    // The tare is what the record leaves off the gross.
    return no_item_locked(*least, item.gross_kg - item.net_kg, item.net_kg);
}

common::Result<std::optional<PanLoad::Taken>> PanLoad::take_on(sqlite::Connection& conn,
                                                               LoadTicket ticket,
                                                               const PanPack& pack, bool& gone) {
    Taken taken;
    taken.pack_id = pack.pack_id;
    PanPack kept = pack;
    {
        std::lock_guard lock(mutex_);
        // The load went while its pack was being recorded: the record is refused and rolled
        // back, and the item that left is told as lifted without a label.
        if (ticket.load != ticket_) {
            gone = true;
            return std::optional<Taken>{};
        }
        // Only a load has a pack: one recorded while the pan reads empty (a fixed weight, a
        // task's item pressed with nothing on the scale) is not the pack of whatever is put on
        // next.
        if (!loaded_) return std::optional<Taken>{};
        // The gross the pan read when the pack was recorded, where it had settled: what the
        // question names as the weight then, and what the item is compared with after a gap.
        // A label's own gross may be another (a fixed weight's label states its nominal).
        if (last_stable_ && last_kg_)
            kept.gross_kg = last_kg_;
        else if (!kept.gross_kg)
            kept.gross_kg = last_kg_;
        taken.labelled_before = labelled_;
        taken.pack_before = pack_;
        taken.likeness_before = likeness_;
        taken.other_reached_before = std::exchange(other_reached_kg_, std::nullopt);
        pack_ = KeptPack{kept, false};
        labelled_ = true;
        kept_.reset();
        taken.row_order_before = row_order_;
        row_order_ = taken.row_order = ++order_;
        // Recorded for what lies there now, with the pan watching: a load found after a gap is
        // found no more, and the words speak of this pack as of any other.
        taken.found_at_before = found_at_;
        found_at_.reset();
        // Recorded on a settled reading, the item lies there as it was weighed; on a moving
        // one, it is the load's pack all the same, and the next settled reading is compared.
        likeness_ = last_stable_ && last_kg_ ? Likeness{Likely::same, *last_kg_} : Likeness{};
        // An item told as lifted without a label, put back: its notice goes with this pack.
        if (kept.gross_kg) taken.lift = lift_of_weight_locked(*kept.gross_kg);
        if (taken.lift) std::erase(lifted_, *taken.lift);
    }
    const auto write = [&conn](std::string_view sql,
                               std::initializer_list<sqlite::Value> values) -> common::Status {
        auto stmt = conn.prepare_cached(sql);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto s = (*stmt)->execute(values); !s) return std::unexpected(s.error());
        return common::ok();
    };
    if (auto s = write("INSERT OR REPLACE INTO pan_load (id, pack_id, number, gross_kg) VALUES (1, "
                       "?1, ?2, ?3)",
                       {kept.pack_id, kept.number, kept.gross_kg.value_or(0)});
        !s) {
        end_take(taken, false);
        return common::fail("keep pack of the load on the pan", s.error());
    }
    if (taken.lift) {
        if (auto s = write("DELETE FROM pan_lifts WHERE id = ?1",
                           {static_cast<std::int64_t>(taken.lift->id)});
            !s) {
            end_take(taken, false);
            return common::fail("keep pack of the load on the pan", s.error());
        }
    }
    return std::optional<Taken>{std::move(taken)};
}

void PanLoad::end_take(const Taken& taken, bool committed) {
    {
        std::lock_guard lock(mutex_);
        if (!committed && taken.lift) {
            // Still told, in its place; its row is back with the rollback, or written again
            // should its first write have passed it over meanwhile.
            lifted_.insert(
                std::ranges::find_if(
                    lifted_, [&](const UnlabelledLift& lift) { return lift.id > taken.lift->id; }),
                *taken.lift);
            queue_locked({RowChange::Kind::add_lift, 0, 0, *taken.lift});
        }
        // Rolled back, the row is as it was before this take.
        if (!committed && row_order_ == taken.row_order) row_order_ = taken.row_order_before;
        // Another load came meanwhile: the pack is no longer the pan's either way.
        if (pack_ && pack_->pack.pack_id == taken.pack_id && !pack_->committed) {
            if (committed) {
                pack_->committed = true;
            } else {
                pack_ = taken.pack_before;
                labelled_ = taken.labelled_before;
                likeness_ = taken.likeness_before;
                other_reached_kg_ = taken.other_reached_before;
                if (loaded_ && !empty_seen_) found_at_ = taken.found_at_before;
            }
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
        const bool of_lifts =
            change.kind == RowChange::Kind::add_lift || change.kind == RowChange::Kind::drop_lift;
        {
            // Under the records' lock no record is half way: a row written by a record after
            // this change was made is that record's, and stays; a lift withdrawn by a pack
            // meanwhile is not written.
            std::lock_guard pan_lock(mutex_);
            if (!of_lifts && row_order_ > change.order) continue;
            if (change.kind == RowChange::Kind::add_lift &&
                std::ranges::find(lifted_, change.lift) == lifted_.end())
                continue;
        }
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
            case RowChange::Kind::add_lift:
                done = run("INSERT OR REPLACE INTO pan_lifts (id, kg) VALUES (?1, ?2)",
                           {static_cast<std::int64_t>(change.lift.id), change.lift.kg});
                break;
            case RowChange::Kind::drop_lift:
                done = run("DELETE FROM pan_lifts WHERE id = ?1",
                           {static_cast<std::int64_t>(change.lift.id)});
                break;
        }
        // The row only matters at the next start, where an empty pan drops it.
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
