#include "core/scale/ports.h"
#include "core/scale/json_forms.h"

#include <gtest/gtest.h>

namespace {

using platform::serial::PortInfo;
using platform::serial::Transport;

TEST(PortListEntry, DescribesEachKindOfPort) {
    struct Case {
        PortInfo port;
        const char* json;
    } cases[] = {
        {{"/dev/ttyUSB0", Transport::usb, 0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI"},
         R"({"path":"/dev/ttyUSB0","manufacturer":"FTDI","product":"FT232R USB UART",)"
         R"("serialNumber":"A50285BI","pnpId":"USB\\VID_0403&PID_6001","vendorId":1027,)"
         R"("productId":24577})"},
        {{"/dev/ttyACM0", Transport::usb, 0x1a86, 0x7523, std::nullopt, std::nullopt, std::nullopt},
         R"({"path":"/dev/ttyACM0","pnpId":"USB\\VID_1A86&PID_7523","vendorId":6790,)"
         R"("productId":29987})"},
        {{"/dev/rfcomm0", Transport::bluetooth},
         R"({"path":"/dev/rfcomm0","manufacturer":"Bluetooth"})"},
        {{"/dev/ttyS4", Transport::pci}, R"({"path":"/dev/ttyS4","manufacturer":"PCI"})"},
        {{"/dev/ttyS0", Transport::native}, R"({"path":"/dev/ttyS0"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scale::port_list_entry_json(scale::to_port_list_entry(c.port)).dump(), c.json);
    }
}

TEST(PortListEntry, ListingTheSystemSucceeds) {
    auto ports = scale::list_serial_ports();
    ASSERT_TRUE(ports) << ports.error().text;
    EXPECT_TRUE(scale::port_list_json(*ports).is_array());
}

}  // namespace
