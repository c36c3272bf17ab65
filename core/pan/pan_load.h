#pragma once
// What the station knows about the load on the scale's pan, in one place for every screen of
// both front ends: whether a load lies on it, how it came there, and the pack it has had.
//
// One load is what lies on the pan between two empty readings the station watched: whatever
// is laid on, added, trimmed or swapped in between without the pan reading empty is the same
// load. Only a load that began on a watched empty pan is recorded by itself, once; a load that
// has had a pack is never recorded again by itself, and a press on it asks first (the refusal
// names the pack, the gross the pan read when it was recorded and the reading now). The weight
// never decides whether a load gets a pack: it only says whether the item now is likely the one
// labelled (`likely`), for the words. Only steps the pan makes by itself keep it the same item
// (a draught or creep of a few grams, a cut downwards); a step up is likely another; a reading
// far from the settled weight (a hand lifting the item, which reads about half of it, another
// laid on) leaves the station unsure for the rest of the load, unless what settles then is
// clearly heavier than the item recorded (likely another), and so does a gap in watching (a
// start, the scale's return) unless the item reads as it was recorded, to a division.
//
// A load that settled where the automatic print could have labelled it (`AutoPrintReach`, set
// by the front end that works the station and kept while it is away) and left the pan with no
// pack, or whose pack is likely another item's (it last settled clearly heavier than the item
// labelled: one swapped in without the pan seen empty, a swap quicker than the scale's readings),
// is kept as an `UnlabelledLift` until a front end has shown and closed it, or until a load
// of its weight gets its pack (the item put back): no item leaves the pan unlabelled unseen,
// whether it was lifted during a take-over, a reload, before the automatic print was armed again
// or while no page listened. Nothing is recorded for it. The lifts are kept in table pan_lifts,
// so a start tells those no front end closed before the stop.
//
// A record names its load by the ticket of the pan's answer it was decided on: a record whose
// load has left the pan (the item lifted or swapped while the record was on its way, or a page
// that kept an answer from before its connection was lost) records nothing and is refused as
// `load_gone`, so one item's answer never records another item, and the item that left is told
// as lifted without a label where it settled within reach.
//
// Not every reading that lies on the pan is an item. A pan that creeps up from empty (crumbs in
// a tray, a wet pan, a cheap scale's temperature drift) reads a weight that no hand put there;
// the scale moves it a division or a few at a time. A load is an item only when its net reaches
// the least weight of a pack (`min_weight_grams`, where set above 0; otherwise kFloorDivisions of
// the scale's division, the least load a class III trade scale may weigh) and it came onto the
// pan in one rise of at least that net, larger than one division: otherwise nothing is recorded
// for it, by itself or by a press (refused as `no_item`, whose words say to zero the scale or put
// the item on), nor is it told as lifted. A fixed-weight product keeps its own tolerance.
//
// The pack of the load is kept in the one-row table pan_load of the operational database,
// written in the pack's own record transaction (record_pack_on_pan), so no kill can split the
// pack from the pan; the pan read empty clears it, off the reading path, on the pan's own
// writer thread. After a start the kept pack is the pack of the load found on the pan (the pan
// was never seen empty since), whatever it weighs now. That the pan was seen empty is never
// kept: a load found at the start, or when the scale comes back, is recorded only by a press.
// What the pan forgets is forgotten in order: no row a later record wrote is removed by an
// earlier change.
//
// Fed by the station's event sink with every "scale-reading" and "scale-status" before the host
// sees them, so a host that reads the state on a reading sees that reading in it. Each change
// of what the pan answers is emitted as "pan-load" (pan_load_json). Any thread.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pan {

// Under this the pan is empty.
inline constexpr double kEmptyKg = 0.01;
// Without a least weight of its product, an item weighs at least so many of the scale's
// divisions: a class III trade scale may not weigh less (20 g on a scale of 1 g, 200 g on one of
// 10 g, 400 g on one of 20 g).
inline constexpr int kFloorDivisions = 20;
// Where earlier programs kept the pan's pack; removed when the pan attaches to the records.
inline constexpr std::string_view kLeftoverFile = "pan-load.json";

// The pack recorded for the load on the pan.
struct PanPack {
    std::int64_t pack_id = 0;
    std::string number;
    std::optional<double> gross_kg;  // the gross it was recorded at

    bool operator==(const PanPack&) const = default;
};

// Why a load that has had no pack may not be recorded by itself, although nothing was recorded
// for it: it lay on the pan when the station started, or when the scale came back.
enum class FoundAt { start, scale_return };

// For a load that has a pack: the reading now is probably the item that pack was recorded for,
// or probably another; none where the station cannot tell. Words only.
enum class Likely { same, other };

