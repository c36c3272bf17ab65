
#include "native/native_runtime/printer_settings/printer_form_rules.h"

#include "native/native_runtime/frame/form_fields.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/device_status.h"
#include "native/native_ui/printer_override.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace native_runtime {
namespace {

using weighing::RootState;

common::Error field_error(const QString& label, const char* what) {
    return common::Error{(label + QStringLiteral(": ") + QString::fromUtf8(what)).toStdString()};
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

}  // namespace

common::Result<std::optional<double>> parse_decimal_field(const QString& label,
                                                          const QString& value) {
    QString t = value.trimmed();
    if (t.isEmpty()) return std::optional<double>();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?|inf|infinity|nan)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!number.match(t).hasMatch()) return std::unexpected(field_error(label, "требуется число"));
    const QString lower = t.toLower();
    const bool negative = lower.startsWith(QLatin1Char('-'));
    if (lower.contains(QStringLiteral("nan"))) return std::optional<double>(std::nan(""));
    if (lower.contains(QStringLiteral("inf")))
        return std::optional<double>(negative ? -HUGE_VAL : HUGE_VAL);
    bool ok = false;
    const double d = t.toDouble(&ok);
    // An exponent past the double range reads as infinity; the save refuses it by its range.
    if (!ok) return std::optional<double>(negative ? -HUGE_VAL : HUGE_VAL);
    return std::optional<double>(d);
}

QString format_optional_number(std::optional<double> value) {
    if (!value) return {};
    const double x = *value;
    if (std::abs(x - std::trunc(x)) < std::numeric_limits<double>::epsilon())
        return QString::number(static_cast<qlonglong>(std::llround(x)));
    QString s = QString::number(x, 'f', 2);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    return s;
}

QString truncate_chars(const QString& value, int count) {
    const auto points = value.toUcs4();
    if (points.size() <= count) return value;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                             std::max(count - 1, 0)) +
           QStringLiteral("…");
}

common::Result<native_ui::PrinterSettingsForm> read_printer_form(const RootState& root) {
    native_ui::PrinterSettingsForm form;
    form.role = utf8(root.printer_role());
    form.name = utf8(root.printer_name());
    form.connection = utf8(root.printer_connection());
    form.protocol = utf8(root.printer_language());
    form.compatibilityMode = utf8(root.printer_compatibility());
    form.ip = utf8(root.printer_host());
    auto port = parse_int_field(QStringLiteral("TCP-порт"), root.printer_port());
    if (!port) return std::unexpected(port.error());
    form.port = *port;
    form.serialPort = utf8(root.printer_serial_port());
    auto baud = parse_int_field(QStringLiteral("Скорость Serial"), root.printer_baud());
    if (!baud) return std::unexpected(baud.error());
    form.baudRate = *baud;
    form.driverName = utf8(root.printer_windows_name());
    auto dpi = parse_int_field(QStringLiteral("DPI"), root.printer_dpi());
    if (!dpi) return std::unexpected(dpi.error());
    form.dpi = *dpi;
    form.ramCache = utf8(root.printer_image_memory());
    form.z64 = root.printer_z64();
    const std::pair<const char16_t*, QString> decimals[] = {
        {u"Темнота", root.printer_darkness()},
        {u"Скорость печати", root.printer_speed()},
        {u"Зазор", root.printer_gap()},
        {u"Ширина", root.printer_width()},
        {u"Высота", root.printer_height()}};
    std::optional<double>* targets[] = {&form.darkness, &form.printSpeed, &form.gapMm,
                                        &form.widthMm, &form.heightMm};
    for (std::size_t i = 0; i < std::size(decimals); ++i) {
        auto value = parse_decimal_field(QString::fromUtf16(decimals[i].first), decimals[i].second);
        if (!value) return std::unexpected(value.error());
        *targets[i] = *value;
    }
    form.active = true;
    return form;
}

void fill_printer_card(RootState& root, const native_ui::PrinterRoleSettings& role) {
    root.set_printer_role(qs(role.role));
    root.set_printer_role_title(qs(role.caption));
    root.set_printer_role_enabled(role.active);
    // While the printer host override is set, this role's labels go where it says, whatever
    // the form holds: the page says so.
    const auto override = native_ui::printer_override_config(role.role, false);
    root.set_printer_override_target(override ? qs((*override)["ip"].get<std::string>()) +
                                                    QStringLiteral(":") +
                                                    QString::number((*override)["port"].get<int>())
                                              : QString());
    root.set_printer_name(qs(role.name));
    root.set_printer_connection(qs(role.connection));
    root.set_printer_language(qs(role.protocol));
    root.set_printer_compatibility(qs(role.compatibilityMode));
    root.set_printer_profile(qs(role.profile_id));
    root.set_printer_host(qs(role.ip));
    root.set_printer_port(QString::number(role.port));
    root.set_printer_serial_port(qs(role.serialPort));
    root.set_printer_baud(QString::number(role.baudRate));
    root.set_printer_windows_name(qs(role.driverName));
    root.set_printer_dpi(QString::number(role.dpi));
    root.set_printer_image_memory(qs(role.ramCache));
    root.set_printer_z64(role.z64);
    root.set_printer_darkness(format_optional_number(role.darkness));
    root.set_printer_speed(format_optional_number(role.printSpeed));
    root.set_printer_gap(format_optional_number(role.gapMm));
    root.set_printer_width(format_optional_number(role.widthMm));
    root.set_printer_height(format_optional_number(role.heightMm));
    root.set_printer_check_result(QString());
    root.set_printer_settings_dirty(false);
}

