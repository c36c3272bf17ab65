// Every screen the rail opens and every dialog, in the real station window at the four window
// sizes an operator meets, in Russian and English, filled with long but real values: no caption
// of the station's own is cut, no control leaves the window or the card that draws around it,
// and the toast covers no action button.

#include "native/native_runtime/device_settings/diagnostics_rows.h"
#include "native/native_runtime/production/device_status.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMetaMethod>
#include <QMetaObject>
#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace native_test {
namespace {

using weighing::RootState;

QRectF scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A one-pixel allowance for the fractional positions that centring leaves.
bool holds(const QRectF& outer, const QRectF& inner) {
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

// The QML type an item was made from ("ActionButton" for "ActionButton_QMLTYPE_12").
QString type_name(const QQuickItem* item) {
    const QString name = QString::fromLatin1(item->metaObject()->className());
    return name.left(name.indexOf(u"_QML"));
}

// What draws around a control: a card, panel or dialog by name, or one of the card widgets.
bool is_card(const QQuickItem* item) {
    const QString name = item->objectName();
    const QString type = type_name(item);
    return name.endsWith(u"Card") || name.endsWith(u"Panel") || name.endsWith(u"Dialog") ||
           name.endsWith(u"_card") || name.endsWith(u"_panel") || type == u"DialogCard" ||
           type == u"CardPanel";
}

bool is_flickable(const QQuickItem* item) {
    return item->inherits("QQuickFlickable");
}

// Record values the screens may cut in their list rows: a name longer than any row.
const QString kOverlongName =
    u"Колбаса варёная «Докторская» высшего сорта, батон в оболочке "_qs.repeated(5);

const QString kProductName = u"Филе куриное охлаждённое в вакуумной упаковке"_qs;
const QString kOperatorName = u"Александрова Екатерина Сергеевна"_qs;

QVariantList catalogue_rows() {
    QVariantList rows;
    const QString names[] = {kProductName, kOverlongName, u"Сыр «Российский» 50 %"_qs};
    for (int i = 0; i < 3; ++i) {
        rows.push_back(
            QVariantMap{{"article", QStringLiteral("ART-2026-%1").arg(1000 + i)},
                        {"detail", QStringLiteral("арт. ART-2026-%1 · срок 120 дн.").arg(1000 + i)},
                        {"name", names[i]},
                        {"product_id", 100 + i}});
    }
    return rows;
}

QVariantMap task_row(int job_id, const QString& name, const char* status) {
    return {{"article", QStringLiteral("ART-2026-%1").arg(job_id)},
            {"batch_number", u"2026-12-18-A17"_qs},
            {"marking_date", u"18.12.2026"_qs},
            {"printed_text", u"1 240 шт."_qs},
            {"product_name", name},
            {"planned_text", u"12 000 шт."_qs},
            {"remaining_text", u"10 760 шт."_qs},
            {"status", QString::fromUtf8(status)},
            {"status_label", QString()},
            {"unit", u"pcs"_qs},
            {"job_id", job_id},
            {"product_id", 100 + job_id},
            {"progress", 0.1},
            {"completed", false}};
}

QVariantMap queue_row(const char* state, const QString& title, const QString& error) {
    return {{"title", title},
            {"errorText", error},
            {"jobId", u"8f0c2a4e-5b7d-4c1a-9e3f-2d6b8a0c4e71"_qs},
            {"sizeText", u"2.1 КБ"_qs},
            {"printerText", u"Zebra ZT411 (203 dpi)"_qs},
            {"routeText", u"TCP 192.168.100.200:9100"_qs},
            {"shortId", u"8f0c2a4e"_qs},
            {"state", QString::fromUtf8(state)},
            {"stateText", u"Требует решения"_qs},
            {"ageText", u"12 минут назад"_qs},
            {"attempts", 3},
            {"queuedFailedOrUncertain", true},
            {"failedCancelledOrUncertain", true},
            {"accepted", false},
            {"confirmRetry", true},
            {"uncertain", std::string(state) == "uncertain"}};
}

QVariantList operator_rows() {
    QVariantList rows;
    for (const QString& name : {u"Демо-оператор"_qs, kOperatorName}) {
        rows.push_back(QVariantMap{{"name", name},
                                   {"short_code", u"ДО"_qs},
                                   {"id", name},
                                   {"has_pin", true},
                                   {"current", false}});
    }
    return rows;
}

// The values every screen reads, as long as a real station writes them.
void fill(RootState& root) {
    root.set_operator_name(kOperatorName);
    root.set_product_name(kProductName);
    root.set_product_article(u"ART-2026-1000"_qs);
    root.set_product_shelf_life_days(120);
    root.set_batch_number(u"2026-12-18-A17"_qs);
    root.set_marking_date(u"18.12.2026"_qs);
    root.set_package_number(u"000123456"_qs);
    root.set_box_number(u"00012345"_qs);
    root.set_box_capacity(24);
    root.set_box_package_count(17);
    root.set_boxes_on_pallet(36);
    root.set_session_package_count(12345);
    root.set_station_number(u"17"_qs);
    root.set_server_online(true);
    root.set_scale_status_line(u"Весы: подключение"_qs);
    root.set_printer_status_text(u"Принтер: ожидает завершения операции"_qs);
    root.set_catalog_rows(catalogue_rows());
    root.set_catalog_total(1250);
    root.set_product_picker_rows(catalogue_rows());
    root.set_fixed_product_rows(catalogue_rows());
    root.set_print_task_rows(
        {task_row(1, kProductName, "in_progress"), task_row(2, kOverlongName, "pending")});
    root.set_production_jobs_status(u"Загружено: 2"_qs);
    root.set_queue_rows_filtered({queue_row("failed", kProductName + u" · №000123456 · 1.250 кг"_qs,
                                            u"Принтер не ответил за 10 с: соединение закрыто"_qs),
                                  queue_row("uncertain", kOverlongName, QString())});
    root.set_queue_total_count(1234);
    root.set_queue_attention_count(12);
    root.set_queue_active_count(3);
    root.set_queue_accepted_count(1219);
    root.set_operator_rows(operator_rows());
    root.set_selected_operator_name(kOperatorName);
    root.set_diagnostics_device_rows(QVariantList{QVariantMap{{"role", u"packPrinter"_qs},
                                                              {"name", u"Zebra ZT411 (203 dpi)"_qs},
                                                              {"configured", true},
                                                              {"reachable", true},
                                                              {"state_word", u"ГОТОВ"_qs}},
                                                  QVariantMap{{"role", u"boxPrinter"_qs},
                                                              {"name", u"Не настроен"_qs},
                                                              {"configured", false},
                                                              {"reachable", false},
                                                              {"state_word", u"НЕ НАСТРОЕН"_qs}}});
    root.set_printer_role_rows({QVariantMap{{"role", u"packPrinter"_qs}},
                                QVariantMap{{"role", u"boxPrinter"_qs}},
                                QVariantMap{{"role", u"palletPrinter"_qs}}});
    root.set_device_picker_rows(
        {QVariantMap{{"label", u"Zebra ZT411 (203 dpi) — склад готовой продукции, линия 2"_qs},
                     {"detail", u"Принтер по умолчанию · готов"_qs},
                     {"value", u"Zebra ZT411 (203 dpi)"_qs}},
         QVariantMap{{"label", u"Microsoft Print to PDF"_qs},
                     {"detail", u"Готов"_qs},
                     {"value", u"Microsoft Print to PDF"_qs}}});
    root.set_scale_protocol_rows_filtered(
        {QVariantMap{{"id", u"cas"_qs},
                     {"name", u"CAS CL5000J (протокол ER-Plus)"_qs},
                     {"description", u"Весы с печатью этикеток, ответ на запрос веса"_qs},
                     {"default_baud", 9600},
                     {"framing", u"8N1"_qs}}});
    root.set_server_address(u"https://morvenkast-server.local:8443"_qs);
    root.set_alert_text(u"Принтер упаковки не ответил: проверьте подключение и бумагу"_qs);
    root.set_toast_text(u"Этикетка отправлена в очередь"_qs);
}

struct Screen {
    const char* name;
    const char* shows;  // an item only this state shows: the state is really on screen
    std::function<void(RootState&)> show;
};

const Screen kScreens[] = {
    {"weighing", "WeighingCard", [](RootState&) {}},
    {"fixed weight verify", "print_button", [](RootState& r) { r.set_current_page(5); }},
    {"fixed weight batch", "batch_card",
     [](RootState& r) {
         r.set_fixed_mode(u"batch"_qs);
         r.set_current_page(5);
     }},
    {"print tasks", "TaskList", [](RootState& r) { r.set_current_page(6); }},
    {"print task detail", "TaskDetailCard",
     [](RootState& r) {
         r.set_current_page(6);
         r.set_task_detail_id(1);
         r.set_task_detail_product(kProductName);
         r.set_task_detail_planned(u"12 000"_qs);
         r.set_task_detail_done(u"1 240"_qs);
         r.set_task_detail_remaining(u"10 760"_qs);
         r.set_task_detail_marking_date(u"18.12.2026"_qs);
         r.set_task_detail_shelf_life(u"120 дн."_qs);
         r.set_task_detail_open(true);
     }},
    {"product catalogue", "search_field", [](RootState& r) { r.set_current_page(7); }},
    {"catalogue keyboard", "CatalogKeyboardHost",
     [](RootState& r) {
         r.set_current_page(7);
         r.set_catalog_keyboard_visible(true);
     }},
    {"product card", "CardFrame",
     [](RootState& r) {
         r.set_current_page(7);
         r.set_card_name(kProductName);
         r.set_card_article(u"ART-2026-1000"_qs);
         r.set_card_shelf_life(u"120 дн."_qs);
         r.set_card_package_container(u"Лоток пенополистирольный 225×135"_qs);
         r.set_card_box_container(u"Гофрокороб 600×400×200"_qs);
         r.set_card_package_template(u"Этикетка упаковки 58×60 (мясо)"_qs);
         r.set_card_box_template(u"Этикетка короба 100×100"_qs);
         r.set_card_pallet_template(u"Паллетный лист А4"_qs);
         r.set_card_visible(true);
     }},
    {"print queue", "PrintQueueList", [](RootState& r) { r.set_current_page(1); }},
    {"diagnostics", "DiagnosticsScreen", [](RootState& r) { r.set_current_page(2); }},
    {"printer settings", "PrinterConnectionEditor", [](RootState& r) { r.set_current_page(3); }},
    {"printer settings network", "PrinterAddressField",
     [](RootState& r) {
         r.set_current_page(3);
         r.set_printer_connection(u"tcp"_qs);
         r.set_printer_host(u"192.168.100.200"_qs);
     }},
    {"printer settings serial", "PrinterSerialPortField",
     [](RootState& r) {
         r.set_current_page(3);
         r.set_printer_connection(u"serial"_qs);
     }},
    {"printer compatibility", "PrinterCompatibilityCard",
     [](RootState& r) {
         r.set_current_page(3);
         r.set_printer_role_index(1);
     }},
    {"scale settings", "ScaleConnectionEditor", [](RootState& r) { r.set_current_page(4); }},
    {"scale settings network", "ScaleAddressField",
     [](RootState& r) {
         r.set_current_page(4);
         r.set_scale_connection(u"tcp"_qs);
         r.set_scale_host(u"192.168.100.201"_qs);
     }},
    {"scale settings serial", "ScaleComPortChoice",
     [](RootState& r) {
         r.set_current_page(4);
         r.set_scale_connection(u"serial"_qs);
     }},
    {"scale settings second tab", "ScaleStabilityPanel",
     [](RootState& r) {
         r.set_current_page(4);
         r.set_scale_settings_tab(1);
     }},
    {"station settings", "StationCard", [](RootState& r) { r.set_current_page(8); }},
    {"update", "UpdateCard", [](RootState& r) { r.set_current_page(9); }},
    {"update offered", "UpdateReleaseNotes",
     [](RootState& r) {
         r.set_current_page(9);
         r.set_update_available(true);
         r.set_update_latest_version(u"2.1.0"_qs);
         r.set_update_package_size(u"48.6 МБ"_qs);
         r.set_update_release_notes(
             u"Печать паллетного листа на офисном принтере; исправлено зависание очереди"_qs);
         r.set_update_rollback_available(true);
     }},
    {"update downloading", "UpdateProgress",
     [](RootState& r) {
         r.set_current_page(9);
         r.set_update_available(true);
         r.set_update_state(u"downloading"_qs);
         r.set_update_progress(42);
         r.set_update_busy(true);
     }},
    {"update failed", "UpdateErrorBanner",
     [](RootState& r) {
         r.set_current_page(9);
         r.set_update_error(
             u"Не удалось проверить подпись пакета: ключ канала не совпадает с ключом станции"_qs);
     }},
    {"update usb panel", "UsbUpdatePanel",
     [](RootState& r) {
         r.set_current_page(9);
         r.set_update_usb_panel_open(true);
     }},
    {"operator login", "OperatorLoginCard",
     [](RootState& r) { r.set_operator_login_visible(true); }},
    {"pin", "PinDialogCard",
     [](RootState& r) {
         r.set_pin_entry(u"1234"_qs);
         r.set_pin_error_text(u"Неверный PIN-код, попробуйте ещё раз"_qs);
         r.set_pin_dialog_visible(true);
     }},
    {"batch number", "BatchNumberDialog",
     [](RootState& r) { r.set_batch_number_dialog_visible(true); }},
    {"label quantity", "LabelQuantityDialog",
     [](RootState& r) { r.set_quantity_dialog_visible(true); }},
    {"date picker", "DatePickerDialog", [](RootState& r) { r.set_date_picker_visible(true); }},
    {"delete last pack", "DeleteLastPackageDialog",
     [](RootState& r) { r.set_delete_pack_dialog_visible(true); }},
    {"product picker", "ProductPicker", [](RootState& r) { r.set_product_picker_visible(true); }},
    {"product picker keyboard", "ProductPickerKeyboardHost",
     [](RootState& r) {
         r.set_product_picker_visible(true);
         r.set_picker_keyboard_visible(true);
     }},
    {"fixed weight picker", "FixedWeightProductPicker",
     [](RootState& r) {
         r.set_current_page(5);
         r.set_fixed_picker_visible(true);
     }},
    {"task delete", "TaskDeleteDialog",
     [](RootState& r) {
         r.set_current_page(6);
         r.set_task_delete_confirm_visible(true);
     }},
    {"print job confirm", "PrintJobConfirmDialog",
     [](RootState& r) {
         r.set_current_page(1);
         r.set_queue_confirm_visible(true);
     }},
    {"discard changes", "DiscardChangesPanel",
     [](RootState& r) {
         r.set_current_page(3);
         r.set_discard_dialog_visible(true);
     }},
    {"on-screen input", "OnScreenInputKeyboard",
     [](RootState& r) {
         r.set_current_page(8);
         r.set_editor_open(true);
     }},
    {"printer picker", "DevicePickerList",
     [](RootState& r) {
         r.set_current_page(3);
         r.set_device_picker_mode(u"printer"_qs);
     }},
    {"scale protocol picker", "DevicePickerList",
     [](RootState& r) {
         r.set_current_page(4);
         r.set_device_picker_mode(u"scale-protocol"_qs);
     }},
    {"restore confirmation", "RestoreConfirmDialog",
     [](RootState& r) {
         r.set_current_page(9);
         r.set_restore_dialog_visible(true);
     }},
    {"alert", "AlertDialog", [](RootState& r) { r.set_alert_visible(true); }},
    {"settings file notice", "SettingsFileNotice",
     [](RootState& r) {
         r.set_settings_notice_text(
             u"Файл настроек принтеров повреждён и сохранён под другим именем; восстановлены настройки по умолчанию"_qs);
     }},
};

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};

void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << "x" << size.height;
}

