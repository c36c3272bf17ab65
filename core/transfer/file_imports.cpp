/*
 * Turns hand-carried files into changes of the station's stored data, by two routes. Data updates
 * and identity files are read, parsed and passed whole to the unified import; an identity import
 * then loads the stored identity as well. Print-job files are parsed, matched against the
 * station's own uuid, reduced to one jobs array, checked, and handed job by job to the processor.
 * The file functions only read and then call their text counterparts, so bytes that were read
 * elsewhere take the same path. Print jobs need a stored identity, so an identity import has to
 * come before them.
 */
#include "core/transfer/file_imports.h"

#include "core/persisted/identity.h"
#include "core/processor/import.h"
#include "core/processor/print_jobs.h"
#include "core/transfer/demo.h"
#include "core/transfer/exchange_file.h"

#include <initializer_list>
#include <system_error>

namespace transfer {
namespace {

common::Result<json::Json> parse_document(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return common::fail("Invalid JSON file", document.error());
    return document;
}

// Shared by the data update and identity imports. Demo mode is left only after the import has
// succeeded: a parse or import error returns earlier and the marker stays in place.
common::Result<processor::ImportSummary> import_document(const persisted::PersistedState& state,
                                                         std::string_view client_version,
                                                         std::string_view text) {
    auto document = parse_document(text);
    if (!document) return std::unexpected(document.error());
    auto summary = processor::import_unified_data(state, client_version, *document);
    if (!summary) return std::unexpected(summary.error());
    // Real data has arrived, so demo-data mode is over; a missing marker is no failure.
    std::error_code ec;
    std::filesystem::remove(state.file(kDemoFlagFile), ec);
    return summary;
}

}  // namespace

common::Result<std::string> read_import_file(const std::filesystem::path& path, ImportKind kind,
                                             const std::function<bool()>& stopping) {
    // The extension is checked before the disk is touched, so a wrongly chosen file is refused
    // without waiting on a slow stick. "mki" is accepted for two kinds, so the caller's `kind`,
    // not the extension, decides how the bytes are used.
    auto ext = kind == ImportKind::data_update ? check_file_extension(path, {"mks", "mki"})
               : kind == ImportKind::identity  ? check_file_extension(path, {"mki"})
                                               : check_file_extension(path, {"mkj"});
    if (!ext) return std::unexpected(ext.error());
    const std::uint64_t limit =
        kind == ImportKind::print_job ? kPrintJobFileLimit : kExchangeFileLimit;
    return read_exchange_file(path, limit, stopping);
}

common::Result<processor::ImportSummary> import_data_update_text(
    const persisted::PersistedState& state, std::string_view client_version,
    std::string_view text) {
    return import_document(state, client_version, text);
}

common::Result<processor::ImportSummary> import_data_update_file(
    const persisted::PersistedState& state, std::string_view client_version,
    const std::filesystem::path& path) {
    auto text = read_import_file(path, ImportKind::data_update);
    if (!text) return std::unexpected(text.error());
    return import_data_update_text(state, client_version, *text);
}

common::Result<IdentityImport> import_identity_text(const persisted::PersistedState& state,
                                                    std::string_view client_version,
                                                    std::string_view text) {
    auto summary = import_document(state, client_version, text);
    if (!summary) return std::unexpected(summary.error());
    // The identity is read back from the stored state, not taken from the file's text, so the
    // caller gets what the station will actually use. If this load fails, the import before it has
    // already taken effect and is not undone.
    auto identity = persisted::load_identity(state);
    if (!identity) return common::fail("Failed to load identity after import");
    return IdentityImport{std::move(*identity), std::move(*summary)};
}

common::Result<IdentityImport> import_identity_file(const persisted::PersistedState& state,
                                                    std::string_view client_version,
                                                    const std::filesystem::path& path) {
    auto text = read_import_file(path, ImportKind::identity);
    if (!text) return std::unexpected(text.error());
    return import_identity_text(state, client_version, *text);
}

common::Result<std::vector<json::Json>> collect_print_jobs(const json::Json* jobs) {
    // A null pointer stands for a missing "jobs" member, so an absent member and one of the wrong
    // type give the same error. An empty array is accepted and gives an empty list.
    if (jobs == nullptr || !jobs->is_array())
        return common::fail("Print job file has no jobs array");
    std::vector<json::Json> out;
    for (const json::Json& element : *jobs) {
        if (!element.is_object()) return common::fail("Print job entry must be an object");
        // The element is copied because the source document is const. Its "type" is then set
        // whatever it held before, so entries in a file may leave it out.
        json::Json job = element;
        job["type"] = "PRINT_JOB";
        out.push_back(std::move(job));
    }
    return out;
}

common::Result<std::size_t> import_print_job_file(const persisted::PersistedState& state,
                                                  const std::filesystem::path& path) {
    auto text = read_import_file(path, ImportKind::print_job);
    if (!text) return std::unexpected(text.error());
    return import_print_job_text(state, *text);
}

common::Result<std::size_t> import_print_job_text(const persisted::PersistedState& state,
                                                  std::string_view text) {
    auto document = parse_document(text);
    if (!document) return std::unexpected(document.error());
    // The identity is checked before the document's content, so a station that has none gets that
    // message even when the file is malformed in its structure.
    auto identity = persisted::load_identity(state);
    if (!identity || !identity->is_object() || !identity->contains("station_uuid") ||
        !(*identity)["station_uuid"].is_string()) {
        return common::fail("Station identity not configured. Import identity file first.");
    }
    const std::string own = (*identity)["station_uuid"].get<std::string>();
    if (!document->is_object())
        return common::fail("Invalid print job file: root must be an object");
    auto type = document->find("type");
    if (type == document->end() || !type->is_string()) {
        return common::fail("Unknown print job file type: missing type");
    }

    // Answers a pointer into `holder`, or null when "station" is absent or not an object, or its
    // "uuid" is absent or not a string. The pointer is valid only while the parsed document lives.
    auto uuid_of = [](const json::Json& holder) -> const json::Json* {
        auto station = holder.find("station");
        if (station == holder.end() || !station->is_object()) return nullptr;
        auto uuid = station->find("uuid");
        return uuid != station->end() && uuid->is_string() ? &*uuid : nullptr;
    };
    // Points into `document`, which must outlive it. It stays null when the chosen part has no
    // "jobs" member, and collect_print_jobs reports that for both file types.
    const json::Json* selected = nullptr;
    if (*type == "PRINT_JOB_BUNDLE") {
        auto stations = document->find("stations");
        if (stations == document->end() || !stations->is_array()) {
            return common::fail("Invalid PRINT_JOB_BUNDLE: missing stations array");
        }
        const json::Json* entry = nullptr;
        // Entries that are not objects or have no usable uuid are skipped, so one bad entry does
        // not block the other stations. The first entry with this station's uuid wins; a second
        // one with the same uuid is not looked at.
        for (const json::Json& candidate : *stations) {
            if (!candidate.is_object()) continue;
            const json::Json* uuid = uuid_of(candidate);
            if (uuid != nullptr && *uuid == own) {
                entry = &candidate;
                break;
            }
        }
        if (entry == nullptr) {
            return common::fail("No jobs found for this station (UUID: " + own +
                                ") in the bundle.");
        }
        auto jobs = entry->find("jobs");
        selected = jobs == entry->end() ? nullptr : &*jobs;
    } else if (*type == "PRINT_JOB") {
        const json::Json* uuid = uuid_of(*document);
        // A single-station file is refused only when it names a different station; one without a
        // uuid is accepted. A bundle entry, by contrast, must match.
        if (uuid != nullptr && *uuid != own) {
            // A non-null uuid proves that "station" exists and is an object, so operator[] adds
            // nothing to the document here.
            const json::Json& station = (*document)["station"];
            auto name = station.find("name");
            std::string shown =
                name != station.end() && name->is_string() ? name->get<std::string>() : "unknown";
            return common::fail("Job file is for station \"" + shown + "\" (" +
                                uuid->get<std::string>() + "), not this station.");
        }
        auto jobs = document->find("jobs");
        selected = jobs == document->end() ? nullptr : &*jobs;
    } else {
        return common::fail("Unknown print job file type: " + type->get<std::string>());
    }

    // All entries are checked before the first is stored. With three entries and a non-object in
    // second place, nothing is stored; if instead the processor refuses the second job, the first
    // remains and the third is not tried.
    auto jobs = collect_print_jobs(selected);
    if (!jobs) return std::unexpected(jobs.error());
    for (const json::Json& job : *jobs) {
        auto stored = processor::import_print_job(state.data_dir(), job);
        if (!stored) return std::unexpected(stored.error());
    }
    // Reached only when every job was accepted, so the size of the list is the count; an empty
    // jobs array answers 0.
    return jobs->size();
}

}  // namespace transfer
