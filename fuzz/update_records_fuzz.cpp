// The JSON records of the update path: the first input byte picks the record, the rest is its
// text. A record that reads must also write back.
#include "fuzz/fuzz_support.h"
#include "native/native_update/package.h"
#include "native/native_update/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto text = fuzz::as_text(data + 1, size - 1);
    switch (data[0] % 5) {
        case 0:
            (void)native_update::parse_manifest(text);
            break;
        case 1:
            (void)native_update::select_windows_artifact(text);
            break;
        case 2:
            (void)native_update::parse_package_metadata(text);
            break;
        case 3:
            if (auto plan = native_update::parse_apply_plan(text)) {
                (void)native_update::serialize_apply_plan(*plan);
            }
            break;
        default:
            if (auto record = native_update::parse_rollback(text)) {
                (void)native_update::serialize_rollback(*record);
            }
            break;
    }
    return 0;
}
