#include "core/sqlite/wal_batch.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace sqlite {

namespace {

constexpr std::size_t kFrameHeaderBytes = 24;
// A transaction larger than this reaches the log in parts of this size. SQLite's own layer
// passes the system at most 128 KiB less one byte per call and takes a call that wrote nothing
// for a full disk, which a write of a whole multiple of 128 KiB ends with: parts stay below.
constexpr std::size_t kMostGathered = 64 * 1024;

// Every file the layer opens: ours first, SQLite's own file right behind it.
struct File {
    sqlite3_file base;  // pMethods: the layer's
    sqlite3_file* real = nullptr;
    File* log = nullptr;       // a database's open log (for the barrier)
    File* database = nullptr;  // a log's database
    // A log's frames not written yet, from file offset `gathered_at`; new frames are gathered
    // only at `append_at`, the end of the frames written so far (-1: not known yet).
    std::vector<unsigned char> gathered;
    sqlite3_int64 gathered_at = 0;
    sqlite3_int64 append_at = -1;
    // Where the page of the last frame header written at the end goes when that frame ends a
    // transaction (-1: it did not). The header may have been gathered or written at once (the
    // first write of a connection, or the first after a failed one): either way the write of
    // that page is the commit's, and its error must be the commit's.
    sqlite3_int64 commit_page_at = -1;
};

constexpr std::size_t kRealOffset = (sizeof(File) + 15) / 16 * 16;

struct Layer {
    sqlite3_vfs vfs;  // first: SQLite hands its address back to xOpen
    sqlite3_vfs* real;
};

File* file(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}
const sqlite3_io_methods& real(File* f) {
    return *f->real->pMethods;
}

int flush(File* f) {
    if (f->gathered.empty()) return SQLITE_OK;
    const int rc = real(f).xWrite(f->real, f->gathered.data(), static_cast<int>(f->gathered.size()),
                                  f->gathered_at);
    // Not retried: SQLite sees the failure as that of its transaction, which it does not
    // commit; where its next frames go is told by its next writes.
    f->append_at =
        rc == SQLITE_OK ? f->gathered_at + static_cast<sqlite3_int64>(f->gathered.size()) : -1;
    f->gathered.clear();
    return rc;
}

// A frame header names the database's size in pages only when its frame ends a transaction.
bool commit_frame_header(const void* data, int amount) {
    if (amount != static_cast<int>(kFrameHeaderBytes)) return false;
    const auto* b = static_cast<const unsigned char*>(data);
    return (b[4] | b[5] | b[6] | b[7]) != 0;
}

int log_write(sqlite3_file* pf, const void* data, int amount, sqlite3_int64 offset) {
    File* f = file(pf);
    const auto n = static_cast<std::size_t>(amount);
    const bool at_end =
        f->gathered.empty()
            ? offset == f->append_at
            : offset == f->gathered_at + static_cast<sqlite3_int64>(f->gathered.size());
    // The page behind a transaction's last frame header completes the transaction: it and
    // all gathered before it are in the file when this call returns, or the call fails.
    const bool ends_transaction = offset == f->commit_page_at;
    f->commit_page_at = commit_frame_header(data, amount) ? offset + amount : -1;
    if (!at_end || f->gathered.size() + n > kMostGathered) {
        // Elsewhere than the end (a new log's header, checksums written again) or too much:
        // what was gathered goes first, then this write as it is.
        if (const int rc = flush(f); rc != SQLITE_OK) return rc;
        if (!at_end || n > kMostGathered) {
            const int rc = real(f).xWrite(f->real, data, amount, offset);
            f->append_at = rc == SQLITE_OK ? offset + amount : -1;
            return rc;
        }
    }
    if (f->gathered.empty()) f->gathered_at = offset;
    const auto* b = static_cast<const unsigned char*>(data);
    f->gathered.insert(f->gathered.end(), b, b + n);
    if (ends_transaction) return flush(f);
    return SQLITE_OK;
}

int log_close(sqlite3_file* pf) {
    File* f = file(pf);
    const int flushed = flush(f);
    if (f->database) f->database->log = nullptr;
    const int closed = real(f).xClose(f->real);
    f->~File();
    return flushed != SQLITE_OK ? flushed : closed;
}

int file_close(sqlite3_file* pf) {
    File* f = file(pf);
    if (f->log) f->log->database = nullptr;
    const int closed = real(f).xClose(f->real);
    f->~File();
    return closed;
}

// What was gathered goes to the log before anything else looks at or changes it.
template <class Call>
int after_flush(sqlite3_file* pf, Call call) {
    File* f = file(pf);
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    return call(f);
}

int log_read(sqlite3_file* pf, void* data, int amount, sqlite3_int64 offset) {
    return after_flush(pf, [&](File* f) { return real(f).xRead(f->real, data, amount, offset); });
}
int log_truncate(sqlite3_file* pf, sqlite3_int64 size) {
    return after_flush(pf, [&](File* f) {
        f->append_at = -1;
        return real(f).xTruncate(f->real, size);
    });
}
int log_sync(sqlite3_file* pf, int flags) {
    return after_flush(pf, [&](File* f) { return real(f).xSync(f->real, flags); });
}
int log_file_size(sqlite3_file* pf, sqlite3_int64* size) {
    return after_flush(pf, [&](File* f) { return real(f).xFileSize(f->real, size); });
}
int log_file_control(sqlite3_file* pf, int op, void* arg) {
    return after_flush(pf, [&](File* f) { return real(f).xFileControl(f->real, op, arg); });
}

// The methods the layer leaves to SQLite's own file: the call goes on unchanged.
template <auto Method>
struct Passed;
template <class R, class... Args, R (*sqlite3_io_methods::*Method)(sqlite3_file*, Args...)>
struct Passed<Method> {
    static R call(sqlite3_file* pf, Args... args) {
        File* f = file(pf);
        return (real(f).*Method)(f->real, args...);
    }
};
template <auto Method>
constexpr auto passed = &Passed<Method>::call;

// SQLite publishes a transaction's frames to the other connections right after this barrier.
// The commit's own last write has put them in the file by then, and its failure was the
// commit's: the barrier cannot report one, so a frame of a commit left only gathered here
// would be published though it never reached the file (read back short by every connection).
// What may still be gathered here is a transaction SQLite gave up; it goes out as SQLite's
// own layer would have written it.
void file_shm_barrier(sqlite3_file* pf) {
    File* f = file(pf);
    if (f->log) (void)flush(f->log);
    real(f).xShmBarrier(f->real);
}

// Version 3 methods over SQLite's own: the layer opens files only with a version 3 layer
// below (checked at registration).
constexpr sqlite3_io_methods kFileMethods = {
    3,
    file_close,
    passed<&sqlite3_io_methods::xRead>,
    passed<&sqlite3_io_methods::xWrite>,
    passed<&sqlite3_io_methods::xTruncate>,
    passed<&sqlite3_io_methods::xSync>,
    passed<&sqlite3_io_methods::xFileSize>,
    passed<&sqlite3_io_methods::xLock>,
    passed<&sqlite3_io_methods::xUnlock>,
    passed<&sqlite3_io_methods::xCheckReservedLock>,
    passed<&sqlite3_io_methods::xFileControl>,
    passed<&sqlite3_io_methods::xSectorSize>,
    passed<&sqlite3_io_methods::xDeviceCharacteristics>,
    passed<&sqlite3_io_methods::xShmMap>,
    passed<&sqlite3_io_methods::xShmLock>,
    file_shm_barrier,
    passed<&sqlite3_io_methods::xShmUnmap>,
    passed<&sqlite3_io_methods::xFetch>,
    passed<&sqlite3_io_methods::xUnfetch>,
};

// A log's methods are a file's but for those that write, or look at what is written.
constexpr sqlite3_io_methods log_methods() {
    sqlite3_io_methods methods = kFileMethods;
    methods.xClose = log_close;
    methods.xRead = log_read;
    methods.xWrite = log_write;
    methods.xTruncate = log_truncate;
    methods.xSync = log_sync;
    methods.xFileSize = log_file_size;
    methods.xFileControl = log_file_control;
    return methods;
}
constexpr sqlite3_io_methods kLogMethods = log_methods();

int layer_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* pf, int flags, int* out_flags) {
    sqlite3_vfs* below = reinterpret_cast<Layer*>(vfs)->real;
    File* f = new (pf) File{};
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + kRealOffset);
    const int rc = below->xOpen(below, name, f->real, flags, out_flags);
    if (rc != SQLITE_OK || !f->real->pMethods || f->real->pMethods->iVersion < 3) {
        if (rc == SQLITE_OK && f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~File();
        pf->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    if ((flags & SQLITE_OPEN_WAL) && name) {
        f->base.pMethods = &kLogMethods;
        sqlite3_file* db = sqlite3_database_file_object(name);
        if (db && db->pMethods == &kFileMethods) {
            f->database = file(db);
            f->database->log = f;
        }
    } else {
        f->base.pMethods = &kFileMethods;
    }
    return SQLITE_OK;
}

Layer* registered() {
    sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
    if (!below || below->iVersion < 1) return nullptr;
    auto* layer = new Layer{*below, below};
    layer->vfs.szOsFile = static_cast<int>(kRealOffset) + below->szOsFile;
    layer->vfs.zName = "morvenkast-wal-batch";
    layer->vfs.pNext = nullptr;
    layer->vfs.xOpen = layer_open;
    if (sqlite3_vfs_register(&layer->vfs, 0) != SQLITE_OK) {
        delete layer;
        return nullptr;
    }
    return layer;
}

}  // namespace

const char* wal_batch_vfs() {
    // Registered once and never changed after: SQLite keeps every layer for the process.
    static Layer* const layer = registered();
    return layer ? layer->vfs.zName : nullptr;
}

}  // namespace sqlite
