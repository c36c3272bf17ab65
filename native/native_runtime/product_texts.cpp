#include "native/native_runtime/product_texts.h"

#include "native/native_runtime/runtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace native_runtime {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

int clamp_int(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::string article_part(const std::string& article) {
    return article.empty() ? "без артикула" : "арт. " + article;
}

QString or_text(const std::string& text, const char* none) {
    return text.empty() ? QString::fromUtf8(none) : qs(text);
}

}  // namespace

QVariantMap product_list_row(const native_ui::NativeProduct& product) {
    return {
        {"article", qs(product.article)},
        {"detail",
         qs(fmt::format("{} · срок {} дн.", article_part(product.article), product.exp_date))},
        {"name", qs(product.name)},
        {"product_id", clamp_int(product.id)},
    };
}

QVariantList product_list_rows(const std::vector<native_ui::NativeProduct>& products) {
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(products.size()));
    for (const auto& product : products) rows.push_back(product_list_row(product));
    return rows;
}

QString label_template_text(std::optional<std::int64_t> id, const std::string& name) {
    if (!id) return QStringLiteral("Не назначен");
    const auto first = name.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return qs(fmt::format("#{}", *id));
    const auto last = name.find_last_not_of(" \t\r\n\v\f");
    return qs(fmt::format("{} · #{}", name.substr(first, last - first + 1), *id));
}

void product_card_texts(weighing::RootState& root,
                        const std::optional<native_ui::NativeProduct>& product) {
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
    root.set_card_name(qs(p.name));
    root.set_card_article(or_text(p.article, "—"));
    root.set_card_shelf_life(qs(fmt::format("{} дн.", std::max<std::int64_t>(p.exp_date, 0))));
    root.set_card_mode(p.is_fixed_weight ? QStringLiteral("Фиксированный")
                                         : QStringLiteral("Весовой"));
    root.set_card_fixed_weight(p.is_fixed_weight
                                   ? qs(fmt::format("{:.3f} кг", p.fixed_weight_grams / 1000))
                                   : QStringLiteral("—"));
    root.set_card_package_container(or_text(p.portion_container_name, "Не назначена"));
    root.set_card_package_tare(qs(fmt::format("{:.0f} г", p.portion_weight)));
    root.set_card_box_container(or_text(p.box_container_name, "Не назначена"));
    root.set_card_box_tare(qs(fmt::format("{:.0f} г", p.box_weight)));
    root.set_card_box_packages(p.close_box_counter > 0
                                   ? qs(fmt::format("{} шт.", p.close_box_counter))
                                   : QStringLiteral("—"));
    root.set_card_package_template(label_template_text(p.templates_pack_label, p.pack_label_name));
    root.set_card_box_template(label_template_text(p.templates_box_label, p.box_label_name));
    root.set_card_pallet_template(
        label_template_text(p.templates_pallet_label, p.pallet_label_name));
    root.set_card_extra_data(or_text(p.extra_data, "Нет дополнительных данных"));
}

nlohmann::json product_record(const native_ui::NativeProduct& p) {
    auto optional = [](const std::optional<std::int64_t>& v) {
        return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    };
    return {{"id", p.id},
            {"name", p.name},
            {"article", p.article},
            {"exp_date", p.exp_date},
            {"portion_container_id", optional(p.portion_container_id)},
            {"portion_container_name", p.portion_container_name},
            {"box_container_id", optional(p.box_container_id)},
            {"box_container_name", p.box_container_name},
            {"portion_weight", p.portion_weight},
            {"box_weight", p.box_weight},
            {"close_box_counter", p.close_box_counter},
            {"templates_pack_label", optional(p.templates_pack_label)},
            {"pack_label_name", p.pack_label_name},
            {"templates_box_label", optional(p.templates_box_label)},
            {"box_label_name", p.box_label_name},
            {"templates_pallet_label", optional(p.templates_pallet_label)},
            {"pallet_label_name", p.pallet_label_name},
            {"extra_data", p.extra_data},
            {"is_fixed_weight", p.is_fixed_weight ? 1 : 0},
            {"fixed_weight_grams", p.fixed_weight_grams},
            {"min_weight_grams", p.min_weight_grams},
            {"max_weight_grams", p.max_weight_grams}};
}

void apply_selection_counters(weighing::RootState& root, const native_ui::NativeCounters& c,
                              bool for_current_product) {
    root.set_boxes_on_pallet(clamp_int(c.boxesInPallet));
    root.set_session_package_count(clamp_int(c.totalUnits));
    root.set_package_number(c.lastPackNumber == "0" ? QStringLiteral("—") : qs(c.lastPackNumber));
    if (!for_current_product) return;
    root.set_box_package_count(clamp_int(c.unitsInBox));
    if (c.currentBoxNumber)
        root.set_box_number(qs(*c.currentBoxNumber));
    else
        root.set_box_number(c.lastBoxNumber == "0" ? QStringLiteral("—") : qs(c.lastBoxNumber));
}

void apply_workstation_state(NativeRuntime& runtime, const native_ui::WorkstationState& state,
                             bool take_selection) {
    auto& root = runtime.root();
    const std::optional<std::int64_t> selection = take_selection || !runtime.selected_product_id
                                                      ? state.counters_product
                                                      : runtime.selected_product_id;
    // The working product: from this snapshot, else as last resolved while still chosen.
    std::optional<native_ui::NativeProduct> current;
    if (selection) {
        const auto it =
            std::ranges::find(state.products, *selection, &native_ui::NativeProduct::id);
        if (it != state.products.end()) {
            current = *it;
        } else if (runtime.selected_product_record.is_object()) {
            if (auto kept = native_ui::parse_product(runtime.selected_product_record);
                kept && kept->id == *selection)
                current = *kept;
        }
    }

    root.set_station_number(state.station.station_number ? qs(*state.station.station_number)
                                                         : QStringLiteral("--"));
    runtime.selected_product_id = selection;
    runtime.selected_product_record = current ? product_record(*current) : nlohmann::json();
    if (current) {
        root.set_product_id(clamp_int(current->id));
        root.set_product_name(qs(current->name));
        root.set_product_article(qs(current->article));
        root.set_product_shelf_life_days(clamp_int(current->exp_date));
        root.set_product_tare_kg(current->portion_weight / 1000);
        root.set_box_capacity(
            current->close_box_counter >= 1 ? clamp_int(current->close_box_counter) : 0);
    } else {
        root.set_product_id(0);
        root.set_product_name(QStringLiteral("Нет товаров — выполните синхронизацию"));
        root.set_product_article(QString());
        root.set_product_shelf_life_days(0);
        root.set_product_tare_kg(0);
        root.set_box_capacity(0);
    }
    root.set_product_picker_rows(product_list_rows(state.products));
    runtime.catalogue.picker_products = state.products;
    apply_selection_counters(root, state.counters, state.counters_product == selection);
    const auto& c = state.counters;
    root.set_last_label_line(c.totalUnits < 1 || c.lastPackNumber == "0"
                                 ? QStringLiteral("—")
                                 : qs("#" + c.lastPackNumber + " · из базы"));
}

}  // namespace native_runtime
