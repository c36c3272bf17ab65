
/*
 * Turns catalogue products into display texts: maps for a product list, and the fields of the
 * product card, written straight into the root state. Both paths narrow ids through one clamp and
 * pass catalogue strings through screen_text or screen_chars. Missing names of containers and
 * templates, like other absent card values, become Russian placeholders. Nothing is kept between
 * calls.
 */
#include "native/native_runtime/product_texts.h"
#include "native/native_runtime/qt_strings.h"
#include "native/native_runtime/runtime.h"
#include "native/native_runtime/screen_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace native_runtime {

namespace {

// Saturates instead of wrapping: an id of 3000000000 becomes 2147483647, so two ids beyond the int
// range can come out equal.
int clamp_int(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::string article_part(const std::string& article) {
    return article.empty() ? "без артикула" : "арт. " + screen_chars(article);
}

// Emptiness is tested on the raw text, so a string of spaces still goes to screen_text and gets no
// placeholder. `none` must be non-null UTF-8.
QString or_text(const std::string& text, const char* none) {
    return text.empty() ? QString::fromUtf8(none) : screen_text(text);
}

}  // namespace

QVariantMap product_list_row(const native_ui::NativeProduct& product) {
    return {
        {"article", screen_text(product.article)},
        {"detail",
         qs(fmt::format("{} · срок {} дн.", article_part(product.article), product.exp_date))},
        {"name", screen_text(product.name)},
        {"product_id", clamp_int(product.id)},
    };
}

// Rows keep the order of `products`, one each, so a row index is also an index into that vector.
QVariantList product_list_rows(const std::vector<native_ui::NativeProduct>& products) {
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(products.size()));
    for (const auto& product : products) rows.push_back(product_list_row(product));
    return rows;
}

// A missing id wins over any name. With id 7, "  Box " gives "Box · #7", while an empty or
// whitespace-only name gives just "#7".
QString label_template_text(std::optional<std::int64_t> id, const std::string& name) {
    if (!id) return QStringLiteral("Не назначен");
    const auto first = name.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return qs(fmt::format("#{}", *id));
    const auto last = name.find_last_not_of(" \t\r\n\v\f");
    // Trimming comes before screen_chars, and `last` is inclusive, hence the + 1 in the length.
    return qs(fmt::format("{} · #{}", screen_chars(name.substr(first, last - first + 1)), *id));
}

void product_card_texts(weighing::RootState& root,
                        const std::optional<native_ui::NativeProduct>& product) {
    // This branch sets the same fields as the one below, so nothing of the previous product stays
    // on the card. A field added to one branch belongs in the other too.
    if (!product) {
        root.set_card_product_id(0);
        root.set_card_name(QStringLiteral("Выберите товар"));
        root.set_card_article(QStringLiteral("—"));
        root.set_card_shelf_life(QStringLiteral("—"));
        root.set_card_mode(QStringLiteral("Весовой"));
        root.set_card_fixed_weight(QStringLiteral("—"));
        root.set_card_package_container(QStringLiteral("Не назначена"));
        root.set_card_package_tare(QStringLiteral("0 г"));
        root.set_card_box_container(QStringLiteral("Не назначена"));
        root.set_card_box_tare(QStringLiteral("0 г"));
        root.set_card_box_packages(QStringLiteral("—"));
        root.set_card_package_template(QStringLiteral("Не назначен"));
        root.set_card_box_template(QStringLiteral("Не назначен"));
        root.set_card_pallet_template(QStringLiteral("Не назначен"));
        root.set_card_extra_data(QStringLiteral("Нет дополнительных данных"));
        return;
    }
    const auto& p = *product;
    root.set_card_product_id(clamp_int(p.id));
    root.set_card_name(screen_text(p.name));
    root.set_card_article(or_text(p.article, "—"));
    // A negative shelf life is shown as 0 days.
    root.set_card_shelf_life(qs(fmt::format("{} дн.", std::max<std::int64_t>(p.exp_date, 0))));
    root.set_card_mode(p.is_fixed_weight ? QStringLiteral("Фиксированный")
                                         : QStringLiteral("Весовой"));
    // Grams become kilograms with three decimals, so 1250 reads "1.250 кг"; for a product sold by
    // weight the stored figure is ignored.
    root.set_card_fixed_weight(p.is_fixed_weight
                                   ? qs(fmt::format("{:.3f} кг", p.fixed_weight_grams / 1000))
                                   : QStringLiteral("—"));
    root.set_card_package_container(or_text(p.portion_container_name, "Не назначена"));
    root.set_card_package_tare(qs(fmt::format("{:.0f} г", p.portion_weight)));
    root.set_card_box_container(or_text(p.box_container_name, "Не назначена"));
    root.set_card_box_tare(qs(fmt::format("{:.0f} г", p.box_weight)));
    // Zero or a negative count means no set number of packs per box, shown as a dash.
    root.set_card_box_packages(p.close_box_counter > 0
                                   ? qs(fmt::format("{} шт.", p.close_box_counter))
                                   : QStringLiteral("—"));
    root.set_card_package_template(label_template_text(p.templates_pack_label, p.pack_label_name));
    root.set_card_box_template(label_template_text(p.templates_box_label, p.box_label_name));
    root.set_card_pallet_template(
        label_template_text(p.templates_pallet_label, p.pallet_label_name));
    root.set_card_extra_data(or_text(p.extra_data, "Нет дополнительных данных"));
}

}  // namespace native_runtime
