/*
 * Keeps each screen's product and batch in one JSON object that is read from disk again on every
 * lookup and change. A change holds the screen-products lock from the read to the write and puts
 * back the members it read, so a product save keeps the batches and a batch save keeps the
 * products. Unknown screens are turned away before the file is touched.
 */
#include "core/persisted/screen_products.h"

#include "core/persisted/json_files.h"

#include <mutex>
#include <string>

namespace persisted {

namespace {

// Takes no lock itself: the caller must hold the screen-products lock, and a writer must keep it
// until its write is done, or a choice saved in between would be lost.
json::Json stored_choices(const PersistedState& state) {
    auto read = read_json_file(state.file(kScreenProductsFile));
    // A damaged file only forgets the choices: the next save writes them anew.
    if (!read || !*read || !(**read).is_object()) return json::Json::object();
    return std::move(**read);
}

}  // namespace

bool keeps_product(std::string_view screen) {
    return screen == kWeighingScreen || screen == kFixedWeightScreen;
}

std::optional<std::int64_t> chosen_product(const PersistedState& state, std::string_view screen) {
    if (!keeps_product(screen)) return std::nullopt;
    std::lock_guard lock(state.screen_products_lock());
    const json::Json choices = stored_choices(state);
    const auto it = choices.find(std::string(screen));
    if (it == choices.end() || !it->is_number_integer()) return std::nullopt;
    const auto id = it->get<std::int64_t>();
    // A stored unsigned number above the signed 64-bit range turns negative in the conversion and
    // is dropped here too.
    if (id < 1) return std::nullopt;
    return id;
}

std::string chosen_batch(const PersistedState& state, std::string_view screen) {
    if (!keeps_product(screen)) return {};
    std::lock_guard lock(state.screen_products_lock());
    const json::Json choices = stored_choices(state);
    const auto batches = choices.find("batches");
    if (batches == choices.end() || !batches->is_object()) return {};
    const auto it = batches->find(std::string(screen));
    return it != batches->end() && it->is_string() ? it->get<std::string>() : std::string();
}

common::Status remember_chosen_batch(const PersistedState& state, std::string_view screen,
                                     std::string_view batch) {
    if (!keeps_product(screen)) return common::fail("unknown screen " + std::string(screen));
    if (batch.size() > 128) return common::fail("batch must hold at most 128 characters");
    std::lock_guard lock(state.screen_products_lock());
    json::Json choices = stored_choices(state);
    // Indexing adds a null member when there is none; the next line turns that null, or another
    // value that is not an object, into an empty object.
    json::Json& batches = choices["batches"];
    if (!batches.is_object()) batches = json::Json::object();
    const std::string key(screen);
    if (auto it = batches.find(key); it != batches.end() && *it == batch) return common::ok();
    batches[key] = std::string(batch);
    return write_json_atomic(state.file(kScreenProductsFile), choices);
}

// Takes the lock once per screen through chosen_product, so a caller already holding it would
// deadlock.
std::optional<std::string_view> screen_of_product(const PersistedState& state,
                                                  std::int64_t product) {
    for (const std::string_view screen : {kFixedWeightScreen, kWeighingScreen})
        if (chosen_product(state, screen) == product) return screen;
    return std::nullopt;
}

common::Status remember_chosen_product(const PersistedState& state, std::string_view screen,
                                       std::optional<std::int64_t> product) {
    if (!keeps_product(screen)) return common::fail("unknown screen " + std::string(screen));
    if (product && *product < 1) return common::fail("product id must be positive");
    std::lock_guard lock(state.screen_products_lock());
    json::Json choices = stored_choices(state);
    const std::string key(screen);
    const json::Json value = product ? json::Json(*product) : json::Json(nullptr);
    // A missing member differs from null, so the first clearing of a screen still writes the file;
    // repeating the stored choice writes nothing.
    if (auto it = choices.find(key); it != choices.end() && *it == value) return common::ok();
    choices[key] = value;
    return write_json_atomic(state.file(kScreenProductsFile), choices);
}

}  // namespace persisted
