#pragma once
// The JSON forms of the scale module's records, as the command layer answers them and the
// events carry them. Keys are written in each record's declared order.

#include "core/json/strict.h"
#include "core/scale/parse.h"
#include "core/scale/ports.h"
#include "core/scale/protocols.h"
#include "core/scale/state.h"

#include <vector>

namespace scale {

// weight, unit, stable, and tare only when the reading has one.
json::OrderedJson reading_json(const ScaleReading& reading);
// All ten keys; an absent connection type or protocol id is null.
json::OrderedJson summary_json(const ScaleSummary& summary);
// id, name, description, pollingRequired, defaultBaudRate, serialFormat.
json::OrderedJson protocol_info_json(const ScaleProtocolInfo& info);
// The whole protocol table, in table order.
json::OrderedJson protocols_json();
// path, then each optional member that is present.
json::OrderedJson port_list_entry_json(const PortListEntry& entry);
json::OrderedJson port_list_json(const std::vector<PortListEntry>& entries);

}  // namespace scale
