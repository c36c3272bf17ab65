/*
 * Turns the update's JSON records into structs and back, and puts them on disk. For reading,
 * RecordReader yields a tree of nodes, and read_record matches it with a field table and hands
 * each field's index and node to a switch that stores the value. For writing, the JSON is built
 * key by key, turned into text and published through a temporary file. The two directions share no
 * table, so a new stored field needs its table entry, its switch case and its line in the
 * serializer. Parsing settles shape and types; whether the values make sense is for the callers.
 */
#include "native/native_update/records.h"
#include "core/common/text.h"

#include "native/native_update/detail/record_reader.h"
#include "native/native_update/file_helpers.h"
#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace native_update {
namespace {

using detail::FieldSpec;
using detail::Node;
using detail::RecordReader;
using detail::RecordSpec;

constexpr std::string_view kPathString = "path string";

// Lets a switch case read and store in one return. On failure the member keeps its earlier value.
// T is deduced from both arguments, so reading a u64 into a 32-bit member does not compile.
template <class T>
common::Status assign(common::Result<T> value, T& out) {
    if (!value) return std::unexpected(value.error());
    out = std::move(*value);
    return common::ok();
}

// Separate from assign because a string result and a path member would give T two different types.
common::Status assign_path(common::Result<std::string> value, stdfs::path& out) {
    if (!value) return std::unexpected(value.error());
    out = stdfs::path(std::move(*value));
    return common::ok();
}

// The position in a field table is the case number in the matching switch, so reordering entries
// without renumbering the cases would store values in the wrong members.
constexpr FieldSpec kArtifactFields[] = {
    {"url"}, {"signature"}, {"sha256"}, {"size"}, {"format", false}};
constexpr RecordSpec kArtifact{"NativeUpdateArtifact", kArtifactFields};

common::Result<NativeUpdateArtifact> read_artifact(const RecordReader& r, const Node& node) {
    NativeUpdateArtifact a;
    auto done = r.read_record(node, kArtifact, [&](std::size_t i, const Node& v) {
        switch (i) {
            case 0:
                return assign(r.string(v), a.url);
            case 1:
                return assign(r.string(v), a.signature);
            case 2:
                return assign(r.string(v), a.sha256);
            case 3:
                return assign(r.u64(v), a.size);
            // default stands for the last index, here 4. A field appended to the table would land
            // here as well until it gets its own case.
            default:
                return assign(r.string(v), a.format);
        }
    });
    if (!done) return std::unexpected(done.error());
    return a;
}

constexpr FieldSpec kManifestFields[] = {
    {"schema"}, {"version"}, {"notes", false}, {"publishedAt", false}, {"platforms"}};
constexpr RecordSpec kManifest{"NativeUpdateManifest", kManifestFields};

constexpr FieldSpec kMetadataFields[] = {{"schema"}, {"version"}, {"platform"}};
constexpr RecordSpec kMetadata{"PackageMetadata", kMetadataFields};

// Counted row by row from 0: archivePath is 5, healthMarker is 8 and startupTimeoutSeconds is 15.
// An entry inserted in the middle shifts the later numbers, so the cases in parse_apply_plan must
// move with it.
constexpr FieldSpec kPlanFields[] = {
    {"schema"},       {"packageVersion"}, {"packageSignature"}, {"packageSha256"},
    {"packageSize"},  {"archivePath"},    {"installRoot"},      {"launchExecutable"},
    {"healthMarker"}, {"healthToken"},    {"statusPath"},       {"transactionRoot"},
    {"dataRoot"},     {"dataBackup"},     {"parentPid"},        {"startupTimeoutSeconds"}};
constexpr RecordSpec kPlan{"ApplyPlan", kPlanFields};

constexpr FieldSpec kEntryFields[] = {{"relativePath"}, {"existed"}, {"sha256", false}};
constexpr RecordSpec kEntry{"RollbackEntry", kEntryFields};

constexpr FieldSpec kRollbackFields[] = {{"schema"}, {"version"}, {"transactionRoot"}, {"entries"}};
constexpr RecordSpec kRollback{"Rollback", kRollbackFields};

common::Result<RollbackEntry> read_entry(const RecordReader& r, const Node& node) {
    RollbackEntry e;
    auto done = r.read_record(node, kEntry, [&](std::size_t i, const Node& v) {
        switch (i) {
            case 0:
                // Kept as a plain string, unlike the record's transactionRoot, which becomes a
                // path.
                return assign(r.string(v, kPathString), e.relative_path);
            case 1:
                return assign(r.boolean(v), e.existed);
            default:
                return assign(r.string(v), e.sha256);
        }
    });
    if (!done) return std::unexpected(done.error());
    return e;
}

// Paths go into records as their text; a path that is not UTF-8 cannot be stored.
common::Result<std::string> path_text(const stdfs::path& path) {
    // JSON text has to be UTF-8, whereas a POSIX file name may hold other bytes. Refusing here
    // keeps a changed or damaged path out of a record that later steers file operations.
    if (!common::is_valid_utf8(path.native()))
        return common::fail("path contains invalid UTF-8 characters");
    return path.native();
}

// An exception from dump becomes an ordinary failure. The writers call this before they open any
// file, so such a failure leaves the disk untouched.
common::Result<std::string> dump_pretty(const json::OrderedJson& value) {
    try {
        return value.dump(2);
    } catch (const std::exception& e) {
        return common::fail(e.what());
    }
}

}  // namespace

