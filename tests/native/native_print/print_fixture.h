#pragma once
// A station on a temporary data folder with the demo catalogue, a pack printer that is a
// loopback TCP listener recording every byte, and the native print state: the print roads
// run against the real database, durable queue and printer worker.

#include "core/common/event_sink.h"
#include "core/printer/transport_state.h"
#include "native/native_print/pack/pack_road.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace native_print::test {

class PrintFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // Sets one role of "printer-config.json" (merged over the defaults).
    void set_printer(const std::string& role, const json::Json& config);
    // A switched-on TCP ZPL printer at the loopback printer.
    json::Json loopback_config(const std::string& id) const;
    // Runs a statement on the station's database (test set-up only).
    void exec(const std::string& sql);
    // Rows of a SELECT on the station's database; with no station open here (another process
    // owns the data folder) straight from its file.
    std::vector<json::Json> rows(const std::string& sql);
    // Every box in the order opened: "<status> <packs in it>", e.g. "Closed 2".
    std::vector<std::string> box_fill();
    // The demo pack label gets a barcode template that carries the pack number, so every
    // label's barcode differs.
    void use_numbered_barcode();
    // The print state a restart of the station builds: the last label from the print store.
    std::shared_ptr<PrintState> restarted_print_state() const;

    PackPrintRequest request(double gross_kg, std::int64_t product = 1) const {
        return {"B-1", "15.01.2026", product, gross_kg};
    }

  protected:
    // How long a printer is refused after a failed send; a fixture that prints again at once
    // after a failure sets it in its constructor.
    std::chrono::milliseconds fail_fast_hold_ = printer::kBreaker;
    support::TempDir dir_;
    support::LoopbackPrinter printer_;
    std::shared_ptr<common::RecordingEventSink> events_ =
        std::make_shared<common::RecordingEventSink>();
    PrintServices services_;
};

// A 58 x 40 mm label document of one text element, of the given label type.
json::Json one_text_label(const std::string& text, const std::string& type = "pallet");

// The ZPL labels of a byte stream, each "^XA ... ^XZ".
std::vector<std::string> zpl_labels(const std::string& bytes);

// The labels the printer received once it holds at least `count` of them (or after 10 s): a
// print road may answer before the printer has read the last bytes of its connection.
std::vector<std::string> received_labels(const support::LoopbackPrinter& printer,
                                         std::size_t count);

}  // namespace native_print::test
