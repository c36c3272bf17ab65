/*
 * Builds the plain transport error and, on top of it, the write failure whose flag and text depend
 * on whether bytes may have gone out.
 */
#include "core/printer/model/transport_error.h"

#include <fmt/format.h>

namespace printer::inline model {

TransportError transport_error(std::string_view context, const IoError& cause) {
    return TransportError{fmt::format("{}: {}", context, cause.text), cause.timed_out()};
}

TransportError transport_write_failure(const IoError& cause, std::uint64_t bytes_written,
                                       std::string_view phase, std::string_view context) {
    TransportError e = transport_error(context, cause);
    // With phase "write", 0 bytes stays plain and 1 byte becomes uncertain; "flush" is uncertain
    // at any count.
    if (bytes_written > 0 || phase == "flush") {
        e.uncertain = true;
        e.message = fmt::format(
            "DELIVERY_UNCERTAIN: {} ({} bytes written, phase={}); automatic replay suppressed",
            e.message, bytes_written, phase);
    }
    return e;
}

}  // namespace printer::inline model
