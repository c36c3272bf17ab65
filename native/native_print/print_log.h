#pragma once
// Print errors and warnings of the native print roads: rows of table print_errors, and for a
// warning also a runtime log line and an entry in the operation's warning list. Writing one
// never fails the print that reports it.

#include "core/common/event_sink.h"
#include "core/operational/shared_database.h"

#include <string>
#include <string_view>
#include <vector>

namespace native_print {

// Level "INFO" or "WARNING" as given, anything else "ERROR"; the message cut to 2,000
// characters. A failed write is dropped.
void record_print_error(const operational::SharedDatabase& db, std::string_view message,
                        std::string_view level);

// A label reached the printer but a later step failed: the print_errors row, a "printer" WARN
// log line and the text in `warnings`.
void push_print_warning(const operational::SharedDatabase& db, common::RuntimeEventSink& sink,
                        std::vector<std::string>& warnings, std::string text);

}  // namespace native_print