// Where the automatic print of the working front end would label a settled load by itself: a
// product with its label chosen, the automatic print on, the printer able. A reading of no more
// than `over_kg` is tare alone (no pack); a screen that prints only within a window of gross
// weights (a fixed weight's tolerance) names it. A screen that weighs its product names the
// product's tare and least weight (0: none set), by which the pan tells an item from a pan that
// crept up by itself; a fixed-weight screen names none and keeps its window.
struct AutoPrintReach {
    double over_kg = kEmptyKg;
    std::optional<double> min_kg;
    std::optional<double> max_kg;
    double tare_kg = 0;
    std::optional<double> least_net_kg;

    bool reaches(double kg) const;
    bool operator==(const AutoPrintReach&) const = default;
};

// A load that settled within the automatic print's reach and left the pan with no pack.
struct UnlabelledLift {
    std::uint64_t id = 0;  // its own, kept across starts
    double kg = 0;         // its last settled gross within reach

    bool operator==(const UnlabelledLift&) const = default;
};

// Names one load: a load lifted or swapped between taking a ticket and recording its pack makes
// the ticket stale, and the pack is not the load's that lies there now.
struct LoadTicket {
    std::uint64_t load = 0;

    bool operator==(const LoadTicket&) const = default;
};

struct PanView {
    bool loaded = false;        // the last reading was a load (none read yet: false)
    bool seen_empty = false;    // the pan was seen empty, watched, just before this load
    bool before_start = false;  // this load was there at the start or the scale's return
    bool labelled = false;      // a pack was recorded for this load (one deleted since included)
    std::optional<PanPack> pack;
    LoadTicket ticket;
    std::optional<FoundAt> found_at;  // of a load that did not begin on a watched empty pan
    std::optional<double> now_kg;  // the last reading; none before one or while the scale is gone
    std::optional<Likely> likely;  // of a load that has a pack
    std::vector<UnlabelledLift> lifted;  // oldest first
    // By the working screen's reach: the load is no item (its net under the floor, or it crept
    // up without a rise of an item's size), and the floor it was judged by.
    bool no_item = false;
    std::optional<double> item_floor_kg;

    // A load lies on the pan, the pan was seen empty before it, it is an item and it got no pack
    // yet.
    bool may_record_by_itself() const {
        return loaded && seen_empty && !pack && !labelled && !no_item;
    }
};

// How a pack of the load was asked for.
enum class Asked {
    automatic,  // the automatic print of a stable load
    press,      // a press of the print button
    confirmed,  // the operator answered "record another" for a load that has its pack
};

// "automatic", "press", "confirmed"; none for any other text.
std::optional<Asked> asked_from(std::string_view text);

enum class RefusalKind {
    has_pack,         // the load has its pack (named); a press asks before another
    before_start,     // the load lay there at the start or the scale's return
    not_after_empty,  // the pan was not seen empty before this load (a swap, a scrap), or the
                      // load was labelled already
    no_load,          // nothing lies on the pan
    load_gone,        // the load the ticket named has left the pan: another lies there, or none
    no_item,          // what lies there is no item: under the floor, or it crept up by itself
};

// "has-pack", "before-start", "not-after-empty", "no-load", "load-gone", "no-item".
std::string_view refusal_name(RefusalKind kind);

struct Refusal {
    RefusalKind kind = RefusalKind::no_load;
    std::optional<PanPack> pack;  // of has_pack
    // Of has_pack: what the question says beside the pack.
    std::optional<double> now_kg;
    std::optional<Likely> likely;
    std::optional<FoundAt> found_at;  // the load lay there at the start or the scale's return
    // Of no_item: the net asked for and the floor an item reaches.
    std::optional<double> net_kg;
    std::optional<double> floor_kg;

    bool operator==(const Refusal&) const = default;
};

// The answer of `view` to a pack asked for `asked` by the holder of `ticket`: a ticket of a load
// that has left is refused whatever is asked; automatic is allowed only for a load that lies on
// the pan, came after the pan was seen empty, is an item and got no pack yet; a press is refused
// only for a load that has its pack; a confirmed press always records. Whether a load is an item
// by its product is decided again as it is recorded (record_pack_on_pan).
std::optional<Refusal> refusal_of(const PanView& view, Asked asked, LoadTicket ticket);

// "start", "scale-return"; "same", "other".
std::string_view found_at_name(FoundAt found);
std::string_view likely_name(Likely likely);

// {"packId", "number", "grossKg"}: grossKg null while unknown.
json::OrderedJson pan_pack_json(const PanPack& pack);