QVariantList printer_role_rows(const std::vector<native_ui::PrinterRoleSettings>& roles) {
    QVariantList rows;
    for (const auto& role : roles) {
        QVariantMap row;
        row[QStringLiteral("connection_label")] =
            role.connection == "tcp"      ? QStringLiteral("Ethernet")
            : role.connection == "serial" ? QStringLiteral("Serial")
                                          : QStringLiteral("Driver");
        row[QStringLiteral("description")] = qs(role.description);
        row[QStringLiteral("dpi_text")] = QString::number(role.dpi) + QStringLiteral(" DPI");
        row[QStringLiteral("endpoint")] = truncate_chars(qs(role.connection_text), 90);
        row[QStringLiteral("name")] = qs(role.name);
        row[QStringLiteral("profile")] = qs(role.profile_id);
        row[QStringLiteral("protocol_label")] =
            role.protocol == "image" ? QStringLiteral("ZPL bitmap") : qs(role.protocol);
        row[QStringLiteral("role")] = qs(role.role);
        row[QStringLiteral("title")] = qs(role.caption);
        row[QStringLiteral("active")] = role.active;
        // The host override sends this role's labels elsewhere, switched off or not.
        row[QStringLiteral("overridden")] =
            native_ui::printer_override_config(role.role, false).has_value();
        rows.append(row);
    }
    return rows;
}

void apply_printer_settings(RootState& root, const native_ui::PrinterSettingsModel& model,
                            std::optional<native_ui::PrinterSettingsModel>& records) {
    const std::string shown = utf8(root.printer_role());
    const native_ui::PrinterRoleSettings* chosen = nullptr;
    for (const auto& role : model.roles) {
        if (role.role == shown) {
            chosen = &role;
            break;
        }
    }
    if (!chosen && !model.roles.empty()) chosen = &model.roles.front();
    root.set_printer_role_rows(printer_role_rows(model.roles));
    root.set_windows_printer_rows(device_option_rows(model.windows_printers));
    root.set_printer_port_rows(device_option_rows(model.serial_ports));
    root.set_package_auto_print(model.autoPrintOnStable);
    // A refresh that worked is told in the window's language; a listing's failure as it came.
    root.set_settings_status((model.status == native_ui::kDevicesRefreshed
                                  ? root.system_devices_refreshed_text()
                                  : qs(model.status)) +
                             QStringLiteral(" · ") + local_time_of_day());
    if (chosen) fill_printer_card(root, *chosen);
    root.set_printer_settings_busy(false);
    records = model;
}

void refresh_printer_form_texts(RootState& root) {
    const QString role = root.printer_role();
    root.set_printer_role_caption(role == u"packPrinter"  ? root.printer_role_package_caption()
                                  : role == u"boxPrinter" ? root.printer_role_box_caption()
                                                          : root.printer_role_pallet_caption());
    const QString language = root.printer_language();
    const QString mode = language == u"image" ? QStringLiteral("zpl") : language;
    root.set_printer_language_mode(mode);
    const QString compatibility = root.printer_compatibility();
    QString profile;
    if (language == u"browser") {
        profile = QStringLiteral("windows-driver");
    } else if (!root.printer_settings_dirty() && compatibility == u"auto") {
        profile = root.printer_profile();
    } else if (compatibility == u"advanced" && mode == u"zpl") {
        profile = QStringLiteral("zpl-full");
    } else if (compatibility == u"advanced" && mode == u"tspl") {
        profile = QStringLiteral("tspl2-full");
    } else {
        const std::string generic = native_ui::default_profile_id(utf8(mode));
        profile = generic == "windows-driver" ? QStringLiteral("generic-zpl-safe") : qs(generic);
    }
    root.set_printer_profile_mode(profile);
}

void apply_printer_status(RootState& root, const native_ui::PrinterStatusRow& row) {
    apply_printer_status(root, row.status, row.reachable);
}

void printer_readiness_text(RootState& root, const common::Result<json::Json>& readiness) {
    root.set_printer_ready(false);
    const json::Json* pack = nullptr;
    if (readiness && readiness->is_object() && readiness->contains("results") &&
        (*readiness)["results"].is_object() && (*readiness)["results"].contains("pack"))
        pack = &(*readiness)["results"]["pack"];
    if (pack && *pack == "ready") {
        root.show_text("printer_status_text", u"printer_chip_checking_text");
    } else if (pack && *pack == "unreachable") {
        root.show_text("printer_status_text", u"printer_unavailable_text");
        show_printer_role_state(root, "pack", "unreachable");
    } else {
        root.show_text("printer_status_text", u"printer_chip_unconfigured_text");
        show_printer_role_state(root, "pack", "unconfigured");
    }
}

}  // namespace native_runtime
