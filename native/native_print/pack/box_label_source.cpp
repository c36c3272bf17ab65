/*
 * Keeps one row per open box with the JSON text of its product, template and barcode fields, so
 * its label can be drawn without the catalogue. The row is written from a prepared pack, read back
 * into a KeptBoxLabelSource, and deleted by the box id. Reads match the id and the number
 * together, so a row left under a reused id counts as none. Database and parse failures come back
 * as errors, while a missing row is an empty optional. Nothing here opens a transaction; that is
 * the caller's part.
 */
#include "native/native_print/pack/box_label_source.h"

#include "native/native_print/pack/pack_road.h"

#include <variant>

namespace native_print {

common::Status keep_box_label_source(sqlite::Connection& conn, std::int64_t box_id,
                                     const std::string& box_number,
                                     const PreparedPackLabel& prepared) {
    constexpr const char* context = "keep box label source";
    {
        // An existing row wins: later packs of the same box return here and leave the first pack's
        // product and template as they were. A row with this id but another number is not found,
        // and the write below goes ahead.
        auto kept = conn.prepare_cached(
            "SELECT 1 FROM native_box_label_sources WHERE box_id = ?1 AND box_number = ?2");
        if (!kept) return common::fail(context, kept.error());
        if (auto s = (*kept)->bind_all({box_id, box_number}); !s)
            return common::fail(context, s.error());
        auto row = (*kept)->step();
        if (!row) return common::fail(context, row.error());
        if (*row) return {};
    }
    const auto* spec = std::get_if<BoxLabelSpec>(&prepared.box_plan);
    // Both columns stay NULL when box_plan holds something other than a BoxLabelSpec. The row is
    // still written, so the product and tare are kept even without a template.
    sqlite::Value document = nullptr, fields = nullptr;
    if (spec) {
        document = spec->document.dump();
        fields = spec->barcode_fields.dump();
    }
    auto stmt = conn.prepare_cached(
        "INSERT OR REPLACE INTO native_box_label_sources (box_id, box_number, product_json, "
        "document_json, barcode_fields_json, box_tare) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!stmt) return common::fail(context, stmt.error());
    if (auto done = (*stmt)->execute(
            {box_id, box_number, prepared.product.dump(), document, fields, prepared.box_tare});
        !done)
        return common::fail(context, done.error());
    return {};
}

common::Result<std::optional<KeptBoxLabelSource>> kept_box_label_source(
    sqlite::Connection& conn, std::int64_t box_id, const std::string& box_number) {
    constexpr const char* context = "read box label source";
    auto stmt = conn.prepare_cached(
        "SELECT product_json, document_json, barcode_fields_json, box_tare FROM "
        "native_box_label_sources WHERE box_id = ?1 AND box_number = ?2");
    if (!stmt) return common::fail(context, stmt.error());
    if (auto s = (*stmt)->bind_all({box_id, box_number}); !s)
        return common::fail(context, s.error());
    auto row = (*stmt)->step();
    if (!row) return common::fail(context, row.error());
    if (!*row) return std::nullopt;
    auto product = json::parse((*stmt)->column_text(0));
    if (!product) return common::fail(context, product.error());
    // The defaults stand for NULL columns: a null document and an empty array of barcode fields.
    // Text that is present but does not parse fails the whole read.
    KeptBoxLabelSource source{std::move(*product), nullptr, json::Json::array(),
                              (*stmt)->column_double(3)};
    if (auto text = (*stmt)->column_optional_text(1)) {
        auto document = json::parse(*text);
        if (!document) return common::fail(context, document.error());
        source.document = std::move(*document);
    }
    if (auto text = (*stmt)->column_optional_text(2)) {
        auto fields = json::parse(*text);
        if (!fields) return common::fail(context, fields.error());
        source.barcode_fields = std::move(*fields);
    }
    return source;
}

common::Result<std::optional<std::string>> kept_box_product_name(sqlite::Connection& conn,
                                                                 std::int64_t box_id,
                                                                 const std::string& box_number) {
    // Goes through the full read, so a template that does not parse fails the name too. A product
    // without a string "name" gives none, not an error.
    auto kept = kept_box_label_source(conn, box_id, box_number);
    if (!kept) return std::unexpected(kept.error());
    if (!*kept) return std::nullopt;
    const auto name = (*kept)->product.find("name");
    if (name == (*kept)->product.end() || !name->is_string()) return std::nullopt;
    return name->get<std::string>();
}

// Deletes by id alone, whatever number the row carries. A box that has no row is a success as
// well.
common::Status forget_box_label_source(sqlite::Connection& conn, std::int64_t box_id) {
    constexpr const char* context = "forget box label source";
    auto stmt = conn.prepare_cached("DELETE FROM native_box_label_sources WHERE box_id = ?1");
    if (!stmt) return common::fail(context, stmt.error());
    if (auto done = (*stmt)->execute({box_id}); !done) return common::fail(context, done.error());
    return {};
}

}  // namespace native_print