// {"loaded", "seenEmpty", "beforeStart", "mayRecordByItself", "ticket", "pack": null |
// pan_pack_json, "foundAt": null | "start" | "scale-return", "nowKg": null | kg, "likely": null |
// "same" | "other", "liftedUnlabelled": [{"id", "kg"}], "noItem", "itemFloorKg": null | kg}: the
// command desktop_get_pan_load and the event "pan-load". "ticket" names the load this answer is
// of: a front end that records what it saw sends it back, so a record that arrives after its
// load has left is refused instead of taken for the load lying there now.
json::OrderedJson pan_load_json(const PanView& view);

// {"overKg", "minKg": null | kg, "maxKg": null | kg, "tareKg": kg (0 when left out),
// "leastNetKg": null | kg}; null for none. Errors: "pan reach: .." for anything else.
common::Result<std::optional<AutoPrintReach>> reach_from(const json::Json& value);

class PanLoad {
  public:
    // Knows no records yet: every load counts as there before, with no pack.
    static std::shared_ptr<PanLoad> create(std::shared_ptr<common::RuntimeEventSink> events);
    ~PanLoad();
    PanLoad(const PanLoad&) = delete;
    PanLoad& operator=(const PanLoad&) = delete;

    // Reads the kept pack from the records (only a live pack of table pack: a deleted one, one
    // a reset removed, an id no pack has is no pack of the pan, and its row goes) and the lifts
    // no front end closed, removes a leftover pan-load.json of `data_dir` and starts the writer
    // that clears the row when the pan empties and keeps the lifts. Errors: the database's.
    common::Status attach(std::shared_ptr<const operational::SharedDatabase> db,
                          const std::filesystem::path& data_dir);

    PanView view() const;
    LoadTicket ticket() const;
    bool may_record_by_itself() const;

    // A scale reading of `kg` gross; an empty one ends the load, a `stable` one is what the
    // likely item is told by.
    void observe_reading(double kg, bool stable);
    // A scale status ("connected", "connecting", "reconnecting", "disconnected"): anything but
    // a connected scale leaves the pan unwatched, so its next load counts as there before.
    void observe_scale_status(std::string_view status);
    // The records were emptied or swapped (a reset, a demonstration's entry or exit): the load
    // has no pack of them, and the lifts are those the records keep now. The scale was not
    // touched: the pan it watched empty stays watched.
    void forget();
    // Pack `pack_id` was deleted: it is no pack of the load any more.
    void forget_pack(std::int64_t pack_id);

    // Where the automatic print of the working front end reaches now; none while it would label
    // nothing by itself. Kept until changed: a page away (reloading, taken over) leaves its last
    // word standing.
    void set_auto_print_reach(std::optional<AutoPrintReach> reach);
    // The lift `id` was shown and closed: no front end tells it again.
    void dismiss_lift(std::uint64_t id);

    // "scale-reading" and "scale-status" events update the state; every event goes on to
    // `inner` afterwards.
    class WatchingSink final : public common::RuntimeEventSink {
      public:
        WatchingSink(std::shared_ptr<PanLoad> pan, common::RuntimeEventSink& inner)
            : pan_(std::move(pan)), inner_(inner) {}
        void emit(const common::RuntimeEvent& event) override;
        void log(std::string_view target, std::string_view level,
                 std::string_view message) override {
            inner_.log(target, level, message);
        }

      private:
        std::shared_ptr<PanLoad> pan_;
        common::RuntimeEventSink& inner_;
    };

  private:
    friend class PanRecording;

    // The load's pack with the gross it was recorded at.
    struct KeptPack {
        PanPack pack;
        bool committed = true;  // false while its record transaction is still open
    };
    // What the writer thread does with the row of table pan_load, or with table pan_lifts.
    struct RowChange {
        enum class Kind { drop_pack, drop_all, add_lift, drop_lift } kind;
        std::int64_t pack_id = 0;
        std::uint64_t order = 0;  // of the change among the row's writes
        UnlabelledLift lift;      // of add_lift and drop_lift
    };
    // One rise of the load between two settled readings: from where the pan stood (lowered by
    // any reading under it meanwhile) to where it settled.
    struct Rise {
        double from_kg = 0;
        double to_kg = 0;
    };
    // What the pan is asked to record, for whether the load is an item of its product.
    struct ItemAsked {
        std::int64_t product_id = 0;
        double gross_kg = 0;
        double net_kg = 0;
    };
    // How the reading now compares with the item the load's pack was recorded for.
    struct Likeness {
        std::optional<Likely> likely;
        // The last settled reading watched since the pack without a gap; each step from it to
        // the next one the pan can make by itself keeps the item (a drift, a flicker, a trim).
        std::optional<double> creep_from;
        // A reading far from the settled weight was seen: a hand was at the item.
        bool touched = false;
    };

