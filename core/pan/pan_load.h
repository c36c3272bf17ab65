#pragma once
// What the station knows about the load on the scale's pan, in one place for every screen of
// both front ends: whether a load lies on it, whether the pan has been seen empty since the
// station started or the scale (re)connected, and the pack the load already has. A load that
// has its pack is never recorded again by itself, whichever screen, page or program run asks.
//
// The pack of the load is kept in "pan-load.json" in the data folder (replaced atomically), so
// a station killed or stopped with the item still on the pan knows after its start that this
// item has pack N. The pan being empty clears it. That the pan was seen empty is never kept: a
// load found on the pan at the start (or when the scale comes back) was there before, and is
// recorded only by a press.
//
// Fed by the station's event sink with every "scale-reading" and "scale-status" before the host
// sees them, so a host that reads the state on a reading sees that reading in it. Any thread.

#include "core/common/event_sink.h"
#include "core/common/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pan {

// Under this the pan is empty.
inline constexpr double kEmptyKg = 0.01;
inline constexpr std::string_view kPanLoadFile = "pan-load.json";

// The pack recorded for the load on the pan.
struct PanPack {
    std::int64_t pack_id = 0;
    std::string number;

    bool operator==(const PanPack&) const = default;
};

// Names one load: the pan emptied between taking a ticket and recording its pack makes the
// ticket stale, and the pack is not the load's that lies there now.
struct LoadTicket {
    std::uint64_t load = 0;
};

struct PanView {
    bool loaded = false;      // the last reading was a load (none read yet: false)
    bool seen_empty = false;  // empty since the start or the scale's last (re)connection
    std::optional<PanPack> pack;
    LoadTicket ticket;
};

class PanLoad {
  public:
    // Reads the kept pack of `data_dir`; a file that cannot be read keeps none and is logged as
    // a warning through `events` (may be null), as is a later failed write.
    static std::shared_ptr<PanLoad> open(const std::filesystem::path& data_dir,
                                         std::shared_ptr<common::RuntimeEventSink> events);

    PanView view() const;
    LoadTicket ticket() const;
    // A load lies on the pan, the pan was seen empty before it and it has no pack yet: the
    // automatic print may record it.
    bool may_record_by_itself() const;

    // A scale reading of `kg` gross.
    void observe_reading(double kg);
    // A scale status ("connected", "connecting", "reconnecting", "disconnected"): anything but
    // a connected scale leaves the pan unwatched, so its next load counts as there before.
    void observe_scale_status(std::string_view status);
    // The load named by `ticket` got pack `pack`, kept in the data folder. False when the pan
    // was emptied since the ticket (nothing changes). Errors: the file write's.
    common::Result<bool> record_pack(LoadTicket ticket, PanPack pack);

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
    PanLoad(std::filesystem::path file, std::shared_ptr<common::RuntimeEventSink> events)
        : file_(std::move(file)), events_(std::move(events)) {}
    common::Status keep_locked();

    std::filesystem::path file_;
    std::shared_ptr<common::RuntimeEventSink> events_;
    mutable std::mutex mutex_;
    PanView view_;
};

}  // namespace pan
