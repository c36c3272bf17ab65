/*
 * Adds up the sizes of the filled texts and barcode values and refuses the label at the element
 * that takes the sum past the limit.
 */
#include "core/generator/text_volume.h"

#include "core/generator/placeholders.h"

#include <string>

namespace generator {

common::Status check_filled_text_volume(const PreparedGeneration& prepared) {
    std::size_t total = 0;
    for (const auto& e : prepared.doc.elements) {
        std::size_t filled = 0;
        if (e.type == "text") {
            filled = fill_placeholders(e.text.value_or(""), *prepared.data, prepared.keys).size();
        } else if (e.type == "barcode") {
            filled = fill_placeholders(e.barcode_content(), *prepared.data, prepared.keys).size();
        }
        total += filled;
        // Testing after each element stops the work early; reaching the limit exactly still
        // passes, and rects and tables add 0.
        if (total > kMaxGeneratedBytes) {
            return common::fail(e.type + " " + e.id + " takes the label's texts past " +
                                std::to_string(kMaxGeneratedBytes) +
                                " bytes once their placeholders are filled");
        }
    }
    return common::ok();
}

}  // namespace generator
