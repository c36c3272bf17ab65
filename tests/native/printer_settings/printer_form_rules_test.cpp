#include "native/native_runtime/printer_settings/printer_form_rules.h"
#include "native/native_runtime/production/device_status.h"

#include <gtest/gtest.h>

#include <cmath>

namespace native_runtime {
namespace {

TEST(PrinterFormRules, IntegerFields) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {" 9100 ", 9100}, {"+9100", 9100}, {"-1", -1},
        {"9 100", {}},    {"9100.0", {}},  {"2147483648", {}},
        {"", {}},         {"abc", {}},     {"-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        auto parsed = parse_int_field(QStringLiteral("TCP-порт"), QString::fromUtf8(c.text));
        if (c.value) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(*parsed, *c.value);
        } else {
            ASSERT_FALSE(parsed) << c.text;
            EXPECT_EQ(parsed.error().text, "TCP-порт: требуется целое число");
        }
    }
}

TEST(PrinterFormRules, DecimalFieldsAndTheirTexts) {
    auto parsed = parse_decimal_field(QStringLiteral("Темнота"), QStringLiteral("12,5"));
    ASSERT_TRUE(parsed && *parsed);
    EXPECT_EQ(**parsed, 12.5);
    parsed = parse_decimal_field(QStringLiteral("Темнота"), QStringLiteral("  "));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(*parsed);
    parsed = parse_decimal_field(QStringLiteral("Темнота"), QStringLiteral("NaN"));
    ASSERT_TRUE(parsed && *parsed);
    EXPECT_TRUE(std::isnan(**parsed));
    parsed = parse_decimal_field(QStringLiteral("Темнота"), QStringLiteral("тёмно"));
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().text, "Темнота: требуется число");

    const std::pair<std::optional<double>, const char*> texts[] = {
        {std::nullopt, ""}, {12.0, "12"}, {12.5, "12.5"}, {0.25, "0.25"}};
    for (const auto& [value, expected] : texts)
        EXPECT_EQ(format_optional_number(value), QString::fromUtf8(expected));
    EXPECT_EQ(truncate_chars(QStringLiteral("абвгд"), 3), QStringLiteral("аб…"));
    EXPECT_EQ(truncate_chars(QStringLiteral("абв"), 3), QStringLiteral("абв"));
}

TEST(PrinterFormRules, ReadingStopsAtTheFirstFieldThatIsNoNumber) {
    weighing::RootState root;
    root.set_printer_port(QString());
    root.set_printer_dpi(QStringLiteral("x"));
    auto form = read_printer_form(root);
    ASSERT_FALSE(form);
    EXPECT_EQ(form.error().text, "TCP-порт: требуется целое число");
    root.set_printer_port(QStringLiteral("9100"));
    form = read_printer_form(root);
    ASSERT_FALSE(form);
    EXPECT_EQ(form.error().text, "DPI: требуется целое число");
    root.set_printer_dpi(QStringLiteral("203"));
    root.set_printer_speed(QStringLiteral("fast"));
    form = read_printer_form(root);
    ASSERT_FALSE(form);
    EXPECT_EQ(form.error().text, "Скорость печати: требуется число");
    root.set_printer_speed(QString());
    root.set_printer_host(QStringLiteral(" 10.0.0.7 "));
    form = read_printer_form(root);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ip, " 10.0.0.7 ");
    EXPECT_TRUE(form->active);
    EXPECT_FALSE(form->printSpeed);
}