// A schema other than 1 still parses; select_windows_artifact refuses it afterwards.
common::Result<NativeUpdateManifest> parse_manifest(std::string_view text) {
    RecordReader r(text);
    auto doc = r.document();
    if (!doc) return std::unexpected(doc.error());
    NativeUpdateManifest m;
    auto done = r.read_record(*doc, kManifest, [&](std::size_t i, const Node& v) {
        switch (i) {
            case 0:
                return assign(r.u32(v), m.schema);
            case 1:
                return assign(r.string(v), m.version);
            case 2:
                return assign(r.string(v), m.notes);
            case 3:
                return assign(r.string(v), m.published_at);
            default: {
                // The kind is checked before the members are walked, so a list or a number in this
                // place is an error rather than a manifest without packages.
                if (auto map = r.expect(v, Node::Kind::object, "a map"); !map) return map;
                for (const auto& [key, value] : v.members) {
                    // Entries of other platforms are parsed too, so one malformed entry refuses
                    // the whole manifest even if the Windows one is good.
                    auto artifact = read_artifact(r, value);
                    // The lambda's return type is deduced, so its returns must agree; a bare
                    // std::unexpected would be a different type from Status.
                    if (!artifact) return common::Status(std::unexpected(artifact.error()));
                    m.platforms[key] = std::move(*artifact);
                }
                return common::ok();
            }
        }
    });
    if (!done) return std::unexpected(done.error());
    return m;
}

common::Result<PackageMetadata> parse_package_metadata(std::string_view text) {
    RecordReader r(text);
    auto doc = r.document();
    if (!doc) return std::unexpected(doc.error());
    PackageMetadata m;
    auto done = r.read_record(*doc, kMetadata, [&](std::size_t i, const Node& v) {
        switch (i) {
            case 0:
                return assign(r.u32(v), m.schema);
            case 1:
                return assign(r.string(v), m.version);
            default:
                return assign(r.string(v), m.platform);
        }
    });
    if (!done) return std::unexpected(done.error());
    return m;
}

