/*
 * Login checks the PIN, stores the session and then writes the last operator's file. Holds and
 * logouts meet in one counter: hold_operator raises it and copies the current operator, release
 * lowers it and wakes the waiters, and logout_operator sleeps until it is zero, then clears the
 * session unless open work stands in the way. The PIN check, the file access and the database
 * reads run with the session mutex free.
 */
#include "core/session/session.h"

#include "core/operational/catalogue.h"
#include "core/operational/pallets.h"
#include "core/session/pin.h"
#include "platform/fs/fs.h"

namespace session {
namespace {

bool is_blank(const std::string& s) {
    return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

// Failures are dropped: the file only preselects an operator in the UI next time.
void remember_operator(const std::filesystem::path& path, const std::string& uuid) {
    json::Json record{{"uuid", uuid}};
    (void)platform::fs::write_file_atomic(path, record.dump());
}

}  // namespace

json::OrderedJson to_json(const Session& s) {
    return json::OrderedJson{
        {"uuid", s.uuid}, {"full_name", s.full_name}, {"short_code", s.short_code}};
}

OperatorSessionStore::OperatorSessionStore(const std::filesystem::path& data_dir)
    : path_(data_dir / kLastOperatorFileName) {}

common::Result<LoginOutcome> set_operator_session(OperatorSessionStore& store,
                                                  const operational::SharedDatabase& db,
                                                  const std::string& uuid, const std::string& pin) {
    auto credentials = operational::get_operator_credentials(db, uuid);
    if (!credentials) return std::unexpected(credentials.error());
    // Two layers: the outer result carries a failed read, the inner optional is empty when no
    // operator was found.
    if (!*credentials) return LoginOutcome{LoginRefusal::not_found};
    const operational::OperatorCredentials& c = **credentials;
    // A hash of white space alone counts as none, whereas any other malformed text reaches
    // verify_pin and refuses the login.
    if (c.pin_hash && !is_blank(*c.pin_hash) && !verify_pin(pin, *c.pin_hash)) {
        return LoginOutcome{LoginRefusal::bad_pin};
    }

    Session session{c.uuid, c.full_name, c.short_code};
    {
        std::lock_guard guard(store.session_mutex_);
        store.current_ = session;
    }
    remember_operator(store.path_, session.uuid);
    return LoginOutcome{std::move(session)};
}

common::Status clear_operator_session(OperatorSessionStore& store) {
    std::lock_guard guard(store.session_mutex_);
    // Holds already taken keep their own copy of the operator, so this does not change their
    // owner.
    store.current_.reset();
    return common::ok();
}

OperatorHold::~OperatorHold() {
    release();
}

void OperatorHold::release() {
    {
        // The flag and the counter change under one lock, so an explicit release followed by the
        // destructor lowers the counter only once.
        std::lock_guard guard(store_->session_mutex_);
        if (released_) return;
        released_ = true;
        --store_->holds_;
    }
    store_->holds_released_.notify_all();
}

std::shared_ptr<OperatorHold> hold_operator(const std::shared_ptr<OperatorSessionStore>& store) {
    // The count and the owner are taken under one lock: the owner is the operator logged in at the
    // moment the hold begins to count.
    std::lock_guard guard(store->session_mutex_);
    ++store->holds_;
    return std::shared_ptr<OperatorHold>(new OperatorHold(store, store->current_));
}

bool logout_waiting(const OperatorSessionStore& store) {
    std::lock_guard guard(store.session_mutex_);
    return store.logouts_waiting_ > 0;
}

common::Result<json::OrderedJson> logout_operator(OperatorSessionStore& store,
                                                  const operational::SharedDatabase& db,
                                                  bool pallets_need_closing,
                                                  std::chrono::milliseconds hold_wait) {
    // The default stop token can never be triggered, so this form ends its wait only when the
    // holds are gone or the limit is reached.
    return logout_operator(store, db, pallets_need_closing, LogoutWait{.limit = hold_wait});
}

common::Result<json::OrderedJson> logout_operator(OperatorSessionStore& store,
                                                  const operational::SharedDatabase& db,
                                                  bool pallets_need_closing,
                                                  const LogoutWait& hold_wait) {
    {
        std::unique_lock lock(store.session_mutex_);
        if (store.holds_ > 0 && hold_wait.waiting) {
            // Told outside the lock: the screen's channel has locks of its own.
            lock.unlock();
            hold_wait.waiting();
            lock.lock();
        }
        // Holds may have come or gone while the lock was free for the callback, so the wait below
        // reads the counter afresh. With nothing held it returns at once, before another thread
        // can see this count raised.
        ++store.logouts_waiting_;
        // Waiting frees the mutex, so release can lower the counter; a hold taken meanwhile is
        // waited for too. The answer is the condition's own value at the end: a stop or timeout
        // that finds no hold left still counts as drained.
        const bool drained = store.holds_released_.wait_for(lock, hold_wait.stop, hold_wait.limit,
                                                            [&store] { return store.holds_ == 0; });
        --store.logouts_waiting_;
        if (!drained)
            return common::fail(hold_wait.stop.stop_requested() ? kLogoutCancelled
                                                                : kLogoutWaitedTooLong);
    }
    auto open = operational::open_work_summary(db);
    if (!open) return std::unexpected(open.error());
    // Two open pallets and no open box refuse the logout only when pallets need closing. With one
    // open box and pallets not needing it, the logout is refused for the box and openPalletCount
    // is told as 0.
    const bool pallets_count = open->open_pallets > 0 && pallets_need_closing;
    if (open->open_boxes > 0 || pallets_count) {
        json::OrderedJson refused;
        refused["ok"] = false;
        refused["reason"] = "open_entities";
        refused["openBoxCount"] = open->open_boxes;
        refused["openBoxNumber"] = open->newest_open_box_number
                                       ? json::OrderedJson(*open->newest_open_box_number)
                                       : json::OrderedJson(nullptr);
        refused["openBoxProduct"] = open->newest_open_box_product
                                        ? json::OrderedJson(*open->newest_open_box_product)
                                        : json::OrderedJson(nullptr);
        refused["openPalletCount"] = pallets_count ? open->open_pallets : 0;
        // A refusal is an ordinary result, not an error, and leaves the session as it was.
        return refused;
    }
    if (auto cleared = clear_operator_session(store); !cleared) {
        return std::unexpected(cleared.error());
    }
    return json::OrderedJson{{"ok", true}};
}

std::optional<Session> current_operator(const OperatorSessionStore& store) {
    std::lock_guard guard(store.session_mutex_);
    return store.current_;
}

std::optional<std::string> last_operator_uuid(const OperatorSessionStore& store) {
    // The path is fixed at construction, so no lock is needed to read it.
    auto text = platform::fs::read_file(store.last_operator_path());
    if (!text) return std::nullopt;
    auto record = json::parse(*text);
    if (!record || !record->is_object()) return std::nullopt;
    auto uuid = record->find("uuid");
    if (uuid == record->end() || !uuid->is_string()) return std::nullopt;
    return uuid->get<std::string>();
}

}  // namespace session
