/*
 * Turns what the update client reports into root properties. An error is first sorted into an
 * UpdateRefusal by its wording, the refusal gives the name of a table text, and the client's
 * words, with web addresses replaced, become the detail. An error about an unwritable installation
 * takes its own road through not_writable_text. update_screen_texts copies a whole snapshot, error
 * included, while show_download_progress touches just the properties that move during a download.
 * The sorting rests on exact phrases, so a reworded client error falls through to `other` and is
 * shown as it stands.
 */
#include "native/native_runtime/update/update_texts.h"

#include "native/native_runtime/frame/qt_strings.h"

#include "core/common/text.h"
#include "native/native_update/install_access.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace native_runtime {

namespace {

bool contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// Tells whether the address stops at `at`, and gives in `length` how many bytes the character
// there takes, so the caller can step over it whole. A byte that does not decode as UTF-8 belongs
// to the address and counts as one byte, which keeps the caller's loop moving. `at` must be below
// text.size().
bool ends_address(std::string_view text, std::size_t at, std::size_t& length) {
    length = 1;
    const char c = text[at];
    if (std::string_view(")],;>}").find(c) != std::string_view::npos) return true;
    const auto decoded = common::decode_utf8(text, at);
    if (decoded.length == 0) return false;
    length = decoded.length;
    return common::is_unicode_space(decoded.code_point);
}

std::string hide_addresses(std::string_view error, const std::string& hidden) {
    const std::string lower = common::ascii_lower(error);
    std::string out;
    std::size_t at = 0;
    while (at < error.size()) {
        const auto https = lower.find("https://", at);
        const auto http = lower.find("http://", at);
        // npos is the largest value, so min picks whichever scheme comes first, and gives npos
        // only when neither is left.
        const auto start = std::min(https, http);
        if (start == std::string::npos) break;
        out.append(error.substr(at, start - at));
        out.append(hidden);
        std::size_t end = start;
        std::size_t step = 1;
        while (end < error.size() && !ends_address(error, end, step)) end += step;
        // The ending character is not consumed: the next round or the final append copies it to
        // the output.
        at = end;
    }
    out.append(error.substr(std::min(at, error.size())));
    return out;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    if (bytes == 0) return "—";
    // Rounded, not cut: 1700 bytes are 1.66 KiB and read "2 КБ".
    if (bytes < 1'048'576) return fmt::format("{:.0f} КБ", static_cast<double>(bytes) / 1024.0);
    return fmt::format("{:.1f} МБ", static_cast<double>(bytes) / 1'048'576.0);
}

int progress_percent(std::uint64_t received, std::uint64_t total) {
    // An unknown total must leave here, before the division.
    if (total == 0) return 0;
    // Wide enough that the product never wraps, so a huge count still gives its true share.
    const unsigned __int128 percent = static_cast<unsigned __int128>(received) * 100 / total;
    // The division cuts down, so 999 of 1000 gives 99 and 100 appears only when everything has
    // arrived. The cap comes before the cast, so 3 of 2, which is 150, gives 100 and a huge share
    // still fits an int.
    return static_cast<int>(std::min<unsigned __int128>(percent, 100));
}

// The first match wins, so the order of the tests is part of the result: a narrow phrase has to
// stand above a wider one that it also contains. Apart from the Russian phrases and the two
// install constants, matching is done on the lowered text, so the phrases to look for must be
// written in lower case here.
UpdateRefusal update_refusal(std::string_view error) {
    const std::string lower = common::ascii_lower(error);
    const bool timed_out = contains(lower, "timed out") || contains(lower, "timeout");
    // The client's own refusals in Russian, said in the window's language like the rest.
    static constexpr std::pair<std::string_view, UpdateRefusal> kClientWords[] = {
        {"Сначала выполните проверку обновлений", UpdateRefusal::check_first},
        {"Нет проверенного пакета обновления", UpdateRefusal::nothing_ready},
        {"Подготовленный пакет обновления не найден", UpdateRefusal::nothing_ready},
        {"Манифест подготовленного обновления отсутствует", UpdateRefusal::nothing_ready},
        {"Версия подготовленного пакета изменилась", UpdateRefusal::nothing_ready},
        {"Точка восстановления предыдущей версии не найдена", UpdateRefusal::restore_point},
        {"Точка восстановления относится к другой установке", UpdateRefusal::restore_point},
    };
    // Compared with the text as given, case included, and only at its start; a Russian refusal
    // with other words in front is not recognised.
    for (const auto& [words, refusal] : kClientWords)
        if (error.starts_with(words)) return refusal;
    // The program's folder may sit on a drive that stops answering too.
    if (error.starts_with(native_update::kInstallNotAnswering)) return UpdateRefusal::folder_silent;
    if (contains(lower, "read update manifest")) {
        return timed_out ? UpdateRefusal::feed_timeout : UpdateRefusal::feed_broken;
    }
    // The USB road reads its manifest and the package beside it from the drive, which may
    // stop answering (a failing stick).
    const bool from_usb =
        lower.starts_with("read offline manifest ") || lower.starts_with("inspect package ");
    // Must precede the two tests below, which accept the same beginnings. "inspect package p: the
    // stick does not answer" is usb_silent; with any other ending it is package_missing.
    if (from_usb && lower.ends_with(": the stick does not answer")) {
        return UpdateRefusal::usb_silent;
    }
    if (lower.starts_with("read offline manifest ")) return UpdateRefusal::usb_manifest;
    if (lower.starts_with("inspect package ") || lower.starts_with("read package: ") ||
        lower.starts_with("open package metadata: ") || lower.starts_with("open file for hash")) {
        return UpdateRefusal::package_missing;
    }
    // Must stay above the package_damaged test, whose "signed package metadata" is part of this
    // phrase and would take a mismatch for a damaged package.
    if (contains(lower, "signed package metadata does not match the update manifest")) {
        return UpdateRefusal::manifest_mismatch;
    }
    if (lower.starts_with("parse manifest") || lower.starts_with("unsupported manifest schema") ||
        lower.starts_with("invalid update version") ||
        lower.starts_with("invalid windows update artifact") ||
        lower.starts_with("manifest has no windows-x86_64 package") ||
        lower.starts_with("expected a single file name") || contains(lower, "manifest exceeds")) {
        return UpdateRefusal::manifest_invalid;
    }
    if (lower.starts_with("open package zip") || contains(lower, "signed package metadata") ||
        contains(lower, "entry is longer than its recorded size")) {
        return UpdateRefusal::package_damaged;
    }
    if (contains(lower, "request update manifest")) {
        // The timeout is asked first, so a timed-out request stays feed_timeout even when "404"
        // also occurs in its text.
        if (timed_out) return UpdateRefusal::feed_timeout;
        if (contains(lower, "404") || contains(lower, "not found")) {
            return UpdateRefusal::feed_missing;
        }
        return UpdateRefusal::feed_unreachable;
    }
    if (contains(lower, "download update package")) {
        if (timed_out) return UpdateRefusal::download_timeout;
        // The transport's own word for a read that failed part way is just "Read".
        if (lower.ends_with(": read")) return UpdateRefusal::download_broken;
        // What is left after a timeout and a broken read is any other failure of the download.
        return UpdateRefusal::download_failed;
    }
    if (contains(lower, "signature key id does not match the public key")) {
        return UpdateRefusal::other_key;
    }
    if (contains(lower, "signature does not match")) return UpdateRefusal::changed;
    if (contains(lower, "legacy signatures are not accepted") ||
        contains(lower, "decode signature") || contains(lower, "signature encoding") ||
        lower.starts_with("signature: ")) {
        return UpdateRefusal::bad_signature;
    }
    if (contains(lower, "no release key was built in")) return UpdateRefusal::no_release_key;
    if (contains(lower, "size or sha-256 mismatch") ||
        contains(lower, "package size does not match manifest") ||
        contains(lower, "package exceeds manifest size")) {
        return UpdateRefusal::digest;
    }
    if (contains(lower, "is not newer than")) return UpdateRefusal::not_newer;
    if (contains(lower, "exceeds verification limit") ||
        contains(lower, "exceeds the size limit")) {
        return UpdateRefusal::too_large;
    }
    // An empty error also ends here, which lets show_update_error clear the banner with it.
    return UpdateRefusal::other;
}

// There is no default branch, so a compiler that warns about unhandled enumerators can point out a
// new refusal without a name. The views refer to string literals and stay valid for the whole run.
QStringView update_refusal_text_name(UpdateRefusal refusal) {
    switch (refusal) {
        case UpdateRefusal::feed_timeout:
            return u"update_refusal_feed_timeout_text";
        case UpdateRefusal::feed_missing:
            return u"update_refusal_feed_missing_text";
        case UpdateRefusal::feed_unreachable:
            return u"update_refusal_feed_unreachable_text";
        case UpdateRefusal::download_timeout:
            return u"update_refusal_download_timeout_text";
        case UpdateRefusal::download_broken:
            return u"update_refusal_download_broken_text";
        case UpdateRefusal::download_failed:
            return u"update_refusal_download_failed_text";
        case UpdateRefusal::other_key:
            return u"update_refusal_other_key_text";
        case UpdateRefusal::changed:
            return u"update_refusal_changed_text";
        case UpdateRefusal::bad_signature:
            return u"update_refusal_bad_signature_text";
        case UpdateRefusal::no_release_key:
            return u"update_refusal_no_release_key_text";
        case UpdateRefusal::digest:
            return u"update_refusal_digest_text";
        case UpdateRefusal::not_newer:
            return u"update_refusal_not_newer_text";
        case UpdateRefusal::too_large:
            return u"update_refusal_too_large_text";
        case UpdateRefusal::feed_broken:
            return u"update_refusal_feed_broken_text";
        case UpdateRefusal::usb_silent:
            return u"update_refusal_usb_silent_text";
        case UpdateRefusal::folder_silent:
            return u"update_refusal_folder_silent_text";
        case UpdateRefusal::usb_manifest:
            return u"update_refusal_usb_manifest_text";
        case UpdateRefusal::manifest_invalid:
            return u"update_refusal_manifest_invalid_text";
        case UpdateRefusal::manifest_mismatch:
            return u"update_refusal_manifest_mismatch_text";
        case UpdateRefusal::package_missing:
            return u"update_refusal_package_missing_text";
        case UpdateRefusal::package_damaged:
            return u"update_refusal_package_damaged_text";
        case UpdateRefusal::check_first:
            return u"update_refusal_check_first_text";
        case UpdateRefusal::nothing_ready:
            return u"update_refusal_nothing_ready_text";
        case UpdateRefusal::restore_point:
            return u"update_refusal_restore_point_text";
        case UpdateRefusal::other:
            break;
    }
    return {};
}

AttentionText update_error_text(const weighing::RootState& root, std::string_view error) {
    // Names the folder and the system's cause itself: nothing to add beneath.
    if (auto unwritable = not_writable_text(root, error)) return {*unwritable, {}};
    // Addresses are replaced before the words go into either field, so the detail beneath a known
    // refusal and the text of an unknown one are both covered.
    const QString words =
        qs(hide_addresses(error, root.update_address_hidden_text().toStdString()));
    // Sorted by the raw error, not by `words`, so the replacement text has no influence on which
    // refusal is found.
    const QStringView name = update_refusal_text_name(update_refusal(error));
    if (name.isEmpty()) return {words, {}};
    return {root.table_text(name), words};
}

// Writes both properties on each call, so a detail left by an earlier error does not stay beneath
// a new one.
void show_update_error(weighing::RootState& root, std::string_view error) {
    const AttentionText told = update_error_text(root, error);
    // The name is worked out again because AttentionText carries the finished sentence only, while
    // show_text needs the name. If show_text returns false, the finished sentence is set instead.
    const QStringView name = update_refusal_text_name(update_refusal(error));
    // A table text is written through show_text, so it follows a change of language.
    if (name.isEmpty() || !root.show_text("update_error", name)) root.set_update_error(told.text);
    root.set_update_error_detail(told.detail);
}

// Expects the constant at the very start of the error, then an optional blank, then the path and
// the cause.
std::optional<QString> not_writable_text(const weighing::RootState& root, std::string_view error) {
    if (!error.starts_with(native_update::kInstallNotWritable)) return std::nullopt;
    std::string_view rest = error.substr(native_update::kInstallNotWritable.size());
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    // "<path>: <cause>"; a path may hold ": " itself, the system's cause does not.
    const auto split = rest.rfind(": ");
    // Splitting at the last ": " turns "D:\a: b: access denied" into the path "D:\a: b" and the
    // cause "access denied". Without a ": " the whole rest is the path and the cause is empty.
    const std::string_view path = split == std::string_view::npos ? rest : rest.substr(0, split);
    const std::string_view cause =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 2);
    // Both values go into one arg call, which fills the places in a single pass; in chained calls
    // a "%2" inside the path would be taken for a place of its own.
    return root.update_not_writable_text().arg(qs(path), qs(cause));
}

