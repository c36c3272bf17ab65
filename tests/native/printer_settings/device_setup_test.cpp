// The device set-up callbacks the window answers itself, and the picker's search, on a real
// root state with recorders on the runtime callbacks they fire.
#include "native/native_runtime/printer_settings/device_search.h"
#include "native/weighing/root_state.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace native_runtime {
namespace {

QVariantMap device(const char* value, const char* label, const char* detail) {
    return {{QStringLiteral("value"), QString::fromUtf8(value)},
            {QStringLiteral("label"), QString::fromUtf8(label)},
            {QStringLiteral("detail"), QString::fromUtf8(detail)}};
}

QVariantMap protocol(const char* id, int baud, const char* framing) {
    return {{QStringLiteral("id"), QString::fromUtf8(id)},
            {QStringLiteral("name"), QString::fromUtf8(id).toUpper()},
            {QStringLiteral("description"), QStringLiteral("Весы")},
            {QStringLiteral("framing"), QString::fromUtf8(framing)},
            {QStringLiteral("default_baud"), baud},
            {QStringLiteral("polling"), false}};
}

class DeviceSetup : public testing::Test {
  protected:
    DeviceSetup() {
        for (const char16_t* name :
             {u"reset_printer_settings", u"reset_scale_settings", u"save_station_card"}) {
            root.install(name, [this, name](const QVariantList& args) {
                fired.push_back(QString::fromUtf16(name) + QLatin1Char(' ') +
                                args.value(0).toString());
                return QVariant();
            });
        }
        root.install(u"filter_device_rows", [](const QVariantList& args) {
            return QVariant(filter_device_rows(args.value(0).toList(), args.value(1).toString()));
        });
        root.install(u"filter_protocol_rows", [](const QVariantList& args) {
            return QVariant(filter_protocol_rows(args.value(0).toList(), args.value(1).toString()));
        });
    }
    weighing::RootState root;
    QStringList fired;
};

TEST_F(DeviceSetup, ReloadAndRoleSwitchWaitBehindUnsavedEdits) {
    root.reload_device_settings(false);
    EXPECT_EQ(fired, QStringList{QStringLiteral("reset_printer_settings ")});
    root.set_printer_settings_dirty(true);
    root.reload_device_settings(false);
    EXPECT_TRUE(root.discard_dialog_visible());
    EXPECT_EQ(root.pending_form_action(), QStringLiteral("printer-reload"));

    root.set_discard_dialog_visible(false);
    root.choose_printer_role(QStringLiteral("packPrinter"));  // the role shown: nothing
    EXPECT_FALSE(root.discard_dialog_visible());
    root.choose_printer_role(QStringLiteral("boxPrinter"));
    EXPECT_TRUE(root.discard_dialog_visible());
    EXPECT_EQ(root.pending_form_action(), QStringLiteral("role"));
    EXPECT_EQ(root.pending_printer_role(), QStringLiteral("boxPrinter"));

    root.set_printer_settings_dirty(false);
    root.set_printer_settings_scroll(-120);
    root.choose_printer_role(QStringLiteral("boxPrinter"));
    EXPECT_EQ(root.printer_settings_scroll(), 0);
    EXPECT_EQ(fired.last(), QStringLiteral("save_station_card boxPrinter"));

    fired.clear();
    root.set_scale_settings_busy(true);
    root.reload_device_settings(true);
    root.reload_device_settings(false);
    EXPECT_TRUE(fired.isEmpty());
    root.choose_printer_role(QStringLiteral("palletPrinter"));  // the scale's work is no bar
    EXPECT_EQ(fired, QStringList{QStringLiteral("save_station_card palletPrinter")});
}

TEST_F(DeviceSetup, APickStoresTheFieldOfItsModeAndCloses) {
    root.set_windows_printer_rows({device("Office HP", "Office HP", "Системный по умолчанию"),
                                   device("Zebra ZD", "Zebra ZD", "Windows spooler")});
    root.set_printer_windows_name(QStringLiteral("Zebra ZD"));
    root.set_device_picker_mode(QStringLiteral("printer"));
    ASSERT_EQ(root.device_picker_rows().size(), 2);
    root.apply_picked_device(1);  // the value already set
    EXPECT_FALSE(root.printer_settings_dirty());
    EXPECT_TRUE(root.device_picker_mode().isEmpty());

    root.set_device_picker_mode(QStringLiteral("printer"));
    root.apply_picked_device(-1);  // the system's default printer
    EXPECT_TRUE(root.printer_windows_name().isEmpty());
    EXPECT_TRUE(root.printer_settings_dirty());

    root.set_printer_port_rows({device("COM3", "COM3", "FT232R")});
    root.set_device_picker_mode(QStringLiteral("printer-serial"));
    root.set_scale_settings_busy(true);
    root.apply_picked_device(0);
    EXPECT_EQ(root.device_picker_mode(), QStringLiteral("printer-serial"));
    EXPECT_TRUE(root.printer_serial_port().isEmpty());
    root.set_scale_settings_busy(false);
    root.apply_picked_device(0);
    EXPECT_EQ(root.printer_serial_port(), QStringLiteral("COM3"));
    EXPECT_TRUE(root.device_picker_mode().isEmpty());

    root.set_scale_protocol_rows(
        {protocol("simulator", 9600, "8N1"), protocol("cas", 4800, "8E1")});
    root.set_device_picker_mode(QStringLiteral("scale-protocol"));
    ASSERT_EQ(root.scale_protocol_rows_filtered().size(), 1);  // never the simulator
    root.apply_picked_device(0);
    EXPECT_EQ(root.scale_protocol(), QStringLiteral("cas"));
    EXPECT_EQ(root.scale_protocol_name(), QStringLiteral("CAS"));
    EXPECT_EQ(root.scale_baud(), QStringLiteral("4800"));
    EXPECT_TRUE(root.scale_settings_dirty());
}

TEST(DeviceSearch, EveryWordInAnyCaseAndOrder) {
    const QVariantList ports = {device("COM3", "COM3", "FT232R USB UART"),
                                device("COM4", "COM4", "Последовательный порт")};
    struct Case {
        const char* query;
        int matches;
    };
    const Case cases[] = {{"", 2},     {"   ", 2},    {"com 3", 1},         {"3 com", 1},
                          {"com4", 1}, {"ПОСЛЕД", 1}, {"usb uart com3", 1}, {"com5", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(filter_device_rows(ports, QString::fromUtf8(c.query)).size(), c.matches)
            << c.query;
    const QVariantList protocols = {protocol("simulator", 9600, "8N1"),
                                    protocol("cas", 9600, "8N1"), protocol("massak", 4800, "8E1")};
    EXPECT_EQ(filter_protocol_rows(protocols, QStringLiteral("9600")).size(), 1);
    EXPECT_EQ(filter_protocol_rows(protocols, QStringLiteral("8e1")).size(), 1);
    EXPECT_EQ(filter_protocol_rows(protocols, QStringLiteral("simulator")).size(), 0);
}

}  // namespace
}  // namespace native_runtime