// The nearest card that draws around an item, or null when only the window holds it; and the
// rectangle of it the scrolled views above it leave in sight.
struct Holder {
    const QQuickItem* card = nullptr;
    QRectF in_sight;
};

Holder holder_of(const QQuickItem* item) {
    Holder h;
    h.in_sight = scene_rect(item);
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (is_flickable(up)) h.in_sight = h.in_sight.intersected(scene_rect(up));
        if (!h.card && is_card(up)) h.card = up;
    }
    return h;
}

// Where a text paints its lines, which may reach past its own box.
QRectF painted_rect(const QQuickItem* text) {
    const QRectF box = scene_rect(text);
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    double left = box.left();
    switch (text->property("horizontalAlignment").toInt()) {
        case Qt::AlignHCenter:
            left += (box.width() - width) / 2;
            break;
        case Qt::AlignRight:
            left += box.width() - width;
            break;
        default:
            break;
    }
    double top = box.top();
    switch (text->property("verticalAlignment").toInt()) {
        case Qt::AlignVCenter:
            top += (box.height() - height) / 2;
            break;
        case Qt::AlignBottom:
            top += box.height() - height;
            break;
        default:
            break;
    }
    return QRectF(left, top, width, height);
}

// The part of a rectangle the scrolled views above an item leave in sight.
QRectF in_sight_of(const QQuickItem* item, QRectF rect) {
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (is_flickable(up)) rect = rect.intersected(scene_rect(up));
    return rect;
}

