#pragma once
// Writes of one transaction to a write-ahead log go to the file in one system call. SQLite
// writes every page of a commit as two calls (its frame header, then the page), and on this
// station's disks the calls, not the bytes, are what a commit costs: a print job's row and its
// indexes are eight pages, sixteen calls.
//
// A file system layer ("VFS") over SQLite's own for the operating system: the log's frames
// are gathered in memory as SQLite writes them, in order, and written out when the commit's
// last frame (the one that names the database's new size) is complete, whether its header was
// gathered or written at once, so the commit returns only once the whole transaction is in the
// file, as without the layer. An error of that write is the commit's error and the transaction
// is not committed: a full disk refuses the commit and publishes nothing. Anything else done to
// the log (a read, a write elsewhere than at its end, a sync, a size or truncation, closing it)
// writes out what was gathered first. The database file itself and every other file are
// SQLite's own, untouched.
//
// Registered once per process under the name below, never as SQLite's default.

namespace sqlite {

// The layer's name for sqlite3_open_v2, or nullptr when it could not be registered (SQLite's
// own layer is used then).
const char* wal_batch_vfs();

}  // namespace sqlite
