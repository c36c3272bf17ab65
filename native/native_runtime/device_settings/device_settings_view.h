#pragma once
// The scale and station settings screens on the window's side: filling the scale form from a
// loaded model, reading it back for a save or a probe, the probe's result line and the station
// and server texts of a server check. UI thread.

#include "core/common/result.h"
#include "core/scale/probe.h"
#include "native/native_ui/scale_settings.h"
#include "native/native_ui/server_check.h"
#include "native/weighing/root_state.h"

#include <QString>
#include <QVariantList>

#include <string_view>

namespace native_runtime {

// The scale form's fields in order; the first number that does not read ends the read with
// its text ("TCP-порт: требуется целое число"). Numbers are read whatever the connection type.
common::Result<native_ui::ScaleSettingsForm> read_scale_form(const weighing::RootState& root);

// Every field, both lists, the status line (with the time) from the model; clears the probe
// line, the unsaved-changes mark and the busy mark.
void apply_scale_settings(weighing::RootState& root, const native_ui::ScaleSettingsModel& model);

// "<headline> · <message, at most 190 characters> · <elapsed> мс".
QString probe_result_line(const scale::ScaleProbeReport& report);

// The station card and the server card from a server check.
void sync_status_texts(weighing::RootState& root, const native_ui::ServerCheck& check);

// What a scale protocol is for, in the window's language; a protocol the text table does not
// know keeps the description it came with.
QString scale_protocol_description(const weighing::RootState& root, std::string_view id,
                                   std::string_view fallback);

// Rows of the protocol list (id, name, description in the window's language, framing,
// default_baud, polling) and of a device list (value, label, detail).
QVariantList scale_protocol_rows(const weighing::RootState& root,
                                 const std::vector<scale::ScaleProtocolInfo>& protocols);
}  // namespace native_runtime