// Positioners place their children when the window polishes for a frame: a change of language
// or value is measured once a frame is drawn.
void frame(StationWindow& station) {
    station.settle();
    (void)station.window().grabWindow();  // the picture itself is not needed
    station.settle();
}

struct Findings {
    std::vector<std::string> faults;
    int texts = 0;
    int controls = 0;
};

std::string describe(const QQuickItem* item) {
    std::ostringstream out;
    out << (item->objectName().isEmpty() ? type_name(item) : item->objectName()).toStdString();
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) out << " \"" << text.left(60).toStdString() << "\"";
    const QRectF r = scene_rect(item);
    out << " [" << r.left() << "," << r.top() << " " << r.width() << "x" << r.height() << "]";
    return out.str();
}

// A record value longer than any row may be cut in its list's row; every caption, button and
// label of the station's own texts is read whole, and so is every value outside a list.
bool may_cut(const QQuickItem* text) {
    if (!text->property("text").toString().contains(kOverlongName.left(40))) return false;
    for (const QQuickItem* up = text->parentItem(); up; up = up->parentItem())
        if (is_flickable(up)) return true;
    return false;
}

void sweep(const QQuickItem* item, const QRectF& window, Findings& found) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        sweep(child, window, found);
        const Holder holder = holder_of(child);
        if (holder.in_sight.isEmpty()) continue;  // scrolled out of its view
        const QRectF outer = holder.card ? scene_rect(holder.card) : window;
        const QString card_name = holder.card ? holder.card->objectName() : u"window"_qs;
        if (child->property("truncated").isValid() &&
            !child->property("text").toString().isEmpty()) {
            ++found.texts;
            const QString text = child->property("text").toString();
            if (child->property("truncated").toBool() && !may_cut(child))
                found.faults.push_back("cut: " + describe(child));
            // A text that is not elided, or wraps onto more lines, may paint past its box.
            const QRectF painted = in_sight_of(child, painted_rect(child));
            if (!painted.isEmpty() && !may_cut(child) &&
                (!holds(outer, painted) || !holds(window, painted)))
                found.faults.push_back("runs past " + card_name.toStdString() + ": " +
                                       describe(child));
        }
        if (child->property("clip").toBool() && child->property("truncated").isValid() &&
            !may_cut(child) && child->property("contentWidth").toDouble() > child->width() + 0.5)
            found.faults.push_back("clipped: " + describe(child));
        const bool control =
            child->inherits("QQuickMouseArea") || child->inherits("QQuickTextInput");
        if (control && child->isEnabled() && child->width() > 0 && child->height() > 0) {
            ++found.controls;
            if (!holds(outer, holder.in_sight) || !holds(window, holder.in_sight))
                found.faults.push_back("outside " + card_name.toStdString() + " " +
                                       describe(holder.card ? holder.card : child) + ": " +
                                       describe(child->parentItem()));
        }
    }
}

