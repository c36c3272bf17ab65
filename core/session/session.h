#pragma once
// The operator logged in at this station. Work is recorded in the operator's name (packs carry
// the operator's uuid and full name). The session lives only in memory: a restarted station
// starts with nobody logged in. The last operator's uuid is remembered in
// "last-operator.json" in the data directory (one compact JSON object, {"uuid":"..."},
// replaced atomically) so that the UI can preselect that operator; the session itself never
// comes from it.
//
// OperatorSessionStore is created once at start-up and shared by the command handlers; the
// current session sits behind its own mutex. The PIN check (PBKDF2, possibly slow) runs before
// that mutex is taken, and the file is written after it is released.
//
// A pack is owned by the operator under whom the station let it through. The hold taken then
// carries that operator to the worker that records the pack, and a logout waits until every
// hold is released, so no pack is recorded without the operator it was let through for, and
// the logout's look at the open work sees what those packs opened.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace session {

inline constexpr std::string_view kLastOperatorFileName = "last-operator.json";

struct Session {
    std::string uuid;
    std::string full_name;
    std::string short_code;
    friend bool operator==(const Session&, const Session&) = default;
};
// {"uuid","full_name","short_code"} in this order: the payload of "session-changed".
json::OrderedJson to_json(const Session& s);

// Why nobody was logged in.
enum class LoginRefusal { not_found, bad_pin };

// The operator now logged in, or why nobody was.
using LoginOutcome = std::variant<Session, LoginRefusal>;

class OperatorHold;
struct LogoutWait;

class OperatorSessionStore {
  public:
    // A store with nobody logged in, remembering operators in <data_dir>/last-operator.json.
    explicit OperatorSessionStore(const std::filesystem::path& data_dir);
    OperatorSessionStore(const OperatorSessionStore&) = delete;
    OperatorSessionStore& operator=(const OperatorSessionStore&) = delete;

    const std::filesystem::path& last_operator_path() const { return path_; }

  private:
    friend common::Result<LoginOutcome> set_operator_session(OperatorSessionStore&,
                                                             const operational::SharedDatabase&,
                                                             const std::string&,
                                                             const std::string&);
    friend common::Status clear_operator_session(OperatorSessionStore&);
    friend std::optional<Session> current_operator(const OperatorSessionStore&);
    friend std::shared_ptr<OperatorHold> hold_operator(
        const std::shared_ptr<OperatorSessionStore>&);
    friend common::Result<json::OrderedJson> logout_operator(OperatorSessionStore&,
                                                             const operational::SharedDatabase&,
                                                             bool, const LogoutWait&);
    friend bool logout_waiting(const OperatorSessionStore&);
    friend class OperatorHold;

    std::filesystem::path path_;
    mutable std::mutex session_mutex_;
    std::optional<Session> current_;   // guarded by session_mutex_
    std::size_t holds_ = 0;            // guarded by session_mutex_
    std::size_t logouts_waiting_ = 0;  // guarded by session_mutex_
    std::condition_variable_any holds_released_;
};

// The operator a pack was let through for, kept until the pack is recorded.
class OperatorHold {
  public:
    OperatorHold(const OperatorHold&) = delete;
    OperatorHold& operator=(const OperatorHold&) = delete;
    ~OperatorHold();

    // The operator logged in when the hold was taken; none while working without one.
    const std::optional<Session>& owner() const { return owner_; }
    // Lets a waiting logout go on; later calls (and the destructor) do nothing more.
    void release();

  private:
    friend std::shared_ptr<OperatorHold> hold_operator(
        const std::shared_ptr<OperatorSessionStore>&);
    OperatorHold(std::shared_ptr<OperatorSessionStore> store, std::optional<Session> owner)
        : store_(std::move(store)), owner_(std::move(owner)) {}

    std::shared_ptr<OperatorSessionStore> store_;
    std::optional<Session> owner_;
    bool released_ = false;  // guarded by the store's session mutex
};

// Holds the current operator for one pack (or one print road); never refused.
std::shared_ptr<OperatorHold> hold_operator(const std::shared_ptr<OperatorSessionStore>& store);

// A logout is waiting for held packs.
bool logout_waiting(const OperatorSessionStore& store);

// How long a logout waits for the packs held before it.
inline constexpr std::chrono::milliseconds kLogoutHoldWait{30'000};
inline constexpr const char* kLogoutWaitedTooLong =
    "идёт запись упаковки или печать: оператор не сменён, повторите после её окончания";
inline constexpr const char* kLogoutCancelled = "смена оператора отменена";

// How a logout waits for the packs held before it: at most `limit`; `waiting` (when set) is
// called once before the wait begins, never when nothing is held, so a screen can say that it
// waits; a stop requested on `stop` ends the wait at once, the operator staying at work.
struct LogoutWait {
    std::chrono::milliseconds limit = kLogoutHoldWait;
    std::stop_token stop;
    std::function<void()> waiting;
};

// Logs an operator in and answers the new session; refused with not_found when no active
// operator has that uuid, bad_pin when the operator has a PIN hash and `pin` does not match
// it. An operator without a PIN hash logs in with any PIN. Errors: the credentials read's
// error text. A refused login leaves the session unchanged.
common::Result<LoginOutcome> set_operator_session(OperatorSessionStore& store,
                                                  const operational::SharedDatabase& db,
                                                  const std::string& uuid, const std::string& pin);

// Logs out; "last-operator.json" stays.
common::Status clear_operator_session(OperatorSessionStore& store);

// Waits (at most `hold_wait`, else fails with kLogoutWaitedTooLong; a stopped wait fails with
// kLogoutCancelled) until no pack is held, then logs out unless work is left open: {"ok":true}, or
// {"ok":false,"reason":"open_entities", "openBoxCount","openBoxNumber","openBoxProduct",
// "openPalletCount"} while a
// box is open, or a pallet is open and `pallets_need_closing` (a pallet printer is configured, so
// the pallet can be closed). Errors: the open-work read's.
common::Result<json::OrderedJson> logout_operator(OperatorSessionStore& store,
                                                  const operational::SharedDatabase& db,
                                                  bool pallets_need_closing,
                                                  const LogoutWait& hold_wait);
common::Result<json::OrderedJson> logout_operator(
    OperatorSessionStore& store, const operational::SharedDatabase& db, bool pallets_need_closing,
    std::chrono::milliseconds hold_wait = kLogoutHoldWait);

// A copy of the current session, or none.
std::optional<Session> current_operator(const OperatorSessionStore& store);

// The "uuid" text of "last-operator.json"; none when the file is missing, unreadable or
// malformed, or its "uuid" is not a text.
std::optional<std::string> last_operator_uuid(const OperatorSessionStore& store);

}  // namespace session
