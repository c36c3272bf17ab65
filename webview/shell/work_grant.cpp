#include "webview/shell/work_grant.h"

#include <algorithm>

namespace shell {

namespace {

constexpr std::size_t kMaxPageId = 64;

bool page_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

WorkGrant::WorkGrant(std::chrono::milliseconds grace, std::chrono::milliseconds away,
                     Announce announce)
    : grace_(grace),
      away_(away),
      run_(std::to_string(std::chrono::system_clock::now().time_since_epoch().count())),
      announce_(std::move(announce)) {
    hand_on_ = std::jthread([this](std::stop_token stop) { hand_on_loop(std::move(stop)); });
}

WorkGrant::~WorkGrant() {
    hand_on_.request_stop();
    hand_on_cv_.notify_all();
}

void WorkGrant::set_production(Production production) {
    std::lock_guard lock(mutex_);
    production_ = std::move(production);
}

bool WorkGrant::valid_page_id(std::string_view id) {
    return !id.empty() && id.size() <= kMaxPageId && std::ranges::all_of(id, page_id_char);
}

bool WorkGrant::grant_locked(const std::string& page) {
    hand_on_at_.reset();
    if (working_ == page) return false;
    // A page that goes without the work and has no stream open is no page any more.
    if (const auto old = pages_.find(working_); old != pages_.end() && old->second.streams == 0)
        pages_.erase(old);
    working_ = page;
    ++turn_;
    return true;
}

void WorkGrant::hand_on_within_locked(std::chrono::milliseconds after) {
    const auto due = Clock::now() + after;
    if (!hand_on_at_ || due < *hand_on_at_) hand_on_at_ = due;
    hand_on_cv_.notify_all();
}

std::string WorkGrant::newest_open_locked() const {
    const std::pair<const std::string, Page>* newest = nullptr;
    for (const auto& entry : pages_) {
        if (entry.second.streams > 0 && (!newest || entry.second.opened > newest->second.opened))
            newest = &entry;
    }
    return newest ? newest->first : std::string();
}

void WorkGrant::stream_opened(StreamId stream, const std::string& page, const std::string& visit) {
    if (!valid_page_id(page)) return;
    {
        std::lock_guard lock(mutex_);
        streams_[stream] = Stream{page, visit};
        auto [it, fresh] = pages_.try_emplace(page);
        if (fresh) it->second.opened = next_order_++;
        ++it->second.streams;
        it->second.last_visit = visit;
        // A visit that said it goes and is here again (a page restored from the browser's
        // cache) has not gone.
        if (it->second.going == visit) it->second.going.reset();
        if (working_ == page) {
            hand_on_at_.reset();
        } else if (working_.empty()) {
            // Nobody works (the station just started, or every page had gone): the page that
            // comes takes the work, as the newest page left would.
            grant_locked(page);
        }
    }
    // Told on every stream that opens, so a page whose stream came back learns what changed
    // while it was away (the stream is subscribed already and hears it first).
    announce_current();
}

void WorkGrant::stream_ended(StreamId stream) {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    const Stream ended = std::move(it->second);
    streams_.erase(it);
    auto entry = pages_.find(ended.page);
    if (entry == pages_.end() || --entry->second.streams > 0) return;
    if (ended.page != working_) {
        pages_.erase(entry);
        return;
    }
    // The working page is kept: for the grace when it said it goes (a reload opens its stream
    // again within it), for the away limit when its streams dropped (a blip reconnects).
    hand_on_within_locked(entry->second.going == ended.visit ? grace_ : away_);
}

void WorkGrant::page_going(const std::string& page, const std::string& visit) {
    std::lock_guard lock(mutex_);
    auto entry = pages_.find(page);
    if (entry == pages_.end()) return;
    entry->second.going = visit;
    // Said after its last stream ended: that stream was the visit's that goes.
    if (page == working_ && entry->second.streams == 0 && entry->second.last_visit == visit)
        hand_on_within_locked(grace_);
}

bool WorkGrant::take(const std::string& page) {
    if (!valid_page_id(page)) return false;
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        auto& entry = pages_[page];
        entry.opened = next_order_++;
        changed = grant_locked(page);
        // Taken by a page with no stream open (its stream dropped, or is on its way): it is
        // away until one opens.
        if (entry.streams == 0) hand_on_within_locked(away_);
    }
    if (changed) announce_current();
    return true;
}

WorkGrant::Holder WorkGrant::holder() const {
    std::lock_guard lock(mutex_);
    return {working_, turn_, run_};
}

std::optional<std::string> WorkGrant::refusal(std::string_view command, const nlohmann::json& args,
                                              const Caller& caller) const {
    if (!caller.page) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!production_ || !production_(command, args)) return std::nullopt;
    if (!caller.id.empty() && caller.id == working_) return std::nullopt;
    return std::string(kWorkedElsewhere);
}

void WorkGrant::announce_current() {
    std::lock_guard order(announce_mutex_);
    const auto now = holder();
    nlohmann::ordered_json payload;
    payload["page"] = nullptr;
    if (!now.page.empty()) payload["page"] = now.page;
    payload["turn"] = now.turn;
    payload["run"] = now.run;
    announce_(payload);
}

void WorkGrant::hand_on_loop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!hand_on_at_) {
            hand_on_cv_.wait(lock, stop, [&] { return hand_on_at_.has_value(); });
            continue;
        }
        const auto due = *hand_on_at_;
        if (Clock::now() < due) {
            hand_on_cv_.wait_until(lock, stop, due, [&] { return hand_on_at_ != due; });
            continue;
        }
        // The working page did not come back: the newest page left works.
        grant_locked(newest_open_locked());
        lock.unlock();
        announce_current();
        lock.lock();
    }
}

}  // namespace shell