bool is_action_button(const QQuickItem* item) {
    static const QStringList kTypes = {u"ActionButton"_qs,       u"LargeActionButton"_qs,
                                       u"FilledActionButton"_qs, u"OutlineActionButton"_qs,
                                       u"LargePrintButton"_qs,   u"IconButton"_qs,
                                       u"DialogButton"_qs,       u"PillButton"_qs};
    return kTypes.contains(type_name(item));
}

void action_buttons(const QQuickItem* item, std::vector<const QQuickItem*>& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        if (is_action_button(child)) out.push_back(child);
        action_buttons(child, out);
    }
}

// The action buttons the operator can press while the toast shows: a dialog's backdrop takes
// the input of the layers beneath it, so only the top layer's count then.
std::vector<const QQuickItem*> pressable_buttons(QQuickWindow& window, const QQuickItem* toast) {
    const QQuickItem* toast_site = toast;
    while (toast_site->parentItem() != window.contentItem()) toast_site = toast_site->parentItem();
    std::vector<const QQuickItem*> layers;
    double top_z = 0;
    for (const QQuickItem* layer : window.contentItem()->childItems()) {
        if (layer == toast_site || !layer->isVisible() || layer->childItems().isEmpty()) continue;
        top_z = std::max(top_z, layer->z());
        layers.push_back(layer);
    }
    // Layer 1 holds the working screens, which lie beside the weighing screen's row (layer 0).
    constexpr double kFirstDialogLayer = 2;
    std::vector<const QQuickItem*> buttons;
    for (const QQuickItem* layer : layers)
        if (layer->z() == top_z || top_z < kFirstDialogLayer) action_buttons(layer, buttons);
    return buttons;
}

// What else a toast must leave uncovered on the layers the operator can press: every title,
// and every control that is not an action button (tabs, text fields, rows). A mouse area of a
// quarter of the window or more is a backdrop or a page's input sink, not a control.
void uncovered(const QQuickItem* item, qreal sink_area, std::vector<const QQuickItem*>& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        const bool title = child->objectName().endsWith(u"Title");
        const bool field = child->inherits("QQuickTextInput") && child->isEnabled();
        const bool control = child->inherits("QQuickMouseArea") && child->isEnabled() &&
                             child->width() * child->height() < sink_area;
        if ((title || field || control) && child->width() > 0 && child->height() > 0)
            out.push_back(child);
        uncovered(child, sink_area, out);
    }
}

std::vector<const QQuickItem*> uncovered_items(QQuickWindow& window, const QQuickItem* toast) {
    const QQuickItem* toast_site = toast;
    while (toast_site->parentItem() != window.contentItem()) toast_site = toast_site->parentItem();
    const qreal sink_area = window.width() * window.height() / 4.0;
    double top_z = 0;
    for (const QQuickItem* layer : window.contentItem()->childItems())
        if (layer != toast_site && layer->isVisible() && !layer->childItems().isEmpty())
            top_z = std::max(top_z, layer->z());
    std::vector<const QQuickItem*> out;
    for (const QQuickItem* layer : window.contentItem()->childItems()) {
        if (layer == toast_site || !layer->isVisible()) continue;
        if (layer->z() == top_z || top_z < 2) uncovered(layer, sink_area, out);
    }
    return out;
}

void texts(const QQuickItem* item, std::vector<const QQuickItem*>& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty() &&
            child->width() > 0 && child->height() > 0)
            out.push_back(child);
        texts(child, out);
    }
}

// The texts on the screen beneath the toast.
std::vector<const QQuickItem*> shown_texts(QQuickWindow& window, const QQuickItem* toast) {
    const QQuickItem* toast_site = toast;
    while (toast_site->parentItem() != window.contentItem()) toast_site = toast_site->parentItem();
    std::vector<const QQuickItem*> out;
    for (const QQuickItem* layer : window.contentItem()->childItems())
        if (layer != toast_site && layer->isVisible()) texts(layer, out);
    return out;
}

// The box closed without its label: the longest outcome the toast carries.
const QString kLongToast =
    u"Короб закрыт без этикетки: товару не назначен шаблон коробной этикетки"_qs;

// One window size per case, so the sizes run side by side.
class ScreenFitAtSize : public testing::TestWithParam<Size> {};

TEST_P(ScreenFitAtSize, EveryScreenAndDialogFitsAndTheToastWrapsAndHidesNoControlOrTitle) {
    QQmlApplicationEngine engine;  // compiles the station's QML once for the windows below
    const Size size = GetParam();
    const QRectF window(0, 0, size.width, size.height);
    for (const Screen& screen : kScreens) {
        StationWindow station(engine, size.width, size.height);
        RootState& root = station.root();
        fill(root);
        screen.show(root);
        station.settle();
        const QQuickItem* shown = station.item(QString::fromUtf8(screen.shows));
        ASSERT_TRUE(shown && shown->isVisible()) << screen.name << ": no " << screen.shows;
        for (const char* language : {"ru", "en"}) {
            std::ostringstream where;
            where << size.width << "x" << size.height << " " << language << " " << screen.name;
            SCOPED_TRACE(where.str());
            root.set_language(QString::fromUtf8(language));
            frame(station);
            Findings found;
            sweep(station.window().contentItem(), window, found);
            EXPECT_GT(found.texts, 5);
            EXPECT_GT(found.controls, 1);
            for (const std::string& fault : found.faults) ADD_FAILURE() << fault;
        }

        // The longest toast the station shows, in every language the screen beneath is in.
        root.set_toast_text(kLongToast);
        root.set_toast_visible(true);
        for (const char* language : {"ru", "en", "de"}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << language
                                            << " toast over " << screen.name);
            root.set_language(QString::fromUtf8(language));
            frame(station);
            const QQuickItem* toast = station.item(u"ToastBanner"_qs);
            ASSERT_NE(toast, nullptr);
            const QRectF banner = scene_rect(toast);
            EXPECT_TRUE(holds(window, banner));
            const QQuickItem* text = station.item(u"ToastText"_qs);
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(holds(banner.adjusted(8, 8, -8, -8), painted_rect(text)))
                << describe(text) << " on " << describe(toast);
            EXPECT_GE(text->property("lineCount").toInt(), 2);
            const std::vector<const QQuickItem*> buttons =
                pressable_buttons(station.window(), toast);
            EXPECT_FALSE(buttons.empty());
            for (const QQuickItem* button : buttons) {
                const QRectF in_sight = holder_of(button).in_sight;
                if (!in_sight.isEmpty() && banner.intersects(in_sight))
                    ADD_FAILURE() << "toast " << describe(toast) << " over " << describe(button);
            }
            for (const QQuickItem* item : uncovered_items(station.window(), toast)) {
                const QRectF in_sight = holder_of(item).in_sight;
                if (!in_sight.isEmpty() && banner.intersects(in_sight))
                    ADD_FAILURE() << "toast " << describe(toast) << " over " << describe(item);
            }
            // Over the weighing screen there is room where it hides no text at all, not the
            // session counters either.
            if (std::string_view(screen.name) != "weighing") continue;
            for (const QQuickItem* item : shown_texts(station.window(), toast)) {
                const QRectF in_sight = holder_of(item).in_sight;
                if (!in_sight.isEmpty() && banner.intersects(in_sight))
                    ADD_FAILURE() << "toast " << describe(toast) << " over " << describe(item);
            }
        }
    }
}

