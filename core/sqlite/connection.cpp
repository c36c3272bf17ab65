#include "core/sqlite/connection.h"

#include "core/sqlite/wal_batch.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <list>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace sqlite {

// A statement the cache keeps, with its place in whichever list holds it.
struct Connection::Kept {
    std::string sql;
    Statement stmt;
    bool lent = false;
    std::list<Kept>::iterator place;
};

struct Connection::State {
    sqlite3* db = nullptr;
    std::size_t cache_capacity = kDefaultCacheCapacity;
    // `cache` holds the statements ready to lend, most recently returned first; `lent` those
    // lent out, which are never dropped. A statement moves between the two lists without being
    // copied, and `cached` finds it in either by its text: a use hashes its text once and
    // allocates nothing.
    using Entries = std::list<Kept>;
    Entries cache;
    Entries lent;
    // A statement's text is hashed by its length and its last 64 bytes: texts run to hundreds of
    // bytes and are found at every use, and two that agree in both are told apart by comparing
    // them whole, as any two of one hash are.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            constexpr std::size_t kTail = 64;
            const auto tail = text.size() > kTail ? text.substr(text.size() - kTail) : text;
            return std::hash<std::string_view>{}(tail) ^ (text.size() * 0x9e3779b97f4a7c15ULL);
        }
    };
    std::unordered_map<std::string_view, Kept*, TextHash, std::equal_to<>> cached;
    // How long a statement waits for another connection's lock, and since when the present
    // wait runs.
    std::chrono::milliseconds busy_timeout{0};
    std::chrono::steady_clock::time_point busy_since;

    ~State() {
        cached.clear();
        cache.clear();  // statements must be finalised before the connection closes
        lent.clear();
        if (db) sqlite3_close_v2(db);
    }
    common::Error error() const { return common::Error{sqlite3_errmsg(db)}; }

    Kept& lend(Kept& kept) {
        kept.lent = true;
        lent.splice(lent.begin(), cache, kept.place);
        return kept;
    }
    void give_back(Kept& kept) {
        kept.lent = false;
        cache.splice(cache.begin(), lent, kept.place);
        while (cache.size() > cache_capacity) {
            cached.erase(std::string_view(cache.back().sql));
            cache.pop_back();
        }
    }
};

namespace {

// SQLite reads a name starting with "file:" as a URI (its build enables that by default);
// a relative path spelled that way is made unambiguous by "./".
std::string plain_file_name(const std::filesystem::path& path) {
    std::string name = path.string();
    if (name.starts_with("file:")) name.insert(0, "./");
    return name;
}

}  // namespace

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

common::Result<Connection> Connection::open(const std::filesystem::path& path, OpenMode mode) {
    auto state = std::make_unique<State>();
    int flags = SQLITE_OPEN_NOMUTEX |
                (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                                            : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::string name = plain_file_name(path);
    if (mode != OpenMode::ReadOnly && !path.empty() && path != ":memory:") {
        create_private_file(path);
    }
    // A writer's commits reach the log in one system call each (wal_batch.h).
    const char* vfs = mode == OpenMode::ReadOnly ? nullptr : wal_batch_vfs();
    int rc = sqlite3_open_v2(name.c_str(), &state->db, flags, vfs);
    if (rc != SQLITE_OK) {
        if (!state->db) return common::fail(sqlite3_errstr(rc));
        return std::unexpected(state->error());
    }
    sqlite3_extended_result_codes(state->db, 1);
    return Connection(std::move(state));
}

common::Status Connection::exec(std::string_view sql) {
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(state_->db, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        common::Error err{message ? message : sqlite3_errstr(rc)};
        sqlite3_free(message);
        return std::unexpected(std::move(err));
    }
    return common::ok();
}

common::Status Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
    if (timeout <= std::chrono::milliseconds::zero()) {
        if (sqlite3_busy_timeout(state_->db, 0) != SQLITE_OK)
            return std::unexpected(state_->error());
        state_->busy_timeout = std::chrono::milliseconds::zero();
        return common::ok();
    }
    state_->busy_timeout = timeout;
    // The wait takes short steps: another connection that takes the write lock again right
    // after each commit (the print store writing jobs back to back) leaves it free only for
    // moments, which SQLite's own handler, sleeping up to 100 ms at a time, can keep missing
    // until its time is up.
    const auto wait_for_lock = [](void* context, int count) -> int {
        using namespace std::chrono_literals;
        auto& state = *static_cast<State*>(context);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) state.busy_since = now;
        if (now - state.busy_since >= state.busy_timeout) return 0;
        std::this_thread::sleep_for(count < 50 ? 100us : count < 200 ? 500us : 2ms);
        return 1;
    };
    if (sqlite3_busy_handler(state_->db, wait_for_lock, state_.get()) != SQLITE_OK) {
        return std::unexpected(state_->error());
    }
    return common::ok();
}

