#pragma once
// What the station knows about the load on the scale's pan, in one place for every screen of
// both front ends: whether a load lies on it, whether the pan was seen empty before it, and the
// pack the load already has. A load that has its pack is never recorded again by itself,
// whichever screen, page or program run asks.
//
// One load is told from the next by its weight as much as by an empty pan: a pack keeps the
// gross the load settled at when it was recorded, and a settled (stable) reading further than
// kSameLoadKg from it is another load (swapped directly, laid beside, a scrap left after the
// lift). Such a load has no pack, and, as the pan was not seen empty before it, it is recorded
// only by a press. A load without a pack may settle anew (an item trimmed into its tolerance):
// it is the same load, and its pack takes the weight it settled at last.
//
// The pack of the load is kept in the one-row table pan_load of the operational database,
// written in the pack's own record transaction (record_pack_on_pan), so no kill can split the
// pack from the pan. The pan emptied or another load clears it off the reading path, on the
// pan's own writer thread. After a start the kept pack is the load's only when the first
// settled reading matches its gross; anything else drops it. That the pan was seen empty is
// never kept: a load found on the pan at the start (or when the scale comes back) was there
// before, and is recorded only by a press.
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

namespace pan {

// Under this the pan is empty.
inline constexpr double kEmptyKg = 0.01;
// A few divisions of the scale: a settled reading within this of the load's gross is the same
// load (a drift of ±4 g stays one load), one further off is another load.
inline constexpr double kSameLoadKg = 0.005;
// Where earlier programs kept the pan's pack; removed when the pan attaches to the records.
inline constexpr std::string_view kLeftoverFile = "pan-load.json";

// The pack recorded for the load on the pan.
struct PanPack {
    std::int64_t pack_id = 0;
    std::string number;

    bool operator==(const PanPack&) const = default;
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

    // A load lies on the pan, the pan was seen empty before it and it got no pack yet.
    bool may_record_by_itself() const { return loaded && seen_empty && !pack && !labelled; }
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
    no_load,          // nothing lies on the pan, or the load the ticket named is gone
};

// "has-pack", "before-start", "not-after-empty", "no-load".
std::string_view refusal_name(RefusalKind kind);

struct Refusal {
    RefusalKind kind = RefusalKind::no_load;
    std::optional<PanPack> pack;  // of has_pack

    bool operator==(const Refusal&) const = default;
};

// The answer of `view` to a pack asked for `asked` by the holder of `ticket`: automatic is
// allowed only for a load that lies on the pan, came after the pan was seen empty, is the
// ticket's and got no pack yet; a press is refused only for a load that has its pack; a
// confirmed press always records.
std::optional<Refusal> refusal_of(const PanView& view, Asked asked, LoadTicket ticket);

// {"loaded", "seenEmpty", "beforeStart", "mayRecordByItself", "pack": null | {"packId",
// "number"}}: the command desktop_get_pan_load and the event "pan-load".
json::OrderedJson pan_load_json(const PanView& view);

class PanLoad {
  public:
    // Knows no records yet: every load counts as there before, with no pack.
    static std::shared_ptr<PanLoad> create(std::shared_ptr<common::RuntimeEventSink> events);
    ~PanLoad();
    PanLoad(const PanLoad&) = delete;
    PanLoad& operator=(const PanLoad&) = delete;

    // Reads the kept pack from the records (only a live pack of table pack: a deleted one, one
    // a reset removed, an id no pack has is no pack of the pan, and its row goes), removes a
    // leftover pan-load.json of `data_dir` and starts the writer that clears the row when the
    // pan empties. Errors: the database's.
    common::Status attach(std::shared_ptr<const operational::SharedDatabase> db,
                          const std::filesystem::path& data_dir);

    PanView view() const;
    LoadTicket ticket() const;
    bool may_record_by_itself() const;

    // A scale reading of `kg` gross; only a `stable` one tells one load from another.
    void observe_reading(double kg, bool stable);
    // A scale status ("connected", "connecting", "reconnecting", "disconnected"): anything but
    // a connected scale leaves the pan unwatched, so its next load counts as there before.
    void observe_scale_status(std::string_view status);
    // The records were emptied or swapped (a reset, a demonstration's entry or exit): the load
    // has no pack of them, and counts as there before.
    void forget();
    // Pack `pack_id` was deleted: it is no pack of the load any more.
    void forget_pack(std::int64_t pack_id);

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

    // The load's pack with the gross it was recorded at; `settled` false while that gross is a
    // reading taken before the load came to rest (the first settled one replaces it).
    struct KeptPack {
        PanPack pack;
        double gross_kg = 0;
        bool settled = true;
        bool committed = true;  // false while its record transaction is still open
    };
    // What the writer thread does with the row of table pan_load.
    struct RowChange {
        enum class Kind { drop_pack, drop_all, settle } kind;
        std::int64_t pack_id = 0;
        double gross_kg = 0;
    };

    // What taking a pack inside its transaction replaced, put back when it does not commit.
    struct Taken {
        std::int64_t pack_id = 0;
        bool labelled_before = false;
        std::optional<KeptPack> pack_before;
        std::optional<double> labelled_gross_before;
        std::optional<std::uint64_t> past_load;  // a load gone since its ticket was taken
    };
    // A load that has gone from the pan, for the automatic pack still on its way to it.
    struct PastLoad {
        std::uint64_t ticket = 0;
        bool may_record_by_itself = false;
        bool labelled = false;
    };

    // Inside a record transaction (record_pack_on_pan), on its connection: the pack the load
    // has is checked against the records (a deleted pack, or one of records swapped since, is
    // none), and the answer to `asked` given.
    common::Result<std::optional<Refusal>> decide_on(sqlite::Connection& conn, Asked asked,
                                                     LoadTicket ticket);
    // The pack just inserted becomes the load's when `ticket` still names the load on the pan
    // (its row written on `conn`); none when it is no load's pack.
    common::Result<std::optional<Taken>> take_on(sqlite::Connection& conn, LoadTicket ticket,
                                                 const PanPack& pack);
    // After the transaction: its pack stays the load's, or what it replaced comes back.
    void end_take(const Taken& taken, bool committed);

    explicit PanLoad(std::shared_ptr<common::RuntimeEventSink> events)
        : events_(std::move(events)) {}
    PanView view_locked() const;
    void drop_pack_locked();
    void another_load_locked(double kg);
    void next_ticket_locked();
    void queue_locked(RowChange change);
    void publish();
    void write_rows(std::stop_token stop);

    std::shared_ptr<common::RuntimeEventSink> events_;
    std::weak_ptr<const operational::SharedDatabase> db_;

    mutable std::mutex mutex_;
    bool loaded_ = false;
    bool empty_seen_ = false;  // empty, watched, since the start, the scale's return or a swap
    bool swapped_ = false;     // this load came by a swap, not after an empty pan
    bool labelled_ = false;
    std::uint64_t ticket_ = 0;
    double last_kg_ = 0;
    std::optional<double> load_gross_;      // the load's last settled reading
    std::optional<double> labelled_gross_;  // its pack's gross (the pack deleted since included)
    std::deque<PastLoad> past_;             // the last loads gone, newest last
    std::optional<KeptPack> pack_;
    std::optional<KeptPack> kept_;  // read at the start, until a settled reading decides
    std::deque<RowChange> changes_;
    std::condition_variable_any changed_;

    std::mutex publish_mutex_;
    std::optional<json::OrderedJson> published_;

    std::jthread writer_;  // last: stopped and joined before the state it reads goes
};

}  // namespace pan
