#pragma once
// Which page works the station. Every page of the station (its own window, a browser beside it)
// names itself with an id it keeps across its reloads. Production (recording, printing, boxes,
// deletes, the product choice, the demonstration switches) is granted to one page at a time: the
// newest that opened or reloaded, or the one whose operator took the work over. Every other page
// watches, and its production calls are refused here, before their command runs, so they leave
// nothing behind.
//
// A page is open while one of its event streams is. A page that goes (closed, or reloaded) says
// so as it goes; once the working page said so and its last stream ended, the work waits the
// short grace for it (a reload comes back within it). A working page whose streams merely
// dropped (a lost connection: its event stream reconnects by itself within a few seconds) keeps
// the work for the much longer away limit, so a blip never hands the line to another page. Past
// either, the newest page still open takes the work by itself; with none open nobody works until
// a page opens. Every change of the working page, and every stream that opens, is told through
// `Announce` with {"page": <id> | null, "turn": n, "run": <text>}: `turn` grows with every
// change, so a page that hears of two changes out of order (an event and a call's answer) keeps
// the later one; `run` names this run of the station, whose turns start again from 0.
//
// A call that carries no Origin does not come from a page (a maintenance script or a test with
// the station's token): the grant does not hold it back. A page's call that names no page id is
// refused as one of a page that does not work.
//
// Thread-safe: calls come in on the server's threads, the hand-over runs on a thread of its own.

#include "webview/shell/events.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace shell {

// How long the station waits for a working page that said it goes before it hands the work on:
// long enough for a reload to open its stream again.
inline constexpr std::chrono::milliseconds kWorkHandOnGrace{2000};
// How long a working page whose streams ended without a word keeps the work: clearly longer than
// a connection blip (the page's event stream reconnects about 3 s after it lost it), short
// enough that a page that died unheard (its renderer killed) does not keep the line idle long.
inline constexpr std::chrono::milliseconds kWorkAwayLimit{12000};

// The refusal of a production call from a page that does not work the station.
inline constexpr std::string_view kWorkedElsewhere = "Станция работает в другом окне";

// Who sent a call.
struct Caller {
    bool page = false;  // the request came from a browser page (it carried an Origin)
    std::string id;     // the page's own id, empty when it named none
};

class WorkGrant {
  public:
    using Announce = std::function<void(const nlohmann::ordered_json& payload)>;
    using Production = std::function<bool(std::string_view command, const nlohmann::json& args)>;

    // `grace`: the wait for a page that said it goes; `away`: for one whose streams dropped.
    WorkGrant(std::chrono::milliseconds grace, std::chrono::milliseconds away, Announce announce);
    ~WorkGrant();
    WorkGrant(const WorkGrant&) = delete;
    WorkGrant& operator=(const WorkGrant&) = delete;

    // Which calls are production; none is until this is set.
    void set_production(Production production);

    // An id a page may name itself by: 1 to 64 letters, digits, '-' or '_'.
    static bool valid_page_id(std::string_view id);

    // The event stream `stream` of page `page` opened (an invalid id: no page's), or ended.
    // `visit` names this load of the page (a reload is another visit under the same id).
    void stream_opened(StreamId stream, const std::string& page, const std::string& visit = {});
    void stream_ended(StreamId stream);

    // The visit `visit` of page `page` says it goes (the page is closed or reloaded): once its
    // streams ended the work waits only the short grace for it.
    void page_going(const std::string& page, const std::string& visit = {});

    // The page opened or reloaded, or its operator takes the work over: it works from now on.
    // False for an invalid id.
    bool take(const std::string& page);

    struct Holder {
        std::string page;  // empty when no page works
        std::uint64_t turn = 0;
        std::string run;
    };
    // The page that works now.
    Holder holder() const;
    std::string working() const { return holder().page; }

    // The refusal text of `command` with `args` from `caller`, or nothing when it may run.
    std::optional<std::string> refusal(std::string_view command, const nlohmann::json& args,
                                       const Caller& caller) const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Page {
        int streams = 0;
        std::uint64_t opened = 0;          // the order in which pages opened or took the work
        std::string last_visit;            // of the stream that opened last
        std::optional<std::string> going;  // the visit that said it goes
    };
    struct Stream {
        std::string page;
        std::string visit;
    };

    // Under the lock: the working page becomes `page`; answers whether that is a change.
    bool grant_locked(const std::string& page);
    // Under the lock: the work is handed on `after` from now, unless an earlier hand-on is due.
    void hand_on_within_locked(std::chrono::milliseconds after);
    // Under the lock: the newest open page, empty when none.
    std::string newest_open_locked() const;
    // Tells the working page as it is now: two changes told from two threads never leave the
    // pages with the older one.
    void announce_current();
    void hand_on_loop(std::stop_token stop);

    const std::chrono::milliseconds grace_;
    const std::chrono::milliseconds away_;
    const std::string run_;
    const Announce announce_;
    std::mutex announce_mutex_;  // one announcement at a time
    mutable std::mutex mutex_;   // guards everything below
    std::condition_variable_any hand_on_cv_;
    Production production_;
    std::map<std::string, Page, std::less<>> pages_;
    std::map<StreamId, Stream> streams_;
    std::string working_;
    std::uint64_t turn_ = 0;
    std::uint64_t next_order_ = 1;
    // When the work is handed on, while the working page has no stream open.
    std::optional<Clock::time_point> hand_on_at_;
    std::jthread hand_on_;  // last: it stops and joins before the members it reads go
};

}  // namespace shell
