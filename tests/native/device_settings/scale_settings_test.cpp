// The scale settings form rules: what the screen shows from the stored configuration and which
// entries the save refuses, with the operator's message.

#include "native/native_ui/scale_settings.h"
#include "core/persisted/json_files.h"
#include "core/persisted/scale_config.h"
#include "tests/native/device_settings/services_fixture.h"

#include <gtest/gtest.h>

namespace native_ui {
namespace {

// A form that passes as it stands, so a test that changes one thing in it knows which rule the
// refusal comes from.
ScaleSettingsForm tcp_form() {
    return {.type = "tcp",
            .protocol_id = "mertech",
            .path = "",
            .host = "192.168.0.20",
            .baud_rate = 9600,
            .port = 4001,
            .polling_interval = 250,
            .stability_count = 4};
}

class ScaleSettingsTest : public testing::Test {
  protected:
    device_settings_test::Services back_end;
};

// The rows mostly break one rule at a time, with numbers just past a limit: 299 under 300, 49
// under 50, 33 over 32. Baud rate and path are checked on a TCP form as well, so a field that the
// chosen connection does not use can still refuse the save.
TEST_F(ScaleSettingsTest, EntriesTheFormRefusesWithTheOperatorsMessage) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(ScaleSettingsForm&);
        const char* message;
    };
    const Case cases[] = {
        {"unknown type", [](ScaleSettingsForm& f) { f.type = "usb"; },
         "выберите Serial, TCP или симулятор"},
        {"simulator protocol on tcp", [](ScaleSettingsForm& f) { f.protocol_id = "simulator"; },
         "выберите поддерживаемый протокол весов"},
        {"empty protocol", [](ScaleSettingsForm& f) { f.protocol_id = ""; },
         "выберите поддерживаемый протокол весов"},
        {"baud 299", [](ScaleSettingsForm& f) { f.baud_rate = 299; },
         "скорость Serial должна быть в диапазоне 300–3000000"},
        {"baud 0 on tcp", [](ScaleSettingsForm& f) { f.baud_rate = 0; },
         "скорость Serial должна быть в диапазоне 300–3000000"},
        {"port 0", [](ScaleSettingsForm& f) { f.port = 0; },
         "TCP-порт должен быть в диапазоне 1–65535"},
        {"port 70000", [](ScaleSettingsForm& f) { f.port = 70000; },
         "TCP-порт должен быть в диапазоне 1–65535"},
        {"polling 49", [](ScaleSettingsForm& f) { f.polling_interval = 49; },
         "интервал опроса должен быть в диапазоне 50–60000 мс"},
        {"samples 33", [](ScaleSettingsForm& f) { f.stability_count = 33; },
         "число отсчётов стабильности должно быть в диапазоне 2–32"},
        {"empty address", [](ScaleSettingsForm& f) { f.host = "   "; },
         "укажите IP-адрес или имя весов"},
        {"serial without port",
         [](ScaleSettingsForm& f) {
             // Two changes are needed here: the path is required only once the type is serial, and
             // a single space counts as no path.
             f.type = "serial";
             f.path = " ";
         },
         "выберите последовательный порт весов"},
        {"tab in host", [](ScaleSettingsForm& f) { f.host = "10.0.0.1\t"; },
         "TCP-адрес содержит недопустимые символы"},
        {"257-character path", [](ScaleSettingsForm& f) { f.path = std::string(257, 'p'); },
         "Serial-порт содержит недопустимые символы"},
    };
    // Puts a known configuration on disk, so that after the loop it can be told whether a refused
    // form touched it.
    persisted::write_json_atomic(back_end.dir() / "scale-config.json",
                                 {{"type", "simulator"}, {"protocolId", "simulator"}})
        .value();
    for (const auto& c : cases) {
        // Starts from a new copy in each row, so the changes do not add up.
        ScaleSettingsForm form = tcp_form();
        c.change(form);
        auto config = scale_config_from_form(&back_end.persisted(), form);
        ASSERT_FALSE(config) << c.what;
        EXPECT_EQ(config.error().text, c.message) << c.what;
    }
    // The refused forms were of other types, so finding the simulator still stored shows that the
    // file was left alone.
    EXPECT_EQ(persisted::load_scale_config(back_end.persisted())["type"], "simulator");
}