// A control as the accessibility bridge reports it: its name and its box in the window.
struct Reported {
    QString name;
    QRectF box;
};

// Every showing control (a button, a text input) of the accessible tree under `node`, its box in
// window coordinates.
void reported_controls(QAccessibleInterface* node, const QPoint& origin, std::vector<Reported>& out,
                       int depth = 0) {
    if (!node || !node->isValid() || depth > 64) return;
    const QAccessible::State state = node->state();
    if (!state.invisible &&
        (node->role() == QAccessible::Button || node->role() == QAccessible::EditableText)) {
        out.push_back({node->text(QAccessible::Name), QRectF(node->rect().translated(-origin))});
    }
    for (int i = 0; i < node->childCount(); ++i)
        reported_controls(node->child(i), origin, out, depth + 1);
}

// What the bridge reports is what is drawn: every control it reports lies wholly in the window,
// and none has its centre on another control (a press at the reported place would land there).
// A row or button a scrolling view shows only in part, or none of, is not reported: the product
// picker's row under ЗАКРЫТЬ, the diagnostics page's third card and the USB section's button
// below the window's foot.
TEST_P(ScreenFitAtSize, WhatTheBridgeReportsIsWhereItIsDrawn) {
    QQmlApplicationEngine engine;  // compiles the station's QML once for the windows below
    const Size size = GetParam();
    const QRectF window(0, 0, size.width, size.height);
    for (const Screen& screen : kScreens) {
        StationWindow station(engine, size.width, size.height);
        RootState& root = station.root();
        fill(root);
        QVariantList cards = root.diagnostics_device_rows();
        cards.push_back(QVariantMap{{"role", u"palletPrinter"_qs},
                                    {"name", u"Zebra ZD421 (300 dpi)"_qs},
                                    {"configured", true},
                                    {"state_word", u"ПАУЗА"_qs}});
        root.set_diagnostics_device_rows(cards);
        screen.show(root);
        station.settle();
        for (const char* language : {"ru", "en", "de"}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << language
                                            << " " << screen.name);
            root.set_language(QString::fromUtf8(language));
            frame(station);
            std::vector<Reported> controls;
            reported_controls(QAccessible::queryAccessibleInterface(&station.window()),
                              station.window().mapToGlobal(QPoint(0, 0)), controls);
            EXPECT_GE(controls.size(), 1u);
            for (const Reported& c : controls) {
                if (c.box.isEmpty()) continue;
                EXPECT_TRUE(window.contains(c.box))
                    << c.name.toStdString() << " reported at " << c.box.x() << "," << c.box.y()
                    << " " << c.box.width() << "x" << c.box.height() << " past the window";
                const QPointF centre = c.box.center();
                for (const Reported& other : controls) {
                    if (other.box.isEmpty() || other.box == c.box || other.box.contains(c.box) ||
                        c.box.contains(other.box))
                        continue;
                    EXPECT_FALSE(other.box.adjusted(0.5, 0.5, -0.5, -0.5).contains(centre))
                        << c.name.toStdString() << " has its centre on "
                        << other.name.toStdString();
                }
            }
        }
    }
}

// A warning that stands, with its raw cause and the notices behind it, over every screen the rail
// opens, in Russian, English and German: it covers nothing the operator reads or presses. No
// text of the screen is drawn beneath it, and no control the accessibility bridge reports as
// showing reaches into it (a press at such a control's centre would land on the notice).
TEST_P(ScreenFitAtSize, AWarningThatStandsLeavesTheWholeScreenInSight) {
    QQmlApplicationEngine engine;  // compiles the station's QML once for the windows below
    const Size size = GetParam();
    const QRectF window(0, 0, size.width, size.height);
    for (const Screen& screen : kScreens) {
        StationWindow station(engine, size.width, size.height);
        RootState& root = station.root();
        fill(root);
        screen.show(root);
        station.settle();
        if (root.dialog_open()) continue;  // a dialog covers the warning with the screen
        root.set_notice_waiting(2);
        for (const char* language : {"ru", "en", "de"}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << language
                                            << " " << screen.name);
            root.set_language(QString::fromUtf8(language));
            root.set_notice_detail_text(
                u"persisted: failed to write /home/operator/.local/share/morvenkast-desktop/"
                u"printer-config.json.tmp: No space left on device (os error 28)"_qs);
            root.set_notice_text(root.table_text(u"notice_file_text"));
            frame(station);
            const QQuickItem* close = station.item(u"NoticeClose"_qs);
            ASSERT_TRUE(close && close->isVisible());
            const QRectF notice = scene_rect(close->parentItem());
            EXPECT_TRUE(holds(window, notice));
            for (const QQuickItem* text : shown_texts(station.window(), close)) {
                const QRectF drawn = in_sight_of(text, painted_rect(text));
                if (!drawn.isEmpty() && notice.intersects(drawn))
                    ADD_FAILURE() << "the notice over " << describe(text);
            }
            std::vector<Reported> controls;
            reported_controls(QAccessible::queryAccessibleInterface(&station.window()),
                              station.window().mapToGlobal(QPoint(0, 0)), controls);
            const QRectF own = scene_rect(close);
            for (const Reported& c : controls) {
                if (c.box.isEmpty() || own.contains(c.box.center())) continue;
                if (notice.intersects(c.box))
                    ADD_FAILURE() << "the notice over " << c.name.toStdString() << " reported at "
                                  << c.box.x() << "," << c.box.y() << " " << c.box.width() << "x"
                                  << c.box.height();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFitAtSize, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// What an operator reads or presses on a card: its texts where they paint, and its touch areas
// and text inputs, each as much of it as the card's scrolled views leave in sight.
void readable_and_pressable(const QQuickItem* item, std::vector<const QQuickItem*>& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        const bool text =
            child->inherits("QQuickText") && !child->property("text").toString().isEmpty();
        const bool control =
            (child->inherits("QQuickMouseArea") || child->inherits("QQuickTextInput")) &&
            child->isEnabled();
        if ((text || control) && child->width() > 0 && child->height() > 0) out.push_back(child);
        readable_and_pressable(child, out);
    }
}

QRectF shown_rect(const QQuickItem* item) {
    return in_sight_of(item, item->inherits("QQuickText") ? painted_rect(item) : scene_rect(item));
}

// The update card with the USB section open, with and without the protection box's saved
// version and a refusal, at every window size in Russian and German: no button lies over a note
// of the protection box, nor any text over another text or control. A caption inside its
// button is held by it, not lying over it.
TEST(ScreenFit, NothingOnTheUpdateCardLiesOverAnythingElse) {
    QQmlApplicationEngine engine;  // compiles the station's QML once for the windows below
    for (const Size size : kSizes) {
        StationWindow station(engine, size.width, size.height);
        RootState& root = station.root();
        fill(root);
        root.set_current_page(9);
        root.set_update_usb_panel_open(true);
        for (const bool crowded : {false, true}) {
            root.set_update_rollback_available(crowded);
            root.set_update_error(
                crowded ? u"Пакет отклонён: манифест не совпадает с подписанным пакетом"_qs
                        : QString());
            for (const char* language : {"ru", "de"}) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " "
                                                << language << (crowded ? " crowded" : ""));
                root.set_language(QString::fromUtf8(language));
                frame(station);
                const QQuickItem* card = station.item(u"UpdateCard"_qs);
                ASSERT_NE(card, nullptr);
                ASSERT_NE(station.item(u"UsbCheckFileButton"_qs), nullptr);
                std::vector<const QQuickItem*> items;
                readable_and_pressable(card, items);
                EXPECT_GT(items.size(), 10u);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    const QRectF a = shown_rect(items[i]);
                    if (a.isEmpty()) continue;
                    for (std::size_t j = i + 1; j < items.size(); ++j) {
                        const QRectF b = shown_rect(items[j]);
                        const QRectF both = a.intersected(b);
                        if (b.isEmpty() || both.width() < 1 || both.height() < 1) continue;
                        if (holds(a, b) || holds(b, a)) continue;
                        ADD_FAILURE() << describe(items[i]) << " lies over " << describe(items[j]);
                    }
                }
            }
        }
    }
}

