// The settings files of the data directory as a user or a broken disk may leave them: the
// first input byte picks the file, the rest is its content, read through its loader.
#include "core/persisted/identity.h"
#include "core/persisted/numbering_config.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"
#include "core/persisted/state.h"
#include "fuzz/fuzz_support.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace {

struct SettingsFile {
    std::string_view name;
    std::function<void(const persisted::PersistedState&)> load;
};

const std::array<SettingsFile, 5> kFiles{{
    {persisted::kPrinterConfigFile, [](const auto& s) { (void)persisted::load_printer_config(s); }},
    {persisted::kScaleConfigFile, [](const auto& s) { (void)persisted::load_scale_config(s); }},
    {persisted::kNumberingConfigFile,
     [](const auto& s) { (void)persisted::load_numbering_config(s); }},
    {persisted::kIdentityFile, [](const auto& s) { (void)persisted::load_identity(s); }},
    {persisted::kSequenceStoreFile,
     [](const auto& s) { (void)persisted::next_sequence_number(s, "box"); }},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& file = kFiles[data[0] % kFiles.size()];
    // A fresh state each time: the loaders cache what they read.
    auto dir = fuzz::scratch_dir() / "settings";
    std::filesystem::create_directories(dir);
    persisted::PersistedState state(dir);
    fuzz::write_scratch_file("settings/" + std::string(file.name),
                             fuzz::as_text(data + 1, size - 1));
    file.load(state);
    return 0;
}
