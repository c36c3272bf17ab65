/*
 * Starts a private CUPS server, adds three queues that lead to a loopback printer, and checks the
 * list that the settings screen offers.
 */
#include "native/native_ui/device_options.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/private_cups.h"

#include <gtest/gtest.h>

namespace {

// The printer picker of the settings screen offers the CUPS queues, the default one first.
TEST(SystemPrinterPicker, OffersTheCupsQueuesDefaultFirst) {
    support::PrivateCups cups;
    support::LoopbackPrinter printer;
    for (const char* queue : {"Avery", "Zebra_ZD421", "Office"})
        cups.add_raw_queue(queue, printer.port());
    // The default is the queue added second, and "Avery" sorts before it. It can lead the list
    // only because it is the default.
    cups.set_default("Zebra_ZD421");
    auto listed = native_ui::installed_printers();
    ASSERT_TRUE(listed) << listed.error().text;
    std::vector<std::pair<std::string, bool>> rows;
    for (const auto& p : *listed) rows.emplace_back(p.name, p.isDefault);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, bool>>{
                        {"Zebra_ZD421", true}, {"Avery", false}, {"Office", false}}));
}

}  // namespace

// The run goes through the private CUPS support's own entry point instead of gtest's stock main.
int main(int argc, char** argv) {
    return support::private_cups_test_main(argc, argv);
}
