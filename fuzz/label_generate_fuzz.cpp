// A generation request ({config, doc, data}) written into ZPL or TSPL, whichever the config
// names, or refused.
#include "core/generator/native.h"
#include "core/json/strict.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = json::parse(fuzz::as_text(data, size));
    if (!value) return 0;
    auto payload = generator::parse_generation_payload(*value);
    if (!payload) return 0;
    generator::GeneratorState state;
    (void)generator::generate_native_stream(state, *payload);
    return 0;
}
