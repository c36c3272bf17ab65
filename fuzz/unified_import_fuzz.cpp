// A data-update file: the unified document read, checked and written into a scratch station's
// databases, as the operator's file import does.
#include "core/persisted/state.h"
#include "core/transfer/file_imports.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const persisted::PersistedState state(fuzz::scratch_dir() / "station");
    auto path = fuzz::write_scratch_file("data-update.mks", fuzz::as_text(data, size));
    (void)transfer::import_data_update_file(state, MORVENKAST_FUZZ_VERSION, path);
    return 0;
}
