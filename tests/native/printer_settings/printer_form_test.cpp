#include "native/native_ui/printer_form.h"
#include "tests/native/printer_settings/backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using native_ui::PrinterSettingsForm;

PrinterSettingsForm tcp_form() {
    return printer_settings_test::zpl_network_form("10.0.0.7", 9100);
}

std::string cyrillic(int letters) {
    std::string s;
    for (int i = 0; i < letters; ++i) s += "ж";
    return s;
}

TEST(PrinterForm, ChecksEachFieldWithItsMessage) {
    struct Case {
        const char* what;
        std::function<void(PrinterSettingsForm&)> change;
        bool strict;
        std::string error;  // empty: passes
    };
    const Case cases[] = {
        {"valid form", [](auto&) {}, false, ""},
        {"unknown role", [](auto& f) { f.role = "labelPrinter"; }, false,
         "неизвестная роль принтера: labelPrinter"},
        {"128 Cyrillic letters", [](auto& f) { f.name = cyrillic(128); }, false, ""},
        {"129 Cyrillic letters", [](auto& f) { f.name = cyrillic(129); }, false,
         "название принтера должно содержать 1–128 символов"},
        {"blank name", [](auto& f) { f.name = "   "; }, false,
         "название принтера должно содержать 1–128 символов"},
        {"tab in name", [](auto& f) { f.name = "a\tb"; }, false,
         "название принтера содержит управляющие символы"},
        {"C1 control in name",
         [](auto& f) {
             f.name =
                 "a\xC2\x85"
                 "b";
         },
         false, "название принтера содержит управляющие символы"},
        {"unknown connection", [](auto& f) { f.connection = "usb"; }, false,
         "выберите TCP, Serial или Windows Driver"},
        {"unknown language", [](auto& f) { f.protocol = "ZPL"; }, false,
         "неподдерживаемый язык печати"},
        {"unknown compatibility", [](auto& f) { f.compatibilityMode = "full"; }, false,
         "неподдерживаемый профиль совместимости"},
        {"unknown ram cache", [](auto& f) { f.ramCache = "yes"; }, false,
         "неподдерживаемый режим RAM-кэша"},
        {"port 0", [](auto& f) { f.port = 0; }, false, "TCP-порт должен быть в диапазоне 1–65535"},
        {"port 70000", [](auto& f) { f.port = 70000; }, false,
         "TCP-порт должен быть в диапазоне 1–65535"},
        {"port 0 on a driver printer",
         [](auto& f) {
             f.connection = "windows_driver";
             f.port = 0;
         },
         false, "TCP-порт должен быть в диапазоне 1–65535"},
        {"port 65535", [](auto& f) { f.port = 65535; }, false, ""},
        {"baud 299", [](auto& f) { f.baudRate = 299; }, false,
         "скорость Serial должна быть в диапазоне 300–921600"},
        {"baud 300", [](auto& f) { f.baudRate = 300; }, false, ""},
        {"baud 921600", [](auto& f) { f.baudRate = 921600; }, false, ""},
        {"dpi 200", [](auto& f) { f.dpi = 200; }, false, "поддерживаются 203, 300 или 600 DPI"},
        {"darkness 30", [](auto& f) { f.darkness = 30; }, false, ""},
        {"darkness 30.5", [](auto& f) { f.darkness = 30.5; }, false, "темнота: допустимо 0–30"},
        {"speed 0", [](auto& f) { f.printSpeed = 0; }, false, "скорость печати: допустимо 1–14"},
        {"width NaN", [](auto& f) { f.widthMm = std::nan(""); }, false, "ширина: допустимо 1–1000"},
        {"empty address", [](auto& f) { f.ip = " "; }, false,
         "укажите IP-адрес или имя TCP-принтера"},
        {"inactive without address",
         [](auto& f) {
             f.ip = "";
             f.active = false;
         },
         false, ""},
        {"inactive without address, strict",
         [](auto& f) {
             f.ip = "";
             f.active = false;
         },
         true, "укажите IP-адрес или имя TCP-принтера"},
        {"serial without port",
         [](auto& f) {
             f.connection = "serial";
             f.serialPort = "";
         },
         false, "выберите последовательный порт"},
        {"257-character driver", [](auto& f) { f.driverName = std::string(257, 'd'); }, false,
         "имя драйвера содержит недопустимые символы"},
        {"newline in address", [](auto& f) { f.ip = "10.0.0.7\n"; }, false,
         "TCP-адрес содержит недопустимые символы"},
    };
    for (const Case& c : cases) {
        PrinterSettingsForm form = tcp_form();
        c.change(form);
        const auto checked = native_ui::check_printer_form(form, c.strict);
        if (c.error.empty()) {
            EXPECT_TRUE(checked) << c.what << ": " << checked.error().text;
        } else {
            ASSERT_FALSE(checked) << c.what;
            EXPECT_EQ(checked.error().text, c.error) << c.what;
        }
    }
}

