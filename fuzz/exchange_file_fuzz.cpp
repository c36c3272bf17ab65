// A USB exchange file as it arrives on a stick: read, parsed and checked against its checksum.
#include "core/transfer/exchange_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto path = fuzz::write_scratch_file("exchange.json", fuzz::as_text(data, size));
    (void)transfer::import_usb_file(path);
    return 0;
}
