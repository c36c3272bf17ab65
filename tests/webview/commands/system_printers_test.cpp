// The web-view station's printer picker asks the station for the installed printers: on Linux
// those are the CUPS queues.

#include "tests/support/loopback_printer.h"
#include "tests/support/private_cups.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemPrinterList, TheStationListsTheCupsQueuesDefaultFirst) {
    support::PrivateCups cups;
    support::LoopbackPrinter printer;
    for (const char* queue : {"Brother", "Zebra", "acme"})
        cups.add_raw_queue(queue, printer.port());
    cups.set_default("Zebra");
    support::TempDir dir;
    // No spool folder: the station goes to the scheduler CUPS_SERVER names.
    support::WebviewStation station(MORVENKAST_WEBVIEW_PROGRAM, dir.path(),
                                    {{"MORVENKAST_SPOOL_DIR", std::nullopt}});
    ASSERT_TRUE(station.ready()) << station.output();
    auto printers = station.invoke("desktop_get_printers");
    ASSERT_EQ(printers["ok"], true) << printers.dump();
    std::vector<std::string> names;
    for (const auto& p : printers["value"]) names.push_back(p["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Zebra", "acme", "Brother"}));
    EXPECT_EQ(printers["value"][0]["isDefault"], true);
}

}  // namespace

int main(int argc, char** argv) {
    return support::private_cups_test_main(argc, argv);
}