// A plan that parses may still be unfit for use: start_manual_rollback passes it through
// validate_rollback before deriving anything from it.
common::Result<ApplyPlan> parse_apply_plan(std::string_view text) {
    RecordReader r(text);
    auto doc = r.document();
    if (!doc) return std::unexpected(doc.error());
    ApplyPlan p;
    // The stated return type settles the lambda's type here, so a case could also return a bare
    // std::unexpected.
    auto done = r.read_record(*doc, kPlan, [&](std::size_t i, const Node& v) -> common::Status {
        switch (i) {
            case 0:
                return assign(r.u32(v), p.schema);
            case 1:
                return assign(r.string(v), p.package_version);
            case 2:
                return assign(r.string(v), p.package_signature);
            case 3:
                return assign(r.string(v), p.package_sha256);
            case 4:
                return assign(r.u64(v), p.package_size);
            case 5:
                return assign_path(r.string(v, kPathString), p.archive_path);
            case 6:
                return assign_path(r.string(v, kPathString), p.install_root);
            case 7:
                return assign(r.string(v), p.launch_executable);
            case 8:
                return assign_path(r.string(v, kPathString), p.health_marker);
            case 9:
                return assign(r.string(v), p.health_token);
            case 10:
                return assign_path(r.string(v, kPathString), p.status_path);
            case 11:
                return assign_path(r.string(v, kPathString), p.transaction_root);
            case 12:
                return assign_path(r.string(v, kPathString), p.data_root);
            case 13:
                return assign_path(r.string(v, kPathString), p.data_backup);
            case 14:
                return assign(r.u32(v), p.parent_pid);
            default:
                return assign(r.u64(v), p.startup_timeout_seconds);
        }
    });
    if (!done) return std::unexpected(done.error());
    return p;
}

common::Result<Rollback> parse_rollback(std::string_view text) {
    RecordReader r(text);
    auto doc = r.document();
    if (!doc) return std::unexpected(doc.error());
    Rollback rb;
    auto done = r.read_record(*doc, kRollback, [&](std::size_t i, const Node& v) {
        switch (i) {
            case 0:
                return assign(r.u32(v), rb.schema);
            case 1:
                return assign(r.string(v), rb.version);
            case 2:
                return assign_path(r.string(v, kPathString), rb.transaction_root);
            default: {
                if (auto seq = r.expect(v, Node::Kind::array, "a sequence"); !seq) return seq;
                for (const Node& item : v.items) {
                    auto entry = read_entry(r, item);
                    if (!entry) return common::Status(std::unexpected(entry.error()));
                    // Entries keep the order of the file, and repeated paths are not merged.
                    rb.entries.push_back(std::move(*entry));
                }
                return common::ok();
            }
        }
    });
    if (!done) return std::unexpected(done.error());
    return rb;
}

common::Result<std::string> serialize_apply_plan(const ApplyPlan& p) {
    json::OrderedJson o = json::OrderedJson::object();
    o["schema"] = p.schema;
    o["packageVersion"] = p.package_version;
    o["packageSignature"] = p.package_signature;
    o["packageSha256"] = p.package_sha256;
    o["packageSize"] = p.package_size;
    // Collects a failure from put_path, which cannot return from the enclosing function itself.
    common::Status paths_ok = common::ok();
    auto put_path = [&](const char* key, const stdfs::path& path) {
        auto text = path_text(path);
        if (!text) paths_ok = std::unexpected(text.error());
        // After a failed conversion an empty string fills the key for the moment; the paths_ok
        // test below returns before this object is turned into text. If several paths fail, the
        // error of the last one is reported.
        o[key] = text.value_or("");
    };
    put_path("archivePath", p.archive_path);
    put_path("installRoot", p.install_root);
    o["launchExecutable"] = p.launch_executable;
    put_path("healthMarker", p.health_marker);
    o["healthToken"] = p.health_token;
    put_path("statusPath", p.status_path);
    put_path("transactionRoot", p.transaction_root);
    put_path("dataRoot", p.data_root);
    put_path("dataBackup", p.data_backup);
    if (!paths_ok) return std::unexpected(paths_ok.error());
    o["parentPid"] = p.parent_pid;
    o["startupTimeoutSeconds"] = p.startup_timeout_seconds;
    return dump_pretty(o);
}

