/*
 * Maps a printer's state to its colour family by three routes: from a status word, from the name
 * of a chip line, and from a chip line's displayed words. Two constant tables hold the pairs and
 * are searched from the top; what they lack becomes unknown. The functions keep no state, so they
 * can be called in whatever order.
 */
#include "native/weighing/printer_tone.h"

#include <algorithm>
#include <utility>

namespace weighing {

namespace {

constexpr std::pair<std::string_view, PrinterTone> kStatusTones[] = {
    {"ready", PrinterTone::ready},
    {"reachable", PrinterTone::ready},
    {"printing", PrinterTone::ready},
    {"busy", PrinterTone::stopped},
    {"paused", PrinterTone::stopped},
    {"error", PrinterTone::stopped},
    {"head-open", PrinterTone::stopped},
    {"paper-out", PrinterTone::stopped},
    {"paper-jam", PrinterTone::stopped},
    {"ribbon-out", PrinterTone::stopped},
    {"buffer-full", PrinterTone::stopped},
    {"offline", PrinterTone::unreachable},
    {"unreachable", PrinterTone::unreachable},
};

// Each chip line says one of the states above, or that none is known yet.
constexpr std::pair<std::u16string_view, PrinterTone> kChipTones[] = {
    {u"printer_ready_text", PrinterTone::ready},
    {u"printer_chip_printing_text", PrinterTone::ready},
    {u"printer_chip_busy_text", PrinterTone::stopped},
    {u"printer_chip_paused_text", PrinterTone::stopped},
    {u"printer_chip_error_text", PrinterTone::stopped},
    {u"printer_chip_head_open_text", PrinterTone::stopped},
    {u"printer_chip_paper_out_text", PrinterTone::stopped},
    {u"printer_chip_paper_jam_text", PrinterTone::stopped},
    {u"printer_chip_ribbon_out_text", PrinterTone::stopped},
    {u"printer_chip_buffer_full_text", PrinterTone::stopped},
    {u"printer_chip_not_ready_text", PrinterTone::stopped},
    {u"printer_unavailable_text", PrinterTone::unreachable},
    {u"printer_chip_connecting_text", PrinterTone::unknown},
    {u"printer_chip_checking_text", PrinterTone::unknown},
    {u"printer_chip_unknown_text", PrinterTone::unknown},
    {u"printer_chip_configured_text", PrinterTone::unknown},
    {u"printer_chip_unconfigured_text", PrinterTone::unknown},
    {u"printer_config_damaged_text", PrinterTone::unknown},
};

}  // namespace

// A failed contact outweighs the status word: "ready" with reachable false gives unreachable. The
// exception is "unconfigured", which goes on to the table, is not found there and so gives
// unknown.
PrinterTone printer_tone(std::string_view status, bool reachable) {
    if (!reachable && status != "unconfigured") return PrinterTone::unreachable;
    const auto* found =
        std::ranges::find(kStatusTones, status, &std::pair<std::string_view, PrinterTone>::first);
    return found != std::end(kStatusTones) ? found->second : PrinterTone::unknown;
}

PrinterTone chip_tone(QStringView text_name) {
    for (const auto& [name, tone] : kChipTones)
        if (text_name == QStringView(name.data(), qsizetype(name.size()))) return tone;
    return PrinterTone::unknown;
}

// There is no default case, so a compiler can warn when a new tone lacks its name; unknown leaves
// the switch for the last return.
QString tone_name(PrinterTone tone) {
    switch (tone) {
        case PrinterTone::ready:
            return QStringLiteral("ready");
        case PrinterTone::stopped:
            return QStringLiteral("stopped");
        case PrinterTone::unreachable:
            return QStringLiteral("unreachable");
        case PrinterTone::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

// Works backwards from the words: each name is worded through the callback until one equals the
// line, so the callback must use the language the line was written in. The line of
// printer_unavailable_text, twelfth in the table, takes twelve calls. Where two names share the
// same words, the earlier row decides.
PrinterTone shown_chip_tone(const QString& shown, const std::function<QString(QStringView)>& text) {
    // Without this an empty line would match a name whose wording is empty.
    if (shown.isEmpty()) return PrinterTone::unknown;
    for (const auto& [name, tone] : kChipTones)
        if (text(QStringView(name.data(), qsizetype(name.size()))) == shown) return tone;
    return PrinterTone::unknown;
}

}  // namespace weighing