TEST(PrinterForm, MergeWritesTheRoleAndKeepsTheRest) {
    json::Json stored = {{"packPrinter", {{"id", "pack_default"}, {"persistentConnection", true}}},
                         {"boxPrinter", {{"id", "box"}, {"name", "Box"}}},
                         {"serverIp", "10.1.1.1"}};
    PrinterSettingsForm form = tcp_form();
    form.ip = "  10.0.0.7  ";
    form.serialPort = "  ";
    form.darkness = 12.5;
    auto merged = native_ui::merge_printer_form(stored, form, false, false);
    ASSERT_TRUE(merged) << merged.error().text;
    const json::Json& pack = (*merged)["packPrinter"];
    EXPECT_EQ(pack["id"], "pack_default");
    EXPECT_EQ(pack["ip"], "10.0.0.7");
    EXPECT_FALSE(pack.contains("serialPort"));
    EXPECT_FALSE(pack.contains("persistentConnection"));
    EXPECT_EQ(pack["darkness"], 12.5);
    EXPECT_EQ(pack["port"], 9100);
    EXPECT_EQ((*merged)["boxPrinter"]["name"], "Box");
    EXPECT_EQ((*merged)["serverIp"], "10.1.1.1");
    EXPECT_EQ((*merged)["autoPrintOnStable"], false);

    stored["palletPrinter"] = {{"id", "  "}};
    form.role = "palletPrinter";
    merged = native_ui::merge_printer_form(stored, form, true, false);
    ASSERT_TRUE(merged);
    EXPECT_EQ((*merged)["palletPrinter"]["id"], "native-pallet");

    stored["boxPrinter"] = "broken";
    form.role = "boxPrinter";
    merged = native_ui::merge_printer_form(stored, form, true, false);
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error().text, "конфигурация boxPrinter повреждена");
}

TEST(PrinterForm, DetectionResultsLiveUntilTheIdentityChanges) {
    const json::Json detected = {{"connection", "tcp"},
                                 {"protocol", "zpl"},
                                 {"ip", "10.0.0.7"},
                                 {"detectedProfileId", "zpl-full"},
                                 {"detectedEndpointKey", "tcp:10.0.0.7:9100"},
                                 {"detectedProfileAt", 1},
                                 {"tcpJobBoundary", "stream"}};
    struct Case {
        const char* what;
        std::function<void(PrinterSettingsForm&)> change;
        bool kept;
    };
    const Case cases[] = {
        {"name only", [](auto& f) { f.name = "Other"; }, true},
        {"image speaks zpl too", [](auto& f) { f.protocol = "image"; }, true},
        {"another address", [](auto& f) { f.ip = "10.0.0.8"; }, false},
        {"another language", [](auto& f) { f.protocol = "tspl"; }, false},
    };
    for (const Case& c : cases) {
        PrinterSettingsForm form = tcp_form();
        c.change(form);
        auto merged = native_ui::merge_printer_form({{"packPrinter", detected}}, form, true, false);
        ASSERT_TRUE(merged) << c.what;
        const json::Json& pack = (*merged)["packPrinter"];
        for (const char* key :
             {"detectedProfileId", "detectedEndpointKey", "detectedProfileAt", "tcpJobBoundary"})
            EXPECT_EQ(pack.contains(key), c.kept) << c.what << " " << key;
    }
}

TEST(PrinterForm, RolesOnOnePrinterShareItsJobBoundary) {
    const json::Json box = {
        {"connection", "tcp"}, {"protocol", "zpl"}, {"ip", "10.0.0.7"}, {"tcpJobBoundary", "eof"}};
    auto merged = native_ui::merge_printer_form({{"boxPrinter", box}}, tcp_form(), true, false);
    ASSERT_TRUE(merged);
    EXPECT_EQ((*merged)["packPrinter"]["tcpJobBoundary"], "eof");
    EXPECT_EQ((*merged)["boxPrinter"]["tcpJobBoundary"], "eof");

    json::Json plain = box;
    plain.erase("tcpJobBoundary");
    merged = native_ui::merge_printer_form({{"boxPrinter", plain}}, tcp_form(), true, false);
    ASSERT_TRUE(merged);
    EXPECT_FALSE((*merged)["packPrinter"].contains("tcpJobBoundary"));
    EXPECT_FALSE((*merged)["boxPrinter"].contains("tcpJobBoundary"));
}

TEST(PrinterForm, EndpointKeysAndDpiClasses) {
    EXPECT_EQ(native_ui::printer_endpoint_key({{"connection", "tcp"}, {"ip", "Printer.LAN"}}),
              "tcp:printer.lan:9100");
    EXPECT_EQ(native_ui::printer_endpoint_key(
                  {{"connection", "serial"}, {"serialPort", "com3"}, {"baudRate", "19200"}}),
              "serial:COM3:19200");
    EXPECT_EQ(native_ui::printer_endpoint_key({{"driverName", "Office HP"}}), "spooler:office hp");
    const std::pair<json::Json, unsigned> dpis[] = {{json::Json(), 203}, {203, 203}, {300, 300},
                                                    {305, 300},          {450, 600}, {"600", 600}};
    for (const auto& [dpi, expected] : dpis) EXPECT_EQ(native_ui::printer_dpi_class(dpi), expected);
}

TEST(PrinterForm, JobBoundaryByHost) {
    struct Case {
        const char* host;
        bool bidirectional;
        const char* boundary;
    };
    const Case cases[] = {
        {"[::1]", false, "eof"},      {"LOCALHOST", false, "eof"},   {"LOCALHOST", true, "stream"},
        {"127.0.0.1", false, "eof"},  {"127.0.0.1", true, "stream"}, {"10.0.0.5", false, "stream"},
        {"10.0.0.5", true, "stream"}, {"", false, "stream"},         {" 127.1 ", false, "eof"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(native_ui::tcp_job_boundary_for(c.host, c.bidirectional), c.boundary)
            << c.host << " " << c.bidirectional;
    }
}

}  // namespace
