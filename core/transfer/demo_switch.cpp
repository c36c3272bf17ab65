// The entry into demo-data mode and the exit from it that keep the station's records. Every
// step that changes the station comes after its undo is on disk, and each mark is one atomic
// rename, so a stop at any instant leaves either the station as it was (the next start puts
// back what a cut-short switch changed) or the demo with the kept records complete.

#include "core/transfer/demo.h"

#include "core/json/strict.h"
#include "core/operational/database.h"
#include "core/operational/reset.h"
#include "core/persisted/identity.h"
#include "core/persisted/numbering_config.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"
#include "core/persisted/screen_products.h"
#include "core/session/session.h"
#include "core/transfer/detail/demo_files.h"
#include "core/transfer/local_files.h"
#include "core/transfer/texts.h"
#include "platform/fs/fs.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>

namespace transfer {
namespace {

namespace fs = std::filesystem;
using persisted::PersistedState;

// A settings file the demo changes and the file that keeps it while the mode is on.
// `gone_unkept`: a demo entered by an older program kept no identity when the station had none
// of its own, and the demo's identity must not outlive the mode. `what`: the kept copy must read
// as JSON before the exit changes anything ("failed to parse pre-demo <what>"); the files
// without one go back byte for byte whatever they hold, as a station with a broken settings
// file had it.
struct KeptSetting {
    std::string_view file;
    std::string_view kept;
    std::string_view what;
    bool gone_unkept = false;
};
constexpr KeptSetting kKeptSettings[] = {
    {persisted::kIdentityFile, "identity_pre_demo.json", "identity", true},
    {persisted::kPrinterConfigFile, kKeptDemoFiles[4], "printer settings"},
    {"report_state.json", kKeptDemoFiles[2], "report cursor"},
    {persisted::kSequenceStoreFile, kKeptDemoFiles[5], "sequence numbers"},
    {persisted::kScaleConfigFile, kKeptDemoFiles[6], {}},
    {persisted::kNumberingConfigFile, kKeptDemoFiles[7], {}},
    {session::kLastOperatorFileName, kKeptDemoFiles[8], {}},
    {persisted::kScreenProductsFile, kKeptDemoFiles[9], {}},
};
constexpr std::uint64_t kSettingLimit = 4'194'304;
// The settings files the station had but empty when the demo came: their kept copies are empty
// like those of files it lacked, and an empty file is no missing one (an empty scale file is no
// scale; a missing one is a fresh station's simulator). A JSON array of the files' names; a demo
// entered by an older program has none, and its empty copies stand for files the station lacked.
constexpr std::string_view kEmptySettingsFile = kKeptDemoFiles[10];

bool on_disk(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

common::Status remove_durably(const fs::path& path) {
    std::error_code ec;
    if (!fs::remove(path, ec) && ec) {
        return common::fail("failed to remove " + display_text(path), ec.message());
    }
    return platform::fs::sync_directory(path.parent_path());
}

// Each kept file on disk before the next: an empty one stands for a file the station lacked,
// unless the list of empty files names it.
common::Status keep_settings(const PersistedState& state) {
    json::Json empty = json::Json::array();
    for (const KeptSetting& setting : kKeptSettings) {
        std::string bytes;
        if (const fs::path file = state.file(setting.file); on_disk(file)) {
            auto read = demo_read_file(file, kSettingLimit);
            if (!read) return std::unexpected(read.error());
            bytes = std::move(*read);
            if (bytes.empty()) empty.push_back(std::string(setting.file));
        }
        if (auto written = platform::fs::write_file_atomic(state.file(setting.kept), bytes);
            !written) {
            return written;
        }
    }
    return platform::fs::write_file_atomic(state.file(kEmptySettingsFile), empty.dump());
}

// The settings files that were there but empty when the demo came (none when the demo kept no
// list). Error: "failed to parse pre-demo empty settings: ..", the reader's.
common::Result<std::set<std::string>> empty_settings(const PersistedState& state) {
    std::set<std::string> names;
    const fs::path path = state.file(kEmptySettingsFile);
    if (!on_disk(path)) return names;
    auto bytes = demo_read_file(path, kSettingLimit);
    if (!bytes) return std::unexpected(bytes.error());
    auto parsed = json::parse(*bytes);
    if (!parsed) return common::fail("failed to parse pre-demo empty settings", parsed.error());
    if (!parsed->is_array())
        return common::fail("failed to parse pre-demo empty settings: not a JSON array");
    for (const auto& name : *parsed) {
        if (name.is_string()) names.insert(name.get<std::string>());
    }
    return names;
}

// Every kept settings file reads as what it keeps, before the exit changes anything.
common::Status check_kept_settings(const PersistedState& state) {
    if (auto empty = empty_settings(state); !empty) return std::unexpected(empty.error());
    for (const KeptSetting& setting : kKeptSettings) {
        const fs::path kept = state.file(setting.kept);
        if (!on_disk(kept)) continue;
        auto bytes = demo_read_file(kept, kSettingLimit);
        if (!bytes) return std::unexpected(bytes.error());
        if (bytes->empty() || setting.what.empty()) continue;
        if (auto parsed = json::parse(*bytes); !parsed) {
            return common::fail("failed to parse pre-demo " + std::string(setting.what),
                                parsed.error());
        }
    }
    return common::ok();
}

// Idempotent: the kept files stay, so a put-back cut short is simply done again. A setting a
// demo of an older program did not keep is left as it is.
common::Status put_back_settings(const PersistedState& state) {
    auto empty = empty_settings(state);
    if (!empty) return std::unexpected(empty.error());
    for (const KeptSetting& setting : kKeptSettings) {
        const fs::path kept = state.file(setting.kept);
        const fs::path file = state.file(setting.file);
        std::optional<std::string> before;
        if (on_disk(kept)) {
            auto bytes = demo_read_file(kept, kSettingLimit);
            if (!bytes) return std::unexpected(bytes.error());
            if (!bytes->empty() || empty->contains(std::string(setting.file)))
                before = std::move(*bytes);
        } else if (!setting.gone_unkept) {
            continue;
        }
        common::Status done;
        if (setting.file == persisted::kPrinterConfigFile) {
            done = persisted::restore_printer_config_file(state, before);
        } else if (setting.file == persisted::kNumberingConfigFile) {
            done = persisted::restore_numbering_config_file(state, before);
        } else if (before) {
            done = platform::fs::write_file_atomic(file, *before);
        } else if (on_disk(file)) {
            done = remove_durably(file);
        }
        if (!done) return done;
    }
    return common::ok();
}

// The kept copies (marks first, so no mark ever names a copy that is gone).
common::Status discard_kept(const PersistedState& state) {
    for (std::string_view name : kKeptDemoFiles) {
        const fs::path path = state.file(name);
        if (!on_disk(path)) continue;
        if (auto removed = remove_durably(path); !removed) return removed;
    }
    for (const KeptSetting& setting : kKeptSettings) {
        const fs::path path = state.file(setting.kept);
        if (!on_disk(path)) continue;
        if (auto removed = remove_durably(path); !removed) return removed;
    }
    return common::ok();
}

common::Status rename_mark(const PersistedState& state, std::string_view from,
                           std::string_view to) {
    return platform::fs::replace_file(state.file(from), state.file(to));
}

common::Error not_put_back(const PersistedState& state, const common::Error& cause) {
    return common::context(
        "the station's records of before the demo mode were not put back; they stay kept in " +
            display_text(state.file(kRecordsPreDemoFile)),
        cause);
}

// The kept rows back exactly, in one transaction: all of them or none.
common::Status put_back_rows(const PersistedState& state, const operational::SharedDatabase& db) {
    if (auto restored = operational::restore_reset_snapshot(db, state.file(kRecordsPreDemoFile),
                                                            operational::SnapshotRestore::exactly);
        !restored) {
        return std::unexpected(not_put_back(state, restored.error()));
    }
    return common::ok();
}

// After the rows: the settings, then the marks, then the kept files.
common::Status finish_put_back(const PersistedState& state) {
    if (auto settings = put_back_settings(state); !settings) {
        return std::unexpected(not_put_back(state, settings.error()));
    }
    for (std::string_view mark : {kDemoEnteringFile, kDemoLeavingFile, kDemoFlagFile}) {
        if (!on_disk(state.file(mark))) continue;
        if (auto removed = remove_durably(state.file(mark)); !removed) return removed;
    }
    return discard_kept(state);
}

common::Status put_everything_back(const PersistedState& state,
                                   const operational::SharedDatabase& db) {
    if (auto rows = put_back_rows(state, db); !rows) return rows;
    return finish_put_back(state);
}

// A first entry that failed after its mark: the station's rows and settings go back. When
// even that fails, the mark stays and the next start puts them back.
common::Error undo_entry(const PersistedState& state, const operational::SharedDatabase& db,
                         common::Error cause) {
    if (auto undone = put_everything_back(state, db); !undone) {
        cause.text += "; " + undone.error().text + " (they come back when the station starts)";
    }
    return cause;
}

}  // namespace

common::Result<bool> settle_demo_switch(const PersistedState& state,
                                        const operational::SharedDatabase& db) {
    if (on_disk(state.file(kDemoEnteringFile)) || on_disk(state.file(kDemoLeavingFile))) {
        if (auto back = put_everything_back(state, db); !back) return std::unexpected(back.error());
        return true;
    }
    if (!demo_mode_on(state)) {
        if (auto discarded = discard_kept(state); !discarded) {
            return std::unexpected(discarded.error());
        }
    }
    return false;
}

common::Result<DemoSeeded> enter_demo_mode(const PersistedState& state,
                                           std::string_view client_version,
                                           const operational::SharedDatabase& db,
                                           const operational::StopPrintDelivery& stop,
                                           const RaiseIds& raise_ids) {
    if (auto settled = settle_demo_switch(state, db); !settled) {
        return std::unexpected(settled.error());
    }
    const bool first = !demo_mode_on(state);
    // Under the reset's write lock: nothing the station commits can fall between the copy and
    // the deletes.
    auto keep = [&]() -> common::Status {
        if (!first) return common::ok();
        if (auto copied = operational::copy_operational_data(
                state.file(operational::kDatabaseFileName), state.file(kRecordsPreDemoFile));
            !copied) {
            return copied;
        }
        if (auto kept = keep_settings(state); !kept) return kept;
        return platform::fs::write_file_atomic(state.file(kDemoEnteringFile), "1");
    };
    if (auto reset = operational::reset_operational_data(db, stop, keep); !reset) {
        // Nothing was deleted: the copies made so far are of no use.
        if (first) (void)discard_kept(state);
        return std::unexpected(reset.error());
    }
    auto failed = [&](const common::Error& e) -> common::Result<DemoSeeded> {
        if (!first) return std::unexpected(e);
        return std::unexpected(undo_entry(state, db, e));
    };
    if (raise_ids) {
        if (auto floor = raise_ids(); !floor) return failed(floor.error());
    }
    auto rows = import_demo_document(state, client_version);
    if (!rows) return failed(rows.error());
    if (first) {
        if (auto on = rename_mark(state, kDemoEnteringFile, kDemoFlagFile); !on) {
            return failed(on.error());
        }
    }
    return DemoSeeded{*rows};
}

common::Result<DemoExit> leave_demo_mode(const PersistedState& state,
                                         std::string_view client_version,
                                         const operational::SharedDatabase& db,
                                         const operational::StopPrintDelivery& stop) {
    auto settled = settle_demo_switch(state, db);
    if (!settled) return std::unexpected(settled.error());
    if (*settled) return DemoExit{true, true};
    if (!demo_mode_on(state)) return DemoExit{};
    // A demo entered without keeping records (a station that had none to keep).
    if (!on_disk(state.file(kRecordsPreDemoFile))) return exit_demo_mode(state, client_version);
    if (auto checked = check_kept_settings(state); !checked) {
        return std::unexpected(checked.error());
    }
    if (stop) {
        if (auto stopped = stop(); !stopped) return std::unexpected(stopped.error());
    }
    if (auto leaving = rename_mark(state, kDemoFlagFile, kDemoLeavingFile); !leaving) {
        return std::unexpected(leaving.error());
    }
    if (auto rows = put_back_rows(state, db); !rows) {
        // Nothing went back: the demo goes on with its records kept.
        (void)rename_mark(state, kDemoLeavingFile, kDemoFlagFile);
        return std::unexpected(rows.error());
    }
    // From here the exit only goes forward: the next start finishes what a failure leaves.
    if (auto back = finish_put_back(state); !back) return std::unexpected(back.error());
    return DemoExit{true, true};
}

}  // namespace transfer