TEST_F(ScaleSettingsTest, AcceptedFormMergesOverTheStoredFile) {
    // The stored file has a path, which the form leaves blank, and a tareMode, which the form has
    // no field for. The two must be treated differently in the merge.
    persisted::write_json_atomic(back_end.dir() / "scale-config.json",
                                 {{"type", "serial"}, {"path", "/dev/ttyS0"}, {"tareMode", "auto"}})
        .value();
    ScaleSettingsForm form = tcp_form();
    // The outer spaces are trimmed before the host is stored. A tab is not forgiven in the same
    // way: the refusal table has a host ending in one.
    form.host = "  scale.local  ";
    auto config = scale_config_from_form(&back_end.persisted(), form);
    ASSERT_TRUE(config) << config.error().text;
    EXPECT_EQ((*config)["host"], "scale.local");
    EXPECT_FALSE(config->contains("path"));  // blank on the form: removed
    // A key the form does not know is carried over from the stored file, so saving the page does
    // not lose settings kept there by other means.
    EXPECT_EQ((*config)["tareMode"], "auto");
    EXPECT_EQ((*config)["port"], 4001);

    // With the simulator type the protocol on the form is overridden, so a leftover cas_simple
    // becomes simulator. The reverse, the simulator protocol on a TCP form, is refused.
    form.type = "simulator";
    form.protocol_id = "cas_simple";
    auto simulator = scale_config_from_form(&back_end.persisted(), form);
    ASSERT_TRUE(simulator) << simulator.error().text;
    EXPECT_EQ((*simulator)["protocolId"], "simulator");

    // The form itself is valid, so the error comes from the missing store alone, and a null
    // pointer is answered with a message.
    auto without_store = scale_config_from_form(nullptr, tcp_form());
    ASSERT_FALSE(without_store);
    EXPECT_EQ(without_store.error().text, "production persisted state is not configured");
}

TEST_F(ScaleSettingsTest, ModelShowsDefaultsAndTheGenericRowForAnUnknownProtocol) {
    // The protocol name is not in the list and no numbers are stored, so the model has to fill in
    // the generic protocol's name and the defaults for the rest.
    persisted::write_json_atomic(back_end.dir() / "scale-config.json",
                                 {{"type", "serial"}, {"protocolId", "nope"}, {"path", "COM7"}})
        .value();
    auto model = load_scale_settings(back_end.services);
    ASSERT_TRUE(model) << model.error().text;
    EXPECT_EQ(model->protocol_name, "Generic Text");
    EXPECT_EQ(model->baud_rate, 9600);
    EXPECT_EQ(model->port, 4001);
    EXPECT_EQ(model->polling_interval, 250);
    EXPECT_EQ(model->stability_count, 4);
    // For a serial connection the summary joins the stored path with the speed that was filled in.
    EXPECT_EQ(model->transport_summary, "COM7 · 9600 baud");
    EXPECT_EQ(model->protocols.size(), 20u);
    EXPECT_EQ(model->scale_status, "disconnected");
    // A cause only when the ports could not be listed.
    EXPECT_EQ(model->serial_ports_error.has_value(), !scale::list_serial_ports().has_value());

    persisted::write_json_atomic(back_end.dir() / "scale-config.json",
                                 {{"type", "tcp"}, {"protocolId", "mertech"}})
        .value();
    auto tcp = load_scale_settings(back_end.services);
    ASSERT_TRUE(tcp);
    // The file has no host, so a question mark takes its place in front of the default port.
    EXPECT_EQ(tcp->transport_summary, "?:4001");
    EXPECT_EQ(tcp->baud_rate, 115200);  // the protocol's own speed when none is stored
}

// The detail is the product if there is one, then the manufacturer, then a general phrase, so a
// row has a description even when the system reports only a path.
TEST(SerialPortOptions, ProductThenMakerThenAPlainWord) {
    std::vector<scale::PortListEntry> ports(4);
    ports[0] = {.path = "COM1", .manufacturer = "FTDI", .product = "USB Serial"};
    ports[1] = {.path = "COM2", .manufacturer = "Prolific"};
    ports[2] = {.path = "COM3"};
    // A product that is present but empty still counts as present: the detail stays empty and does
    // not fall back to the manufacturer.
    ports[3] = {.path = "COM4", .manufacturer = "FTDI", .product = ""};
    const auto rows = serial_port_options(ports);
    ASSERT_EQ(rows.size(), 4u);
    // The path serves as both of the first two values of the option.
    EXPECT_EQ(rows[0], (DeviceOption{"COM1", "COM1", "USB Serial"}));
    EXPECT_EQ(rows[1].detail, "Prolific");
    EXPECT_EQ(rows[2].detail, "Последовательный порт");
    EXPECT_EQ(rows[3].detail, "");
}

}  // namespace
}  // namespace native_ui
