
/*
 * Turns a product into the strings the screens show, as variant maps for list rows and as property
 * writes on the root state for the product card. The row builders only read the root and return
 * values, while the card code writes straight into it. Station wording is looked up in the root's
 * text table by key, and names and articles pass through the screen text helpers. The card has a
 * branch with a product and one without, and both write the same set of properties, so nothing of
 * the previously shown product stays behind.
 */
#include "native/native_runtime/catalogue/product_texts.h"

#include "core/common/numbers.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/screen_text.h"

#include <fmt/format.h>

#include <algorithm>

namespace native_runtime {

namespace {

// Tests the raw text, so a text of blanks alone still goes to screen_text and does not give
// `none`. `none` is decoded as UTF-8, which the dash literals need.
QString or_text(const std::string& text, const char* none) {
    return text.empty() ? QString::fromUtf8(none) : screen_text(text);
}

}  // namespace

QString article_caption(const weighing::RootState& root, const std::string& article) {
    return article.empty() ? root.no_article_text()
                           : root.table_text(u"article_text", {qs(screen_chars(article))});
}

QVariantMap product_list_row(const weighing::RootState& root,
                             const native_ui::NativeProduct& product) {
    // The days are printed as stored here, whereas the card raises negative values to 0. An id
    // above the 32-bit range, say 3000000000, becomes 2147483647.
    return {
        {"article", screen_text(product.article)},
        {"detail",
         root.table_text(u"product_row_detail_text", {article_caption(root, product.article),
                                                      QString::number(product.exp_date)})},
        {"name", screen_text(product.name)},
        {"product_id", common::clamp_to_int(product.id)},
    };
}

QVariantList product_list_rows(const weighing::RootState& root,
                               const std::vector<native_ui::NativeProduct>& products) {
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(products.size()));
    for (const auto& product : products) rows.push_back(product_list_row(root, product));
    return rows;
}

// The choice rests on the optional, not on its value, so an id of 0 still counts as a template. Id
// 7 with the name "  Box " gives first = 2 and last = 4, hence "Box · #7"; a name of blanks alone
// gives "#7".
QString label_template_text(std::optional<std::int64_t> id, const std::string& name) {
    if (!id) return QStringLiteral("Не назначен");
    // Only ASCII blanks are trimmed. Their bytes never occur inside a multi-byte UTF-8 character,
    // so the byte positions cannot split one.
    const auto first = name.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return qs(fmt::format("#{}", *id));
    // Cannot be npos, because a non-blank byte was found above; the length last - first + 1 is
    // therefore at least 1.
    const auto last = name.find_last_not_of(" \t\r\n\v\f");
    return qs(fmt::format("{} · #{}", screen_chars(name.substr(first, last - first + 1)), *id));
}

void product_card_texts(weighing::RootState& root,
                        const std::optional<native_ui::NativeProduct>& product) {
    // Words of this station are shown through the text table so they follow the window's
    // language; what the server sent (names, articles, extra data) is shown as it came.
    const auto shown_or = [&root](const char* property, const std::string& text,
                                  const char16_t* none) {
        // The property is found by name at run time, so a misspelt name compiles and simply leaves
        // the card's field unchanged.
        if (text.empty())
            root.show_text(property, none);
        else
            root.setProperty(property, screen_text(text));
    };
    const auto template_text = [&root](const char* property, std::optional<std::int64_t> id,
                                       const std::string& name) {
        // The missing id is handled here through the text table, so the fixed wording
        // label_template_text has for that case is not reached from the card.
        if (id)
            root.setProperty(property, label_template_text(id, name));
        else
            root.show_text(property, u"card_template_none_text");
    };
    // Every card field needs a line in this branch as well as below; a field added to one alone
    // would keep its old value when the selection changes.
    if (!product) {
        root.set_card_product_id(0);
        root.show_text("card_name", u"card_choose_product_text");
        root.set_card_article(QStringLiteral("—"));
        root.set_card_shelf_life(QStringLiteral("—"));
        root.show_text("card_mode", u"card_mode_weighed_text");
        root.set_card_fixed_weight_mode(false);
        root.set_card_fixed_weight(QStringLiteral("—"));
        root.show_text("card_package_container", u"card_container_none_text");
        root.show_text("card_package_tare", u"grams_text", {QStringLiteral("0")});
        root.show_text("card_box_container", u"card_container_none_text");
        root.show_text("card_box_tare", u"grams_text", {QStringLiteral("0")});
        root.set_card_box_packages(QStringLiteral("—"));
        template_text("card_package_template", std::nullopt, {});
        template_text("card_box_template", std::nullopt, {});
        template_text("card_pallet_template", std::nullopt, {});
        root.show_text("card_extra_data", u"card_no_extra_data_text");
        return;
    }
    const auto& p = *product;
    root.set_card_product_id(common::clamp_to_int(p.id));
    root.set_card_name(screen_text(p.name));
    root.set_card_article(or_text(p.article, "—"));
    // A negative number of days shows as 0. The explicit template type lets the literal 0 be
    // compared with a 64-bit value.
    root.show_text("card_shelf_life", u"days_text",
                   {QString::number(std::max<std::int64_t>(p.exp_date, 0))});
    root.show_text("card_mode",
                   p.is_fixed_weight ? u"card_mode_fixed_text" : u"card_mode_weighed_text");
    // The chip's colour and badge follow this flag: the mode's text changes with the language.
    root.set_card_fixed_weight_mode(p.is_fixed_weight);
    // Grams become kilograms with three decimals, so whole grams stay visible: 1250 gives "1.250".
    if (p.is_fixed_weight)
        root.show_text("card_fixed_weight", u"quantity_kg_text",
                       {qs(fmt::format("{:.3f}", p.fixed_weight_grams / 1000))});
    else
        root.set_card_fixed_weight(QStringLiteral("—"));
    shown_or("card_package_container", p.portion_container_name, u"card_container_none_text");
    // Tare is rounded to whole grams for display: 12.6 shows as "13".
    root.show_text("card_package_tare", u"grams_text",
                   {qs(fmt::format("{:.0f}", p.portion_weight))});
    shown_or("card_box_container", p.box_container_name, u"card_container_none_text");
    root.show_text("card_box_tare", u"grams_text", {qs(fmt::format("{:.0f}", p.box_weight))});
    // A counter of zero or less shows the dash instead of a piece count.
    if (p.close_box_counter > 0)
        root.show_text("card_box_packages", u"quantity_pieces_text",
                       {QString::number(p.close_box_counter)});
    else
        root.set_card_box_packages(QStringLiteral("—"));
    template_text("card_package_template", p.templates_pack_label, p.pack_label_name);
    template_text("card_box_template", p.templates_box_label, p.box_label_name);
    template_text("card_pallet_template", p.templates_pallet_label, p.pallet_label_name);
    shown_or("card_extra_data", p.extra_data, u"card_no_extra_data_text");
}

}  // namespace native_runtime