TEST(PrinterFormRules, LoadingFillsTheShownRoleOrTheFirst) {
    weighing::RootState root;
    native_ui::PrinterSettingsModel model;
    model.roles.resize(2);
    model.roles[0].role = "packPrinter";
    model.roles[0].darkness = 12;
    model.roles[1].role = "boxPrinter";
    model.roles[1].connection = "tcp";
    model.roles[1].ip = "10.0.0.9";
    model.status = "Системные устройства обновлены";
    model.autoPrintOnStable = false;
    std::optional<native_ui::PrinterSettingsModel> records;
    root.set_printer_role(QStringLiteral("boxPrinter"));
    root.set_printer_settings_dirty(true);
    root.set_printer_check_result(QStringLiteral("old"));
    apply_printer_settings(root, model, records);
    EXPECT_EQ(root.printer_host(), QStringLiteral("10.0.0.9"));
    EXPECT_FALSE(root.printer_settings_dirty());
    EXPECT_TRUE(root.printer_check_result().isEmpty());
    EXPECT_FALSE(root.package_auto_print());
    EXPECT_TRUE(
        root.settings_status().startsWith(QStringLiteral("Системные устройства обновлены · ")));
    EXPECT_EQ(root.printer_role_rows().size(), 2);
    EXPECT_EQ(root.printer_role_rows()[1].toMap()[QStringLiteral("connection_label")],
              QStringLiteral("Ethernet"));
    ASSERT_TRUE(records);

    root.set_printer_role(QStringLiteral("palletPrinter"));
    apply_printer_settings(root, model, records);
    EXPECT_EQ(root.printer_role(), QStringLiteral("packPrinter"));
    EXPECT_EQ(root.printer_darkness(), QStringLiteral("12"));
}

TEST(PrinterFormRules, ProfileTheFormsChoicesGive) {
    weighing::RootState root;
    struct Case {
        const char* language;
        const char* compatibility;
        bool dirty;
        const char* profile;
    };
    const Case cases[] = {
        {"browser", "advanced", true, "windows-driver"},
        {"zpl", "auto", false, "stored-profile"},
        {"image", "advanced", true, "zpl-full"},
        {"tspl", "advanced", false, "tspl2-full"},
        {"epl", "auto", true, "generic-epl-raster"},
        {"zpl", "compatible", false, "generic-zpl-safe"},
    };
    root.set_printer_profile(QStringLiteral("stored-profile"));
    for (const Case& c : cases) {
        root.set_printer_language(QString::fromUtf8(c.language));
        root.set_printer_compatibility(QString::fromUtf8(c.compatibility));
        root.set_printer_settings_dirty(c.dirty);
        refresh_printer_form_texts(root);
        EXPECT_EQ(root.printer_profile_mode(), QString::fromUtf8(c.profile)) << c.language;
    }
    root.set_printer_role(QStringLiteral("boxPrinter"));
    refresh_printer_form_texts(root);
    EXPECT_EQ(root.printer_role_caption(), QStringLiteral("Этикетка короба"));
}

TEST(PrinterFormRules, PackPrinterStatusTexts) {
    weighing::RootState root;
    EXPECT_EQ(printer_state_word(root, "ready"), QStringLiteral("ГОТОВ"));
    EXPECT_EQ(printer_state_word(root, "Ready"), QStringLiteral("ОТВЕТ ПОЛУЧЕН"));
    EXPECT_EQ(printer_state_word(root, "unconfigured"), QStringLiteral("НЕ НАСТРОЕН"));
    const auto unreachable = printer_status_line(root, "ready", false);
    EXPECT_FALSE(unreachable.ready);
    EXPECT_EQ(unreachable.text, QStringLiteral("Принтер: недоступен"));
    EXPECT_TRUE(printer_status_line(root, "printing", true).ready);
    EXPECT_EQ(printer_status_line(root, "unconfigured", true).text,
              QStringLiteral("Принтер: не настроен"));
    EXPECT_EQ(printer_status_line(root, "Ready", true).text,
              QStringLiteral("Принтер: состояние неизвестно"));

    native_ui::PrinterStatusRow row;
    row.status = "paper-out";
    row.reachable = true;
    apply_printer_status(root, row);
    EXPECT_FALSE(root.printer_ready());
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: нет бумаги"));
    row.status = "ready";
    apply_printer_status(root, row);
    EXPECT_TRUE(root.printer_ready());
    const std::pair<common::Result<json::Json>, const char*> readiness[] = {
        {json::Json{{"results", {{"pack", "ready"}}}}, "Принтер: проверка состояния"},
        {json::Json{{"results", {{"pack", "unreachable"}}}}, "Принтер: недоступен"},
        {json::Json{{"results", {{"pack", 1}}}}, "Принтер: не настроен"},
        {common::fail("no settings"), "Принтер: не настроен"},
    };
    for (const auto& [result, line] : readiness) {
        printer_readiness_text(root, result);
        EXPECT_FALSE(root.printer_ready());
        EXPECT_EQ(root.printer_status_text().toStdString(), line);
    }
}

}  // namespace
}  // namespace native_runtime
