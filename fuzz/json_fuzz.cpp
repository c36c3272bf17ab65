// The strict JSON reader: both forms must agree on which documents they accept.
#include "core/json/strict.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz::as_text(data, size);
    auto plain = json::parse(text);
    auto ordered = json::parse_ordered(text);
    if (plain.has_value() != ordered.has_value()) std::abort();
    if (plain) (void)plain->dump(-1, ' ', false, json::Json::error_handler_t::replace);
    return 0;
}
