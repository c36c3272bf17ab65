// An update package as downloaded or carried in on a stick, and its minisign signature file:
// the first input byte picks which of the two the rest is. A package (a ZIP) has its signed
// metadata entry read; a signature is checked against a fixed package under the built-in key.
#include "fuzz/fuzz_support.h"
#include "native/native_update/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto rest = fuzz::as_text(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        (void)native_update::read_package_metadata_bytes(rest, MORVENKAST_FUZZ_VERSION);
    } else {
        (void)native_update::verify_package_signature_bytes("package bytes", rest);
    }
    return 0;
}
