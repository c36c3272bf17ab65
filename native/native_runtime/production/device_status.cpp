#include "native/native_runtime/production/device_status.h"

#include "core/printer/model/printer_hold.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace native_runtime {

namespace {

// The names of the state's texts in the window's text table: the diagnostics card's word and
// the header chip's line.
struct StatusText {
    std::string_view status;
    const char16_t* word;
    bool ready;
    const char16_t* chip;
};

constexpr StatusText kStatuses[] = {
    {"ready", u"printer_word_ready_text", true, u"printer_ready_text"},
    {"reachable", u"printer_word_answered_text", true, u"printer_ready_text"},
    {"printing", u"printer_word_printing_text", true, u"printer_chip_printing_text"},
    {"busy", u"printer_word_busy_text", false, u"printer_chip_busy_text"},
    {"paused", u"printer_word_paused_text", false, u"printer_chip_paused_text"},
    {"offline", u"printer_word_offline_text", false, u"printer_unavailable_text"},
    // The printer's own error state (it holds what it is sent); a failed delivery's chip is
    // printer_chip_error_text, which stops nothing.
    {"error", u"printer_word_unreachable_text", false, u"printer_chip_printer_error_text"},
    {"unreachable", u"printer_word_unreachable_text", false, u"printer_unavailable_text"},
    {"unconfigured", u"printer_word_unconfigured_text", false, u"printer_chip_unconfigured_text"},
    {"unknown", u"printer_word_unknown_text", true, u"printer_chip_unknown_text"},
    {"head-open", u"printer_word_head_open_text", false, u"printer_chip_head_open_text"},
    {"paper-out", u"printer_word_paper_out_text", false, u"printer_chip_paper_out_text"},
    {"paper-jam", u"printer_word_paper_jam_text", false, u"printer_chip_paper_jam_text"},
    {"ribbon-out", u"printer_word_ribbon_out_text", false, u"printer_chip_ribbon_out_text"},
    {"buffer-full", u"printer_word_buffer_full_text", false, u"printer_chip_buffer_full_text"},
};

const StatusText* known(const std::string& status) {
    for (const auto& entry : kStatuses) {
        if (entry.status == status) return &entry;
    }
    return nullptr;
}

std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// An unsigned 16-bit decimal with one optional leading "+"; nothing else.
std::optional<int> port_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

const char16_t* printer_state_word_name(const std::string& status) {
    const auto* entry = known(status);
    // "reachable" has no word of its own: like any other answer it says a reply came.
    return entry ? entry->word : u"printer_word_answered_text";
}

QString printer_state_word(const weighing::RootState& root, const std::string& status) {
    return root.table_text(printer_state_word_name(status));
}

void show_printer_role_state(weighing::RootState& root, std::string_view role,
                             const std::string& status) {
    const char* property = role == "pack" || role == "packPrinter" ? "printer_pack_state_text"
                           : role == "box" || role == "boxPrinter" ? "printer_box_state_text"
                           : role == "pallet" || role == "palletPrinter"
                               ? "printer_pallet_state_text"
                               : nullptr;
    if (property) root.show_text(property, printer_state_word_name(status));
}

PrinterStatusLine printer_status_line(const weighing::RootState& root, const std::string& status,
                                      bool reachable) {
    const auto* entry = known(status);
    bool ready = false;
    const char16_t* chip = u"printer_chip_unknown_text";
    if (status == "unconfigured") {
        chip = u"printer_chip_unconfigured_text";
    } else if (!reachable) {
        chip = u"printer_unavailable_text";
    } else if (entry) {
        ready = entry->ready;
        chip = entry->chip;
    } else {
        // A reachable printer whose answer names no state it could be in: as one that never
        // answers its status, it takes labels; nothing says it would refuse them.
        ready = true;
    }
    return {ready, chip, root.table_text(chip)};
}

// The chip of every state that holds a label (core's hold table): beside it nothing prints by
// itself, and a label sent into it is told held.
bool printer_chip_stopped(const weighing::RootState& root) {
    const QString shown = root.printer_status_text();
    for (const auto& entry : kStatuses)
        if (printer::hold_of_status(entry.status) != printer::PrinterHold::none &&
            shown == root.table_text(entry.chip))
            return true;
    return false;
}

const char16_t* auto_print_ready_name(const weighing::RootState& root) {
    // Without a scale nothing prints by itself, however ready the rest is.
    if (!root.scale_configured()) return u"auto_print_no_scale_text";
    return printer_chip_stopped(root) ? u"auto_print_printer_stopped_text"
                                      : u"auto_print_ready_text";
}

void show_auto_print_ready(weighing::RootState& root) {
    root.show_text("auto_print_status", auto_print_ready_name(root));
}

void apply_printer_status(weighing::RootState& root, const std::string& status, bool reachable) {
    const PrinterStatusLine line = printer_status_line(root, status, reachable);
    root.set_printer_ready(line.ready);
    root.show_text("printer_status_text", line.text_name);
    // The printer page's pack card tells the state the chip tells, from the same answer.
    show_printer_role_state(root, "pack", status);
    // The auto-print line and the chip speak of one printer: a "ready" beside a stopped printer
    // (or "stopped" beside a ready one) follows the chip.
    const QString shown = root.auto_print_status();
    if (shown == root.auto_print_ready_text() || shown == root.auto_print_printer_stopped_text())
        show_auto_print_ready(root);
}

nlohmann::json virtual_pack_printer_config(const EnvRead& env) {
    const auto host = env("MORVENKAST_PRINTER_HOST");
    const auto port_text = env("MORVENKAST_PRINTER_PORT");
    const auto port = port_text ? port_number(*port_text) : std::nullopt;
    return {
        {"id", "morvenkast-pack"},    {"active", true},    {"name", "Native ZPL virtual printer"},
        {"connection", "tcp"},        {"protocol", "zpl"}, {"ip", host ? *host : "127.0.0.1"},
        {"port", port.value_or(9100)}};
}

nlohmann::json pack_printer_config(const nlohmann::json& stored, const EnvRead& env) {
    if (env("MORVENKAST_PRINTER_HOST")) return virtual_pack_printer_config(env);
    if (!stored.is_object()) return nullptr;
    const auto it = stored.find("packPrinter");
    return it == stored.end() ? nlohmann::json(nullptr) : *it;
}

nlohmann::json pack_printer_config(const nlohmann::json& stored) {
    return pack_printer_config(stored, process_env);
}

}  // namespace native_runtime
