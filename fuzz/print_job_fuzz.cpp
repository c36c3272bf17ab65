// A print-job file (one job or a bundle for several stations) taken into a scratch station.
#include "core/persisted/state.h"
#include "core/transfer/file_imports.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const persisted::PersistedState state(fuzz::scratch_dir() / "station");
    auto path = fuzz::write_scratch_file("print-job.mkj", fuzz::as_text(data, size));
    (void)transfer::import_print_job_file(state, path);
    return 0;
}