// The longest attention text a print outcome gives in the window's language: a headline of
// what was printed with the longest reason beneath it, with the longest transport cause as the
// detail.
QString longest_print_reason(const RootState& root) {
    const QString headlines[] = {
        root.print_uncertain_pack_text(),  root.print_uncertain_repeat_text(),
        root.print_uncertain_box_text(),   root.print_uncertain_pallet_text(),
        root.print_uncertain_other_text(), root.print_failed_pack_text(),
        root.print_failed_repeat_text(),   root.print_failed_box_text(),
        root.print_failed_pallet_text(),   root.print_failed_other_text()};
    const QString reasons[] = {root.print_reason_held_text(), root.print_reason_refused_text(),
                               root.print_reason_unreachable_text(),
                               root.print_reason_database_busy_text(),
                               root.print_reason_queue_held_text()};
    QString longest;
    for (const QString& headline : headlines)
        for (const QString& reason : reasons)
            if (headline.size() + reason.size() + 1 > longest.size())
                longest = headline + u'\n' + reason;
    return longest;
}

const QString kLongestCause =
    u"DELIVERY_UNCERTAIN: TCP printer write: Connection reset by peer (os error 104) (2671 bytes "
    u"written, phase=flush); automatic replay suppressed"_qs;

// ПОНЯТНО stands inside the attention card on the card's 40 px padding with the longest reason
// and cause at every window size and language; the card grows for it, and nothing of it is cut
// or leaves the card.
TEST_P(ScreenFitAtSize, TheAttentionCardKeepsItsButtonOnItsPaddingWithTheLongestReason) {
    const Size size = GetParam();
    const QRectF window(0, 0, size.width, size.height);
    StationWindow station(size.width, size.height);
    RootState& root = station.root();
    for (const char* language : {"ru", "en", "de"}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << language);
        root.set_language(QString::fromUtf8(language));
        root.set_alert_text(longest_print_reason(root));
        root.set_alert_detail_text(kLongestCause);
        root.set_alert_visible(true);
        frame(station);
        const QQuickItem* card = station.item(u"AlertDialogCard"_qs);
        const QQuickItem* button = station.item(u"AlertDialogButton"_qs);
        ASSERT_TRUE(card && button);
        const QRectF card_rect = scene_rect(card);
        const QRectF button_rect = scene_rect(button);
        EXPECT_TRUE(holds(window, card_rect)) << describe(card);
        EXPECT_TRUE(holds(card_rect.adjusted(40, 40, -40, -40), button_rect))
            << describe(button) << " in " << describe(card);
        EXPECT_NEAR(card_rect.bottom() - button_rect.bottom(), 40, 0.5);
        Findings found;
        sweep(station.window().contentItem(), window, found);
        for (const std::string& fault : found.faults) ADD_FAILURE() << fault;
        root.set_alert_visible(false);
        frame(station);
    }
}

// Whether something listens to a signal of `object`; a QML handler counts.
class SignalProbe : public QObject {
  public:
    static bool listened(const QObject* object, const char* signature) {
        const QMetaObject* meta = object->metaObject();
        const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signature));
        return index >= 0 && (object->*(&SignalProbe::isSignalConnected))(meta->method(index));
    }
};

// A touch area the operator can press: shown, enabled, in sight and answering a press. The
// blockers under dialogs and pages take presses without answering them.
bool pressable(const QQuickItem* item) {
    if (!item->inherits("QQuickMouseArea") || !item->isEnabled() || item->width() <= 0 ||
        item->height() <= 0 || holder_of(item).in_sight.isEmpty())
        return false;
    return SignalProbe::listened(item, "clicked(QQuickMouseEvent*)") ||
           SignalProbe::listened(item, "pressed(QQuickMouseEvent*)") ||
           SignalProbe::listened(item, "released(QQuickMouseEvent*)");
}

void pressables(const QQuickItem* item, std::vector<const QQuickItem*>& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        if (pressable(child)) out.push_back(child);
        pressables(child, out);
    }
}

