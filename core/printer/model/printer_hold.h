#pragma once
// The printer states that hold a label: a printer in one of them keeps what it is sent and lets
// it out once it is ready again. One table for every reader of a printer's state: the status
// answers behind and after a label, the printer chips of both stations, the automatic print's
// gate and the texts a held label is told with. A state of no kind here (ready, printing, busy,
// unknown, unreachable, offline) holds nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace printer::inline model {

enum class PrinterHold : std::uint8_t {
    none,
    paused,
    paper_out,
    head_open,
    ribbon_out,
    paper_jam,
    error,
    buffer_full,
};

struct PrinterHoldEntry {
    PrinterHold hold;
    std::string_view status;  // the status report's word for the state
    std::string_view name;    // the hold's name in events, replies and the page
    std::string_view state;   // "the printer is <state>: the label will print when it is ready"
};

// In the order a status answer names its state.
inline constexpr std::array<PrinterHoldEntry, 7> kPrinterHolds{{
    {PrinterHold::head_open, "head-open", "head_open", "open"},
    {PrinterHold::paper_out, "paper-out", "paper_out", "out of paper"},
    {PrinterHold::paper_jam, "paper-jam", "paper_jam", "jammed"},
    {PrinterHold::ribbon_out, "ribbon-out", "ribbon_out", "out of ribbon"},
    {PrinterHold::paused, "paused", "paused", "paused"},
    {PrinterHold::error, "error", "error", "in an error state"},
    {PrinterHold::buffer_full, "buffer-full", "buffer_full", "busy with a full buffer"},
}};

inline const PrinterHoldEntry* hold_entry(PrinterHold hold) {
    for (const auto& entry : kPrinterHolds)
        if (entry.hold == hold) return &entry;
    return nullptr;
}

// The hold of a status word of a report ("paused", "ribbon-out", ...); none for any other.
inline PrinterHold hold_of_status(std::string_view status) {
    for (const auto& entry : kPrinterHolds)
        if (entry.status == status) return entry.hold;
    return PrinterHold::none;
}

// The hold as events, replies and the page name it ("paused", "paper_out", ...; empty for none).
inline std::string_view hold_name(PrinterHold hold) {
    const auto* entry = hold_entry(hold);
    return entry ? entry->name : std::string_view{};
}

// The hold of such a name; none for any other text.
inline PrinterHold hold_named(std::string_view name) {
    for (const auto& entry : kPrinterHolds)
        if (entry.name == name) return entry.hold;
    return PrinterHold::none;
}

// "the printer is paused: the label will print when it is ready": the cause a held label is
// stored with (the print queue reads the hold back from it).
inline std::string hold_text(PrinterHold hold) {
    const auto* entry = hold_entry(hold);
    const std::string_view state = entry ? entry->state : std::string_view("paused");
    std::string text = "the printer is ";
    text += state;
    text += ": the label will print when it is ready";
    return text;
}

// The hold a stored cause names (hold_text's inverse); none for any other text.
inline PrinterHold hold_in_text(std::string_view text) {
    for (const auto& entry : kPrinterHolds)
        if (hold_text(entry.hold) == text) return entry.hold;
    return PrinterHold::none;
}

}  // namespace printer::inline model
