#pragma once
// How the update screen shows the update client's state: a snapshot copied into the root
// properties, package sizes as operator text, and the update client's errors turned into a
// sentence in the window's language that says what was refused and why, with the client's
// own words beneath (web addresses of the feed are never shown). UI thread only.

#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_update/apply_outcome.h"
#include "native/native_update/startup.h"
#include "native/weighing/root_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace native_runtime {

// "—" for 0, whole KiB below 1 MiB ("2 КБ"), MiB with one decimal from there ("5.5 МБ").
std::string size_text(std::uint64_t bytes);

// received × 100 / total, at most 100; 0 for an unknown total.
int progress_percent(std::uint64_t received, std::uint64_t total);

// What an update operation's error says, from the update client's words: the one place they
// are read. `other` for words of no known kind (often the client's own Russian refusal).
enum class UpdateRefusal {
    feed_timeout,       // the feed did not answer in time
    feed_missing,       // the feed has no manifest published (404)
    feed_unreachable,   // any other failed feed request
    download_timeout,   // the package's download waited out its limit
    download_broken,    // the package's download broke off part way
    download_failed,    // any other failed download
    other_key,          // signed with another key than the release key
    changed,            // changed after it was signed
    bad_signature,      // a signature damaged or of a kind not accepted
    no_release_key,     // a build without a release key refuses every package
    digest,             // size or SHA-256 not the manifest's
    not_newer,          // not above the station's version
    too_large,          // above the package size limit
    feed_broken,        // the feed's answer broke off part way
    usb_silent,         // the USB drive did not answer a read of the manifest or the package
    folder_silent,      // the program's own folder did not answer the check that it is writable
    usb_manifest,       // the USB drive's manifest is not there or cannot be read
    manifest_invalid,   // a manifest that is no manifest of this station's packages
    manifest_mismatch,  // a signed package under a manifest not its own (edited)
    package_missing,    // the USB package beside its manifest is not there or cannot be read
    package_damaged,    // a package whose contents cannot be read
    check_first,        // a download before any check
    nothing_ready,      // an install with no verified package staged
    restore_point,      // no restore point of this installation to go back to
    other,
};
UpdateRefusal update_refusal(std::string_view error);

// The text table's name of the refusal's sentence; empty for `other`.
QStringView update_refusal_text_name(UpdateRefusal refusal);

// The error as the screen tells it: the refusal's sentence in the window's language and the
// client's words beneath; words of no known kind stand as they are with nothing beneath. Every
// web address is replaced by "[адрес сервера скрыт]".
AttentionText update_error_text(const weighing::RootState& root, std::string_view error);

// Shows the error in the update card's banner (update_error, following a change of language,
// and update_error_detail beneath); an empty error clears both.
void show_update_error(weighing::RootState& root, std::string_view error);

// The refusal of an update this station could not write (kInstallNotWritable) in the window's
// language, naming the folder or file and the system's cause; nothing for any other error.
std::optional<QString> not_writable_text(const weighing::RootState& root, std::string_view error);

// What the next start says of an update the helper could not install: the version in the
// window's language, the helper's cause beneath as it gave it.
AttentionText failed_update_text(const weighing::RootState& root,
                                 const native_update::FailedUpdate& failed);

void update_screen_texts(weighing::RootState& root, const native_update::UpdaterSnapshot& snapshot);

// One chunk of a running download.
void show_download_progress(weighing::RootState& root, std::uint64_t received, std::uint64_t total);

}  // namespace native_runtime
