#pragma once
// The product as the screens show it: list rows of the catalogue and the product picker, the
// catalogue's product card.
// Fixed Russian texts; UI thread only.

#include "native/native_ui/products.h"
#include "native/native_ui/station_state.h"
#include "native/native_ui/workstation.h"
#include "native/weighing/root_state.h"

#include <QString>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace native_runtime {

class NativeRuntime;

// "арт. <article>", or "без артикула" without one, in the window's language.
QString article_caption(const weighing::RootState& root, const std::string& article);

// {article, detail, name, product_id}: "арт. <article> · срок <days> дн." ("без артикула"
// without article) in the window's language; the id clamped into 32 bits.
QVariantMap product_list_row(const weighing::RootState& root,
                             const native_ui::NativeProduct& product);
QVariantList product_list_rows(const weighing::RootState& root,
                               const std::vector<native_ui::NativeProduct>& products);

// "<name> · #<id>", "#<id>" for a blank name, "Не назначен" without a template.
QString label_template_text(std::optional<std::int64_t> id, const std::string& name);

// The catalogue's product card; without a product every field shows its "none" text.
void product_card_texts(weighing::RootState& root,
                        const std::optional<native_ui::NativeProduct>& product);

}  // namespace native_runtime
