#pragma once
// Both ends of the printer settings form on the station window: a loaded settings model
// fills the role list, the device lists and the card of one role; the card is read back into
// a form record for a save, a test print or a detection. Reading only converts texts into
// numbers (the ranges are the back end's); the first field that is not a number ends it.
// Also the texts the form derives from its fields, and the pack printer status texts.
// UI thread only.

#include "core/common/result.h"
#include "native/native_ui/printer_form.h"
#include "native/native_ui/printer_model.h"
#include "native/native_ui/printer_status.h"
#include "native/weighing/root_state.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/frame/form_fields.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace native_runtime {

// None for an empty field; "," reads as "."; "<label>: требуется число" otherwise.
common::Result<std::optional<double>> parse_decimal_field(const QString& label,
                                                          const QString& text);

// Empty for none, whole numbers without decimals, else two decimals without trailing zeros.
QString format_optional_number(std::optional<double> value);

// At most `count` characters; a longer text ends in "…".
QString truncate_chars(const QString& text, int count);

// The card shown now as a form record; the role is always saved active.
common::Result<native_ui::PrinterSettingsForm> read_printer_form(const weighing::RootState& root);

void fill_printer_card(weighing::RootState& root, const native_ui::PrinterRoleSettings& role);

// Lists, switch, status line and the card of the role shown (the first role when that one
// is gone); `records` keeps the model for later card switches.
void apply_printer_settings(weighing::RootState& root, const native_ui::PrinterSettingsModel& model,
                            std::optional<native_ui::PrinterSettingsModel>& records);

QVariantList printer_role_rows(const std::vector<native_ui::PrinterRoleSettings>& roles);
// The form's derived texts: the role caption, the language proper and the profile that the
// form's choices give (the stored one while the form is clean and in "auto").
void refresh_printer_form_texts(weighing::RootState& root);

// The pack printer's line and ready flag from its status row.
void apply_printer_status(weighing::RootState& root, const native_ui::PrinterStatusRow& row);
// The line after the start-up probe; the flag stays off until a status row says ready.
void printer_readiness_text(weighing::RootState& root, const common::Result<json::Json>& readiness);

}  // namespace native_runtime