std::chrono::milliseconds Connection::busy_timeout() const {
    return state_->busy_timeout;
}

common::Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc =
        sqlite3_prepare_v2(state_->db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::unexpected(state_->error());
    }
    if (!stmt) return common::fail("statement is empty");
    return Statement(state_->db, stmt);
}

common::Result<CachedStatement> Connection::prepare_cached(std::string_view sql) {
    if (const auto found = state_->cached.find(sql); found != state_->cached.end()) {
        Kept& kept = *found->second;
        if (!kept.lent) return CachedStatement(state_.get(), &state_->lend(kept));
        // The same text lent twice at once: the second copy is not kept.
        auto stmt = prepare(sql);
        if (!stmt) return std::unexpected(stmt.error());
        return CachedStatement(std::move(*stmt));
    }
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    auto& lent = state_->lent;
    lent.push_front(Kept{std::string(sql), std::move(*stmt), true, {}});
    Kept& kept = lent.front();
    kept.place = lent.begin();
    state_->cached.emplace(std::string_view(kept.sql), &kept);
    return CachedStatement(state_.get(), &kept);
}

std::int64_t Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(state_->db);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes64(state_->db);
}

bool Connection::in_transaction() const {
    return sqlite3_get_autocommit(state_->db) == 0;
}

sqlite3* Connection::handle() const {
    return state_->db;
}

CachedStatement::CachedStatement(Connection::State* owner, Connection::Kept* kept)
    : owner_(owner), kept_(kept), stmt_(&kept->stmt) {}

CachedStatement::CachedStatement(Statement stmt) : own_(std::move(stmt)), stmt_(&own_) {}

CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      kept_(std::exchange(other.kept_, nullptr)),
      own_(std::move(other.own_)),
      stmt_(kept_ ? &kept_->stmt : &own_) {
    other.stmt_ = &other.own_;
}

CachedStatement::~CachedStatement() {
    if (!kept_) return;
    kept_->stmt.reset();
    owner_->give_back(*kept_);
}

namespace {

// A transaction's own statements are run from the connection's cache: they are run once or
// more a commit, and parsing them anew each time costs as much as a small write.
common::Status run_cached(Connection& conn, std::string_view sql) {
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto done = (*stmt)->execute(); !done) return std::unexpected(done.error());
    return common::ok();
}

}  // namespace

common::Result<Transaction> Transaction::begin(Connection& conn, Begin kind) {
    auto s = run_cached(conn, kind == Begin::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    if (!s) return std::unexpected(s.error());
    return Transaction(&conn);
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
    if (conn_) (void)rollback();
}

common::Status Transaction::commit() {
    if (!conn_) return common::fail("transaction already finished");
    auto s = run_cached(*conn_, "COMMIT");
    // A failed COMMIT leaves the transaction open; the destructor then rolls it back.
    if (s) conn_ = nullptr;
    return s;
}

common::Status Transaction::rollback() {
    if (!conn_) return common::ok();
    Connection* conn = std::exchange(conn_, nullptr);
    // SQLite may already have rolled back on its own (after some errors); nothing left to do.
    if (!conn->in_transaction()) return common::ok();
    return run_cached(*conn, "ROLLBACK");
}

common::Status copy_database(const Connection& from, const Connection& to) {
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (backup == nullptr) return common::fail(sqlite3_errmsg(to.handle()));
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 100; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return common::fail(sqlite3_errstr(rc));
    return common::ok();
}

void create_private_file(const std::filesystem::path& path) {
    // The operators' PIN hashes are in such files: SQLite would create them under the umask
    // (0644 with the usual 022).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace sqlite