    // What taking a pack inside its transaction replaced, put back when it does not commit.
    struct Taken {
        std::int64_t pack_id = 0;
        bool labelled_before = false;
        std::optional<KeptPack> pack_before;
        Likeness likeness_before;
        std::optional<UnlabelledLift> lift;  // of the item put back, withdrawn by its pack
        std::uint64_t row_order_before = 0;
        std::uint64_t row_order = 0;  // of this take's write
        std::optional<FoundAt> found_at_before;
        std::optional<double> other_reached_before;
    };

    // Inside a record transaction (record_pack_on_pan), on its connection: the pack the load
    // has is checked against the records (a deleted pack, or one of records swapped since, is
    // none), and the answer to `asked` given; a pack asked for no load's pack, automatic or
    // pressed, is refused where the load is no item of its product.
    common::Result<std::optional<Refusal>> decide_on(sqlite::Connection& conn, Asked asked,
                                                     LoadTicket ticket, const ItemAsked& item);
    // The pack just inserted, recorded at `gross_kg`, becomes the load's when `ticket` still
    // names the load on the pan (its row written on `conn`, and the lift of the item put back
    // withdrawn); none when it is no load's pack (the pan reads empty). `gone`: the ticket's load
    // left meanwhile, and the record is to be refused.
    common::Result<std::optional<Taken>> take_on(sqlite::Connection& conn, LoadTicket ticket,
                                                 const PanPack& pack, bool& gone);
    // After the transaction: its pack stays the load's, or what it replaced comes back.
    void end_take(const Taken& taken, bool committed);

    explicit PanLoad(std::shared_ptr<common::RuntimeEventSink> events)
        : events_(std::move(events)) {}
    PanView view_locked() const;
    void drop_pack_locked();
    void next_ticket_locked();
    void queue_locked(RowChange change);
    void learn_division_locked(double kg);
    double division_locked() const;
    double division_bound_locked() const;
    void compare_locked(double kg, bool stable);
    void note_rise_locked(double kg, bool stable);
    // Of the load on the pan, weighed `net_kg` with the tare `tare_kg`: the refusal when it is no
    // item of a product whose least weight is `least_kg` (0: none set).
    std::optional<Refusal> no_item_locked(double least_kg, double tare_kg, double net_kg) const;
    std::optional<UnlabelledLift> lift_of_weight_locked(double kg) const;
    void note_reach_locked(double kg);
    void end_load_locked();
    void take_lifts_locked(std::vector<UnlabelledLift> lifts, std::uint64_t next);
    void publish();
    void write_rows(std::stop_token stop);

    std::shared_ptr<common::RuntimeEventSink> events_;
    std::weak_ptr<const operational::SharedDatabase> db_;

    mutable std::mutex mutex_;
    bool loaded_ = false;
    bool empty_seen_ = false;  // empty, watched, since the start or the scale's return
    bool scale_up_ = false;    // the scale has been connected in this run
    bool returning_ = false;   // the scale went away since it was up, and no empty pan since
    bool scale_gone_ = false;  // no reading since the scale went away
    bool labelled_ = false;
    std::optional<FoundAt> found_at_;
    std::uint64_t ticket_ = 0;
    std::optional<double> last_kg_;
    bool last_stable_ = false;
    std::int64_t grams_gcd_ = 0;            // of every reading in whole grams, for the division
    std::vector<std::int64_t> grams_seen_;  // the first distinct readings, until enough to trust it
    std::optional<double> stood_kg_;  // where the pan stood before the rise now (Rise::from_kg)
    std::vector<Rise> rises_;         // the load's largest rises, largest first
    std::optional<KeptPack> pack_;
    std::optional<KeptPack> kept_;  // read at the start, the pack of the first load found
    Likeness likeness_;
    std::optional<AutoPrintReach> reach_;
    std::optional<double> reached_kg_;  // the load's last settled gross within reach, no pack
    // Of a load with a pack: its last settled gross within reach, while that reads as another
    // item than the one labelled (one swapped for it without the pan seen empty between).
    std::optional<double> other_reached_kg_;
    std::deque<UnlabelledLift> lifted_;
    std::uint64_t next_lift_ = 1;  // the id of the next lift, above every kept one
    std::uint64_t order_ = 0;      // of the row's writes and changes, in the order they were made
    std::uint64_t row_order_ = 0;  // of the write that made the row as it stands
    std::deque<RowChange> changes_;
    std::condition_variable_any changed_;

    std::mutex publish_mutex_;
    std::optional<json::OrderedJson> published_;

    std::jthread writer_;  // last: stopped and joined before the state it reads goes
};

}  // namespace pan