common::Result<std::string> serialize_rollback(const Rollback& rb) {
    json::OrderedJson o = json::OrderedJson::object();
    o["schema"] = rb.schema;
    o["version"] = rb.version;
    auto root = path_text(rb.transaction_root);
    // With one path to convert, the failure can be returned directly.
    if (!root) return std::unexpected(root.error());
    o["transactionRoot"] = *root;
    json::OrderedJson entries = json::OrderedJson::array();
    for (const auto& e : rb.entries) {
        json::OrderedJson entry = json::OrderedJson::object();
        // This string does not pass through path_text; if dump throws over its contents,
        // dump_pretty returns the failure.
        entry["relativePath"] = e.relative_path;
        entry["existed"] = e.existed;
        entry["sha256"] = e.sha256;
        entries.push_back(std::move(entry));
    }
    o["entries"] = std::move(entries);
    return dump_pretty(o);
}

// The target is left alone until atomic_publish: the bytes go to a temporary file, which is
// published once they are all written and the close has succeeded. A failure before that leaves an
// existing record as it was. Empty input publishes an empty file.
common::Status write_through_temporary(const stdfs::path& path, std::string_view bytes) {
    // A bare file name has no parent, and creating a directory with an empty name would fail. An
    // existing folder is no error.
    if (path.has_parent_path()) {
        std::error_code ec;
        stdfs::create_directories(path.parent_path(), ec);
        if (ec) return common::fail(ec.message());
    }
    stdfs::path tmp = temporary_path_for(path);
    // O_TRUNC empties a temporary file left under the same name, so old bytes cannot trail behind
    // a shorter record. The mode is still narrowed by the umask.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return common::fail(platform::fs::errno_text(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first because close may overwrite errno, and the message should tell why the
            // write failed.
            int err = errno;
            ::close(fd);
            return common::fail(platform::fs::errno_text(err));
        }
        // A write may take fewer bytes than offered: if 4096 of 10000 are accepted, the next call
        // starts at offset 4096 with 5904 left.
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so the result is checked before the
    // file takes the target's place.
    if (::close(fd) != 0) return common::fail(platform::fs::errno_text(errno));
    return atomic_publish(tmp, path);
}

// For JSON values that have no struct here; the text is complete before the disk is touched.
common::Status write_json_atomically(const stdfs::path& path, const json::OrderedJson& value) {
    auto bytes = dump_pretty(value);
    if (!bytes) return std::unexpected(bytes.error());
    return write_through_temporary(path, *bytes);
}

// A read failure and a parse failure both return as the error text, so a damaged plan yields no
// half-filled struct.
common::Result<ApplyPlan> read_apply_plan(const stdfs::path& path) {
    auto text = platform::fs::read_file(path);
    if (!text) return std::unexpected(text.error());
    return parse_apply_plan(*text);
}

common::Result<Rollback> read_rollback_record(const stdfs::path& path) {
    auto text = platform::fs::read_file(path);
    if (!text) return std::unexpected(text.error());
    return parse_rollback(*text);
}

// Serializing comes first, so a path that is not UTF-8 leaves a plan already stored at this place
// unchanged.
common::Status write_apply_plan(const stdfs::path& path, const ApplyPlan& plan) {
    auto bytes = serialize_apply_plan(plan);
    if (!bytes) return std::unexpected(bytes.error());
    return write_through_temporary(path, *bytes);
}

// Follows the same order as write_apply_plan: a record that cannot be serialized does not disturb
// the restore point on disk.
common::Status write_rollback_record(const stdfs::path& path, const Rollback& record) {
    auto bytes = serialize_rollback(record);
    if (!bytes) return std::unexpected(bytes.error());
    return write_through_temporary(path, *bytes);
}

}  // namespace native_update