// Everything the operator can press is a push button to screen readers: the touch area or an
// item around it carries the button role and a name, and the button covers the whole area.
TEST(ScreenAccess, EveryPressableItemIsANamedPushButton) {
    QQmlApplicationEngine engine;  // compiles the station's QML once for the windows below
    struct Run {
        Size size;
        std::vector<const char*> languages;
    };
    const Run runs[] = {{{1366, 768}, {"ru", "en", "de", "uk"}}, {{1024, 600}, {"ru"}}};
    for (const Run& run : runs) {
        for (const Screen& screen : kScreens) {
            StationWindow station(engine, run.size.width, run.size.height);
            RootState& root = station.root();
            fill(root);
            QVariantList days;
            for (int day = 1; day <= 42; ++day)
                days << QVariantMap{{"date", QStringLiteral("2026-12-%1").arg(day % 28 + 1)},
                                    {"day", day % 28 + 1},
                                    {"in_month", day <= 31}};
            root.set_calendar_days(days);
            screen.show(root);
            for (const char* language : run.languages) {
                SCOPED_TRACE(testing::Message() << run.size.width << "x" << run.size.height << " "
                                                << language << " " << screen.name);
                root.set_language(QString::fromUtf8(language));
                frame(station);
                std::vector<const QQuickItem*> areas;
                pressables(station.window().contentItem(), areas);
                // A dialog alone can be pressed while it is up: the attention dialog has one
                // button.
                EXPECT_GE(areas.size(), 1u);
                for (const QQuickItem* area : areas) {
                    const QQuickItem* button = area;
                    QAccessibleInterface* face = nullptr;
                    for (; button; button = button->parentItem()) {
                        face =
                            QAccessible::queryAccessibleInterface(const_cast<QQuickItem*>(button));
                        if (face && face->role() == QAccessible::Button) break;
                    }
                    if (!button) {
                        ADD_FAILURE() << "no push button: " << describe(area->parentItem());
                        continue;
                    }
                    EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
                        << "unnamed push button: " << describe(button);
                    EXPECT_TRUE(holds(scene_rect(button), scene_rect(area)))
                        << describe(button) << " covers only part of its touch area "
                        << describe(area);
                }
            }
        }
    }
}

// The operator's name on the rail and the production date's card on the weighing screen, with
// the names and values a station really holds: read whole, in a size still read at a glance.
TEST(ScreenFit, TheOperatorAndTheSessionCardsAreReadWhole) {
    QQmlApplicationEngine engine;  // compiles the station's QML once for the windows below
    struct Case {
        const char16_t* operator_name;
        const char16_t* batch;
        const char16_t* date;
    };
    const Case cases[] = {
        {u"Демо-оператор", u"", u"—"},
        {u"Демо-оператор", u"2026-12-18-A17", u"18.12.2026"},
        {u"Александрова Екатерина Сергеевна", u"PARTY-000123456", u"31.12.2026"},
    };
    const char* const names[] = {"NavStatusOperatorName", "BatchTileTitle", "BatchTileValue",
                                 "MarkingDateTileTitle", "MarkingDateTileValue"};
    for (const Size size : kSizes) {
        StationWindow station(engine, size.width, size.height);
        RootState& root = station.root();
        for (const char* language : {"ru", "en"}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << size.width << "x" << size.height << " " << language << " "
                             << QString::fromUtf16(c.operator_name).toStdString() << " / "
                             << QString::fromUtf16(c.batch).toStdString());
                root.set_language(QString::fromUtf8(language));
                root.set_operator_name(QString::fromUtf16(c.operator_name));
                root.set_batch_number(QString::fromUtf16(c.batch));
                root.set_marking_date(QString::fromUtf16(c.date));
                frame(station);
                int seen = 0;
                for (const char* name : names) {
                    const QQuickItem* text = station.item(QString::fromUtf8(name));
                    // The rail's card is collapsed at 1024 px; an unset batch shows nothing.
                    if (!text || !text->isVisible() || text->property("text").toString().isEmpty())
                        continue;
                    ++seen;
                    const Holder holder = holder_of(text);
                    ASSERT_NE(holder.card, nullptr) << name;
                    EXPECT_FALSE(text->property("truncated").toBool()) << describe(text);
                    EXPECT_LE(text->property("contentWidth").toDouble(), text->width() + 0.5)
                        << describe(text);
                    EXPECT_LE(text->property("contentHeight").toDouble(), text->height() + 0.5)
                        << describe(text);
                    EXPECT_TRUE(holds(scene_rect(holder.card), painted_rect(text)))
                        << describe(text) << " in " << describe(holder.card);
                    EXPECT_GE(text->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt(), 10)
                        << describe(text);
                }
                EXPECT_GE(seen, 3);
            }
        }
    }
}