AttentionText failed_update_text(const weighing::RootState& root,
                                 const native_update::FailedUpdate& failed) {
    return {root.update_failed_text().arg(qs(failed.version)), qs(failed.cause)};
}

// Overwrites every property it covers, so nothing of an earlier snapshot remains in them. `state`
// is compared as exact text, and an unknown state is still shown but counts as not offered, not
// ready and not busy.
void update_screen_texts(weighing::RootState& root,
                         const native_update::UpdaterSnapshot& snapshot) {
    const std::string& state = snapshot.state;
    const bool offered_state = state == "available" || state == "downloading" || state == "ready";
    root.set_update_current_version(qs(snapshot.current_version));
    root.set_update_state(qs(state));
    root.set_update_latest_version(
        qs(snapshot.available_version.empty() ? "—" : snapshot.available_version));
    // The trim serves only the test for blank notes; notes with content are shown untrimmed.
    root.set_update_release_notes(common::trim_unicode_space(snapshot.release_notes).empty()
                                      ? QStringLiteral("Описание изменений не опубликовано")
                                      : qs(snapshot.release_notes));
    root.set_update_status(qs(snapshot.message));
    root.set_update_package_size(qs(size_text(snapshot.total_bytes)));
    // A ready package shows 100 whatever the byte counts say, for instance when both are 0 and the
    // share would be 0.
    root.set_update_progress(
        state == "ready" ? 100 : progress_percent(snapshot.downloaded_bytes, snapshot.total_bytes));
    // A version alone is not enough: in a state such as "error" the snapshot may still carry one,
    // and the update is then not offered.
    root.set_update_available(!snapshot.available_version.empty() && offered_state);
    root.set_update_ready(state == "ready");
    root.set_update_rollback_available(snapshot.rollback_available);
    // An empty last_error clears the banner, so a good snapshot removes the error of the operation
    // before it.
    show_update_error(root, snapshot.last_error);
    // Taken from the snapshot, so this can set the busy mark again after a caller has cleared it.
    root.set_update_busy(state == "checking" || state == "downloading" || state == "installing");
}

// Leaves the version, the notes, the offered and ready marks and the error as they were. It sets
// the busy mark and the state on every chunk, so it must not run after the finished result has
// been shown, or the screen would go back to downloading. With a `total` of 0 the size reads "—"
// and the progress stays 0.
void show_download_progress(weighing::RootState& root, std::uint64_t received,
                            std::uint64_t total) {
    root.set_update_busy(true);
    root.set_update_state(QStringLiteral("downloading"));
    root.set_update_status(QStringLiteral("Загрузка подписанного пакета…"));
    root.set_update_package_size(qs(size_text(total)));
    root.set_update_progress(progress_percent(received, total));
}

}  // namespace native_runtime
