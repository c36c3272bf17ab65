#pragma once
// The native station writes no log file: log records of the runtime, the back end and the
// shared workers travel over the result channel, and the tick shows warnings and errors. A
// printer's is a label that did not print, in the attention dialog; any other part's (the
// ingress, the scale, a file, the network) has nothing for the operator to answer and must
// not hold the automatic print, which records nothing beneath a dialog: it is a notice in the
// window's language, "<target>: <message>" smaller beneath. Other levels are dropped.

#include "core/common/event_sink.h"
#include "native/native_ui/event_sink.h"
#include "native/weighing/root_state.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace native_runtime {

void log_event(common::RuntimeEventSink& sink, std::string_view target, std::string_view level,
               std::string_view message);

// Whether the record is to be shown: a product the catalogue leaves out is warned of on every
// read that meets it, and an operator is told of each one once a run, not at every page.
bool first_telling(std::unordered_set<std::string>& told, const native_ui::LogRecord& record);

// Applied by the tick; answers whether the record opened the attention dialog (a printer's).
bool apply_log_record(weighing::RootState& root, const native_ui::LogRecord& record);

}  // namespace native_runtime