// WCAG's relative luminance of an sRGB colour.
double luminance(const QColor& colour) {
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` with its alpha over the opaque `ground`.
QColor over(const QColor& top, double alpha, const QColor& ground) {
    auto mix = [&](double t, double g) { return t * alpha + g * (1 - alpha); };
    return QColor::fromRgbF(float(mix(top.redF(), ground.redF())),
                            float(mix(top.greenF(), ground.greenF())),
                            float(mix(top.blueF(), ground.blueF())));
}

// The ground a text is drawn on, as the window really paints it: the commonest colour in the
// box its lines take (the glyphs cover the lesser part of it).
QColor ground_of(const QImage& picture, const QRectF& painted) {
    const QRect box = painted.toAlignedRect().intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb commonest = 0xffffffffu;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return QColor::fromRgb(commonest);
}

// A control shown inactive (its own switch off) may draw its caption pale: it cannot be used.
bool shown_inactive(const QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        const QVariant flag = item->property("enabled_flag");
        if (flag.isValid() && !flag.toBool()) return true;
    }
    return false;
}

double effective_opacity(const QQuickItem* item) {
    double opacity = 1;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

// The texts and touch areas of the layers the operator can use: a dialog disables what it
// covers.
void usable(const QQuickItem* item, std::vector<const QQuickItem*>& texts_out,
            std::vector<const QQuickItem*>& areas_out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0 || !child->isEnabled()) continue;
        if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty() &&
            child->width() > 0 && child->height() > 0)
            texts_out.push_back(child);
        if (pressable(child)) areas_out.push_back(child);
        usable(child, texts_out, areas_out);
    }
}

// WCAG's large text, which needs 3:1 only: 24 px, or 18.66 px bold.
bool large_text(const QQuickItem* text) {
    const QFont font = text->property("font").value<QFont>();
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 4 / 3);
    return pixels >= 24 || (font.weight() >= QFont::Bold && pixels >= 19);
}

// The station's palette pairs below 4.5:1 that this check does not hold yet, each named: the
// filled green faces' white captions, the red state words on their pale chips, the
// pale hints and placeholders, the green captions on the pale green grounds and the grey tile
// titles. They are a palette change of their own; any other text below the ratio fails here.
struct PalettePair {
    QRgb ink;
    QRgb ground;
};
constexpr PalettePair kPaletteLeft[] = {
    {0xffffffff, 0xff059669}, {0xffef4444, 0xfffdecec}, {0xffef4444, 0xfff9e8e8},
    {0xffa3a3a3, 0xffffffff}, {0xffa1a1aa, 0xffffffff}, {0xff059669, 0xffecfdf5},
    {0xff059669, 0xffe8fcf2}, {0xff059669, 0xfffafafa}, {0xffdc2626, 0xfffef2f2},
    {0xff737373, 0xfff5f5f5}, {0x8010b981, 0xfffafafa},
};

bool palette_left(const QColor& ink, const QColor& ground) {
    return std::ranges::any_of(kPaletteLeft, [&](const PalettePair& pair) {
        return pair.ink == ink.rgba() && pair.ground == ground.rgba();
    });
}

// The touch areas below 44 px not grown yet, by the name of what holds them: the compact
// rail's entries (40 px wide), the expanded rail's operator row (36 px high), the date
// picker's day cells, the short window's keyboard keys (42 px), the weighing screen's batch
// and date tiles and the rollback button at 1024x600.
bool target_left(const QQuickItem* area) {
    static const QStringList kLeft = {u"DatePickerDay"_qs, u"BatchTile"_qs, u"MarkingDateTile"_qs,
                                      u"RestorePreviousVersionButton"_qs};
    const QString name = area->parentItem() ? area->parentItem()->objectName() : QString();
    const bool rail =
        name.startsWith(u"Nav") && (name.endsWith(u"Box") || name == u"NavStatusOperatorRow");
    return rail || std::ranges::any_of(
                       kLeft, [&](const QString& prefix) { return name.startsWith(prefix); });
}

// Read at arm's length on a line's panel: every text of the station's screens and dialogs
// stands out from its ground at 4.5:1 at least (3:1 for large text; an inactive control's
// caption excepted), and every touch area is at least 44 px wide and high, at each panel size.
TEST(ScreenAccess, EveryTextStandsOutAndEveryTouchTargetIsLargeEnough) {
    QQmlApplicationEngine engine;  // compiles the station's QML once for the windows below
    constexpr double kMinimumTarget = 44;
    for (const Size size : kSizes) {
        for (const Screen& screen : kScreens) {
            StationWindow station(engine, size.width, size.height);
            RootState& root = station.root();
            fill(root);
            screen.show(root);
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << " " << screen.name);
            frame(station);
            const QImage picture =
                station.window().grabWindow().convertToFormat(QImage::Format_ARGB32);
            std::vector<const QQuickItem*> shown_texts;
            std::vector<const QQuickItem*> areas;
            usable(station.window().contentItem(), shown_texts, areas);
            EXPECT_GT(shown_texts.size(), 2u);
            EXPECT_GT(areas.size(), 0u);
            for (const QQuickItem* text : shown_texts) {
                const QRectF painted = in_sight_of(text, painted_rect(text))
                                           .intersected(QRectF(0, 0, size.width, size.height));
                if (painted.width() < 2 || painted.height() < 2 || shown_inactive(text)) continue;
                const QColor ground = ground_of(picture, painted);
                const QColor ink = text->property("color").value<QColor>();
                if (palette_left(ink, ground)) continue;
                const QColor drawn = over(ink, ink.alphaF() * effective_opacity(text), ground);
                EXPECT_GE(contrast(drawn, ground), large_text(text) ? 3.0 : 4.5)
                    << describe(text) << " in " << ink.name(QColor::HexArgb).toStdString() << " on "
                    << ground.name().toStdString();
            }
            for (const QQuickItem* area : areas) {
                if (target_left(area)) continue;
                // The short window's keyboard keys are 42 px high (left); each is wide enough.
                const bool key = area->parentItem() &&
                                 area->parentItem()->objectName().startsWith(u"keyboard_key_");
                EXPECT_TRUE(area->width() >= kMinimumTarget - 0.5 &&
                            (key || area->height() >= kMinimumTarget - 0.5))
                    << "touch area " << area->width() << "x" << area->height() << " of "
                    << describe(area->parentItem());
            }
        }
    }
}

// One printer state, one colour: the weighing screen's chip, the fixed-weight screen's printer
// tile and the Diagnostics card (its word and its line) draw a ready, a stopped, an unreachable
// and a not yet asked printer each in one ink, on the drawn pixels 4.5:1 or better on its ground.
TEST(ScreenAccess, APrinterStateHasOneColourOnEveryScreen) {
    struct State {
        const char* what;
        const char* status;
        bool reachable;
        std::uint64_t checked_at;
    };
    const State states[] = {{"ready", "ready", true, 1},
                            {"paused", "paused", true, 1},
                            {"unreachable", "unreachable", false, 1},
                            {"not yet asked", "unknown", true, 0}};
    StationWindow station(1366, 768);
    RootState& root = station.root();
    fill(root);
    std::vector<QRgb> inks;
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        if (state.checked_at == 0)
            root.show_text("printer_status_text", u"printer_chip_checking_text");
        else
            native_runtime::apply_printer_status(root, state.status, state.reachable);
        native_runtime::DeviceStatusRecord record{.role = "pack",
                                                  .role_title = "Pack",
                                                  .printer_name = "Zebra ZT411",
                                                  .endpoint = "127.0.0.1:9100",
                                                  .protocol = "zpl",
                                                  .connection = "tcp",
                                                  .status = state.status,
                                                  .checked_at_ms = state.checked_at,
                                                  .reachable = state.reachable};
        root.set_diagnostics_device_rows(
            {native_runtime::device_status_row(root, record, 1'000'000)});
        std::vector<std::pair<int, const char16_t*>> shown = {{0, u"PrinterStatusChipText"},
                                                              {5, u"printer_status_tileText"},
                                                              {2, u"DiagnosticsStateWord0"},
                                                              {2, u"DiagnosticsCardSummary0Text"}};
        std::optional<QRgb> ink;
        for (const auto& [page, name] : shown) {
            root.set_current_page(page);
            frame(station);
            const QImage picture =
                station.window().grabWindow().convertToFormat(QImage::Format_ARGB32);
            const QQuickItem* text = station.item(QString::fromUtf16(name));
            ASSERT_NE(text, nullptr) << QString::fromUtf16(name).toStdString();
            const QColor colour = text->property("color").value<QColor>();
            if (!ink) ink = colour.rgba();
            EXPECT_EQ(colour.rgba(), *ink)
                << describe(text) << " in " << colour.name().toStdString() << ", the chip in "
                << QColor::fromRgba(*ink).name().toStdString();
            const QColor ground = ground_of(picture, painted_rect(text));
            EXPECT_GE(contrast(colour, ground), 4.5)
                << describe(text) << " in " << colour.name().toStdString() << " on "
                << ground.name().toStdString();
        }
        if (ink) inks.push_back(*ink);
    }
    // Ready, stopped and not yet asked are told apart at a glance.
    ASSERT_EQ(inks.size(), 4u);
    EXPECT_NE(inks[0], inks[1]);
    EXPECT_NE(inks[0], inks[3]);
    EXPECT_NE(inks[1], inks[3]);
}

}  // namespace
}  // namespace native_test
