/*
 * Checks how settings JSON and device listings become the plain values that the printer settings
 * page shows. Each test passes literal input to the native_ui functions and compares what comes
 * back, so no window, spooler or serial port takes part. The single-role tests go through box_of,
 * the later ones pass a whole configuration or a list of devices. The tests share no state and may
 * run in any order.
 */
#include "native/native_ui/printer_model.h"
#include "native/native_ui/device_options.h"

#include <gtest/gtest.h>

namespace {

using native_ui::DeviceOption;

// Wraps the object as the boxPrinter entry of a whole configuration, so that a case varies only
// the role's own fields.
native_ui::PrinterRoleSettings box_of(const json::Json& box) {
    return native_ui::printer_settings_model({{"boxPrinter", box}}, "boxPrinter", "Этикетка короба",
                                             "Групповая транспортная упаковка");
}

TEST(PrinterModel, EmptyRoleObjectGivesTheDefaults) {
    const auto role = box_of(json::Json::object());
    EXPECT_EQ(role.id, "boxPrinter");
    EXPECT_EQ(role.name, "Этикетка короба");
    EXPECT_EQ(role.connection, "windows_driver");
    EXPECT_EQ(role.protocol, "image");
    EXPECT_EQ(role.compatibilityMode, "auto");
    EXPECT_EQ(role.port, 9100);
    EXPECT_EQ(role.baudRate, 9600);
    EXPECT_EQ(role.dpi, 203u);
    EXPECT_FALSE(role.active);
    EXPECT_EQ(role.profile_id, "windows-driver");
    EXPECT_FALSE(role.darkness);
    // Naming the protocol matters even when it equals the default: an empty role gives
    // windows-driver, the same "image" written out gives generic-zpl-safe.
    EXPECT_EQ(box_of({{"protocol", "image"}}).profile_id, "generic-zpl-safe");
    // Darkness written as text is still read as a number.
    EXPECT_EQ(box_of({{"darkness", "12.5"}, {"dpi", 305}}).darkness, 12.5);
    EXPECT_EQ(box_of({{"dpi", 305}}).dpi, 300u);
    // 450 lies exactly between 300 and 600 and goes up, while 305 above goes down to 300.
    EXPECT_EQ(box_of({{"dpi", 450}}).dpi, 600u);
}

// Takes the object by value, so the caller's object stays as it was and each case changes one key
// of a copy.
json::Json with(json::Json object, const char* key, json::Json value) {
    object[key] = std::move(value);
    return object;
}

TEST(PrinterModel, ProfileFollowsModeLanguageAndDetection) {
    // The role names no port, so the 9100 in the endpoint key agrees with the default port.
    const json::Json detected = {{"connection", "tcp"},
                                 {"ip", "10.0.0.7"},
                                 {"protocol", "zpl"},
                                 {"detectedProfileId", "zebra-zt"},
                                 {"detectedEndpointKey", "tcp:10.0.0.7:9100"}};
    struct Case {
        json::Json role;
        const char* profile;
    };
    const Case cases[] = {
        {{{"protocol", "browser"}, {"compatibilityMode", "advanced"}}, "windows-driver"},
        {{{"protocol", "tspl"}, {"compatibilityMode", "advanced"}}, "tspl2-full"},
        {{{"protocol", "zpl"}, {"compatibilityMode", "advanced"}}, "zpl-full"},
        {{{"protocol", "cpcl"}, {"compatibilityMode", "advanced"}}, "generic-cpcl-raster"},
        {{{"protocol", "tspl"}, {"compatibilityMode", "compatible"}}, "generic-tspl-safe"},
        {detected, "zebra-zt"},
        {with(detected, "ip", "10.0.0.8"), "generic-zpl-safe"},
        {with(detected, "detectedProfileId", nullptr), "generic-zpl-safe"},
    };
    for (const Case& c : cases) EXPECT_EQ(box_of(c.role).profile_id, c.profile) << c.role.dump();
}

TEST(PrinterModel, StatusNamesFailedListingsAndAutoPrintReadsFalseText) {
    const common::Result<std::vector<DeviceOption>> printers = common::fail("no spooler");
    const common::Result<std::vector<DeviceOption>> ports = common::fail("no ports");
    auto model =
        native_ui::printer_roles_model_of({{"autoPrintOnStable", "false"}}, printers, ports);
    // Both failures are joined into one line, and the roles are still built without any device
    // list.
    EXPECT_EQ(model.status, "Windows: no spooler · Serial: no ports");
    EXPECT_FALSE(model.autoPrintOnStable);
    ASSERT_EQ(model.roles.size(), 3u);
    EXPECT_EQ(model.roles[2].role, "palletPrinter");

    const common::Result<std::vector<DeviceOption>> none = std::vector<DeviceOption>{};
    model = native_ui::printer_roles_model_of(json::Json::object(), none, none);
    EXPECT_EQ(model.status, "Системные устройства обновлены");
    EXPECT_TRUE(model.autoPrintOnStable);
    // Of the texts, "false" switches automatic printing off but "no" leaves the default on.
    EXPECT_TRUE(native_ui::printer_roles_model_of({{"autoPrintOnStable", "no"}}, none, none)
                    .autoPrintOnStable);
}

TEST(DeviceOptions, PrinterAndPortRows) {
    const auto printers = native_ui::printer_options({
        {"HP", "HP LaserJet", "office", true},
        {"Zebra", "Zebra ZD", "  ", false},
        {"Citizen", "Citizen", " label room ", false},
    });
    // The default printer's caption replaces "office"; blanks count as no text, yet " label room "
    // keeps its outer spaces.
    const std::vector<DeviceOption> expected_printers = {
        {"HP", "HP LaserJet", "Системный по умолчанию"},
        {"Zebra", "Zebra ZD", "Windows spooler"},
        {"Citizen", "Citizen", " label room "},
    };
    EXPECT_EQ(printers, expected_printers);

    scale::PortListEntry both{.path = "COM3", .manufacturer = "FTDI", .product = "FT232R"};
    scale::PortListEntry maker{.path = "COM4", .manufacturer = "Prolific"};
    scale::PortListEntry empty_product{.path = "COM5", .manufacturer = "FTDI", .product = ""};
    scale::PortListEntry bare{.path = "/dev/ttyS0"};
    // A product that is present wins over the manufacturer even when empty, as COM5 shows.
    const std::vector<DeviceOption> expected_ports = {
        {"COM3", "COM3", "FT232R"},
        {"COM4", "COM4", "Prolific"},
        {"COM5", "COM5", ""},
        {"/dev/ttyS0", "/dev/ttyS0", "Последовательный порт"},
    };
    EXPECT_EQ(native_ui::serial_port_options({both, maker, empty_product, bare}), expected_ports);
    EXPECT_TRUE(native_ui::printer_options({}).empty());
}

}  // namespace
