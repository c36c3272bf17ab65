// A label printer behind the system spooler: a ZPL printer on a raw CUPS queue gets the pack
// label in ZPL, exactly the bytes the TCP road sends to the same printer, also when the label's
// Cyrillic text makes it a bitmap. Runs against a private cupsd whose queue ends at a loopback
// printer.
#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/pallet_sheet.h"
#include "native/native_print/render.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/support/private_cups.h"

#include <cups/cups.h>

namespace native_print::test {
namespace {

using namespace std::chrono_literals;

class SystemLabelPrinter : public PrintFixture {
  protected:
    static void SetUpTestSuite() { cups = new support::PrivateCups(); }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
    }
    // The role on the system spooler's queue `queue`, speaking `protocol`.
    static json::Json system_config(const std::string& id, const std::string& queue,
                                    const std::string& protocol) {
        return {{"id", id},           {"active", true},       {"name", "Системный принтер"},
                {"dpi", 203},         {"protocol", protocol}, {"connection", "windows_driver"},
                {"driverName", queue}};
    }
    // What the TCP road sends for the stored last label on a printer of `protocol`.
    std::string tcp_bytes(const std::string& protocol) {
        auto stored = services_.print->last_print();
        EXPECT_TRUE(stored);
        if (!stored) return {};
        json::Json config = loopback_config("tcp");
        config["protocol"] = protocol;
        auto rendered = render_label(*services_.print, *services_.station->generator(), config,
                                     stored->document, stored->data);
        EXPECT_TRUE(rendered) << rendered.error().text;
        if (!rendered) return {};
        auto request = build_delivery_request(*rendered, std::nullopt);
        EXPECT_TRUE(request) << request.error().text;
        if (!request) return {};
        const auto* raw = std::get_if<printer::RawAction>(&request->action);
        EXPECT_TRUE(raw);
        return raw ? std::string(raw->data.begin(), raw->data.end()) : std::string();
    }

    static support::PrivateCups* cups;
};
support::PrivateCups* SystemLabelPrinter::cups = nullptr;

TEST_F(SystemLabelPrinter, APackLabelReachesTheLabelPrinterInItsOwnLanguage) {
    struct Case {
        const char* protocol;
        const char* start;  // how a stream of the language begins
    };
    const Case cases[] = {{"zpl", "^XA"}, {"epl", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        support::LoopbackPrinter label_printer;
        const std::string queue = std::string("Label_") + c.protocol;
        cups->add_raw_queue(queue, label_printer.port());
        set_printer("packPrinter", system_config("pack", queue, c.protocol));
        auto outcome = print_pack(services_, request(0.5));
        ASSERT_TRUE(outcome) << outcome.error().text;
        ASSERT_TRUE(outcome->receipt);
        EXPECT_EQ(outcome->receipt->delivery_state, "spooler-accepted");
        const std::string expected = tcp_bytes(c.protocol);
        ASSERT_TRUE(label_printer.wait_for_bytes(expected.size(), 10s));
        const std::string got = label_printer.received();
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << got.substr(0, 64);
        EXPECT_TRUE(got.starts_with(c.start)) << got.substr(0, 64);
        EXPECT_FALSE(got.starts_with("RaS")) << "a driver bitmap reached a label printer";
    }
}

TEST_F(SystemLabelPrinter, APalletSheetReachesTheLabelPrinterInItsOwnLanguage) {
    support::LoopbackPrinter label_printer;
    cups->add_raw_queue("Pallet_zpl", label_printer.port());
    exec("UPDATE nomenclature SET close_box_counter = 1");
    const json::Json doc = one_text_label("SHEET {{pallet_number}}");
    exec("INSERT INTO labels (id, name, structure) VALUES (7, 'sheet', '" + doc.dump() + "')");
    ASSERT_TRUE(print_pack(services_, request(0.5)));
    set_printer("palletPrinter", system_config("pallet", "Pallet_zpl", "zpl"));
    auto sheet = print_pallet_sheet(services_, 1);
    ASSERT_TRUE(sheet) << sheet.error().text;
    ASSERT_TRUE(label_printer.wait_for_bytes(3, 10s));
    EXPECT_TRUE(label_printer.received().starts_with("^XA"))
        << label_printer.received().substr(0, 64);
    EXPECT_NE(label_printer.received().find("SHEET"), std::string::npos);
}

}  // namespace
}  // namespace native_print::test

int main(int argc, char** argv) {
    return support::private_cups_test_main(argc, argv);
}
