
#include "native/native_runtime/device_settings/diagnostics_rows.h"

#include "native/native_runtime/frame/form_fields.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/production/device_status.h"
#include "native/weighing/printer_tone.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace native_runtime {

namespace {

// The first `limit` characters, with "…" in place of the rest.
QString truncated(const std::string& value, std::size_t limit) {
    const QString whole = qs(value);
    const QString head = first_chars(whole, limit);
    return head.size() == whole.size() ? whole : first_chars(head, limit - 1) + u"…"_qs;
}

// A printer's answer restated in protocol words ("complete ZPL host-status response reports
// ready") says no more than the card's state line, and not in the operator's language: such
// parts are left out, the printer's own findings stay.
std::string operator_details(const std::string& details) {
    static constexpr std::string_view kRestated[] = {"complete ZPL host-status response reports ",
                                                     "TSC real-time status reports ",
                                                     "status answers cannot confirm a label"};
    std::string kept;
    std::size_t start = 0;
    constexpr std::string_view kSeparator = " · ";
    while (start <= details.size()) {
        const std::size_t end = std::min(details.find(kSeparator, start), details.size());
        const std::string_view part = std::string_view(details).substr(start, end - start);
        const bool restated = std::ranges::any_of(
            kRestated, [&](std::string_view prefix) { return part.starts_with(prefix); });
        if (!restated && !part.empty())
            kept += (kept.empty() ? "" : std::string(kSeparator)) + std::string(part);
        start = end + kSeparator.size();
    }
    return kept;
}

// The check reports short role keys; "Настроить" opens the printer card by its settings key.
std::string settings_key(const std::string& role) {
    if (role == "pack") return "packPrinter";
    if (role == "box") return "boxPrinter";
    if (role == "pallet") return "palletPrinter";
    return role;
}

// The role's caption in the window's language; a role this station does not know keeps the
// caption it came with.
QString role_caption(const weighing::RootState& root, const DeviceStatusRecord& record) {
    if (record.role == "pack") return root.printer_role_package_caption();
    if (record.role == "box") return root.printer_role_box_caption();
    if (record.role == "pallet") return root.printer_role_pallet_caption();
    return qs(record.role_title);
}

// The printer's own name as configured; a printer without one is named by its role, and an
// unconfigured role says so, both in the window's language.
QString printer_caption(const weighing::RootState& root, const DeviceStatusRecord& record) {
    if (record.status == "unconfigured") return root.printer_not_set_up_text();
    if (record.printer_name == record.role_title) return role_caption(root, record);
    return qs(record.printer_name);
}

}  // namespace

DeviceStatusRecord device_status_record(const native_ui::PrinterStatusRow& row) {
    return {.role = row.role,
            .role_title = row.label,
            .printer_name = row.printer_name,
            .endpoint = row.endpoint,
            .protocol = row.protocol,
            .connection = row.connection,
            .status = row.status,
            .details = row.details,
            .status_answers = row.status_answers,
            .checked_at_ms = row.asked_at,
            .reachable = row.reachable,
            .silent = row.silent};
}

QVariantMap device_status_row(const weighing::RootState& root, const DeviceStatusRecord& record,
                              std::int64_t now_ms) {
    const QString checked = record.checked_at_ms == 0
                                ? root.never_checked_text()
                                : age_text(root,
                                           static_cast<std::int64_t>(std::min<std::uint64_t>(
                                               record.checked_at_ms, INT64_MAX)),
                                           now_ms);
    // Answers that cannot confirm a label are told in the operator's language, first.
    QString details = truncated(operator_details(record.details), 4096);
    if (record.status_answers == "cannot-prove")
        details = root.printer_answers_unconfirmable_text() +
                  (details.isEmpty() ? QString() : u" · "_qs + details);
    return {
        {u"details"_qs, details},
        {u"endpoint"_qs, truncated(record.endpoint, 1024)},
        {u"name"_qs, printer_caption(root, record)},
        {u"checked_text"_qs, checked},
        {u"role"_qs, qs(settings_key(record.role))},
        {u"role_title"_qs, role_caption(root, record)},
        {u"status"_qs, qs(record.status)},
        {u"state_word"_qs, printer_state_word(root, record.status)},
        // A printer that sent nothing back is told as one that did not answer, not as one
        // whose answer named no state; its state is as unknown as the word says.
        {u"summary"_qs, record.silent && record.reachable
                            ? root.printer_summary_silent_text()
                            : printer_status_summary(root, record.status, record.reachable)},
        {u"tone"_qs, weighing::tone_name(weighing::printer_tone(
                         record.checked_at_ms == 0 ? std::string_view() : record.status,
                         record.reachable || record.checked_at_ms == 0))},
        {u"transport"_qs, qs(record.protocol + " / " + record.connection)},
        {u"configured"_qs, record.status != "unconfigured"},
        {u"reachable"_qs, record.reachable},
    };
}

QString printer_status_summary(const weighing::RootState& root, const std::string& status,
                               bool reachable) {
    using Text = QString (weighing::RootState::*)() const;
    if (status == "unconfigured") return root.printer_summary_unconfigured_text();
    if (!reachable) return root.printer_summary_unreachable_text();
    const std::pair<std::string_view, Text> known[] = {
        {"ready", &weighing::RootState::printer_summary_ready_text},
        {"reachable", &weighing::RootState::printer_summary_ready_text},
        {"printing", &weighing::RootState::printer_summary_printing_text},
        {"busy", &weighing::RootState::printer_summary_busy_text},
        {"paused", &weighing::RootState::printer_summary_paused_text},
        {"offline", &weighing::RootState::printer_summary_unreachable_text},
        {"unreachable", &weighing::RootState::printer_summary_unreachable_text},
        {"error", &weighing::RootState::printer_summary_error_text},
        {"head-open", &weighing::RootState::printer_summary_head_open_text},
        {"paper-out", &weighing::RootState::printer_summary_paper_out_text},
        {"paper-jam", &weighing::RootState::printer_summary_paper_jam_text},
        {"ribbon-out", &weighing::RootState::printer_summary_ribbon_out_text},
        {"buffer-full", &weighing::RootState::printer_summary_buffer_full_text},
    };
    for (const auto& [word, text] : known) {
        if (status == word) return (root.*text)();
    }
    return root.printer_summary_unknown_text();
}

QString diagnostics_status_line(const weighing::RootState& root,
                                const std::vector<DeviceStatusRecord>& records,
                                std::int64_t now_ms) {
    // Only a printer that can take the next label counts: one that answers paused, out of
    // paper or not at all is set up, not ready.
    const auto reachable = std::count_if(records.begin(), records.end(), [&root](const auto& r) {
        return r.reachable && !r.silent && printer_status_line(root, r.status, true).ready;
    });
    const auto configured = std::count_if(records.begin(), records.end(),
                                          [](const auto& r) { return r.status != "unconfigured"; });
    return root.table_text(
        u"diagnostics_available_text",
        {QString::number(reachable), QString::number(configured),
         time_of_day(QDateTime::fromMSecsSinceEpoch(std::max<std::int64_t>(now_ms, 0)))});
}

void show_device_cards(weighing::RootState& root, ShownDeviceCheck& check, bool with_status) {
    QVariantList cards;
    for (const auto& record : check.records)
        cards.push_back(device_status_row(root, record, check.now_ms));
    root.set_diagnostics_device_rows(cards);
    if (!with_status) return;
    check.status = diagnostics_status_line(root, check.records, check.now_ms);
    root.set_diagnostics_status(check.status);
}

}  // namespace native_runtime
