// Handing a registered label job to its printer: reloaded from its durable row, announced
// "queued" once, then delivered by the printer's worker while the caller waits separately.
#include "native/native_print/pack/enqueue.h"
#include "core/printer/durable/list.h"
#include "core/printer/model/device_config.h"
#include "tests/native/native_print/print_fixture.h"

namespace native_print::test {
namespace {

using namespace std::chrono_literals;

// Jobs are put straight into the durable store, so each test hands enqueue_print nothing but an
// id, and the outcome is read back from the recorded events and the loopback printer.
class Enqueue : public PrintFixture {
  protected:
    // Registers the ZPL bytes as a raw action without sending them. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value; a failed registration therefore
    // yields an empty id.
    std::string register_raw(const std::string& zpl) {
        auto config = printer::parse_device_config(loopback_config("pack"));
        EXPECT_TRUE(config);
        printer::PrintAction action = printer::RawAction{printer::Bytes(zpl.begin(), zpl.end())};
        auto registered = printer::durable::register_job(printers().store(), *config,
                                                         printer::physical_key(*config),
                                                         printer::job_fingerprint(action), action);
        EXPECT_TRUE(registered && registered->is_new());
        return registered ? registered->job_id() : std::string();
    }

    printer::PrinterTransportState& printers() { return *services_.station->printers(); }

    // States announced for this one job, in the order the event list holds them; other events and
    // other jobs are skipped.
    std::vector<std::string> updates(const std::string& job_id) {
        std::vector<std::string> out;
        for (const auto& e : events_->events())
            if (e.name == "printer-durable-job-update" && (*e.payload)["jobId"] == job_id)
                out.push_back((*e.payload)["state"]);
        return out;
    }
};

TEST_F(Enqueue, TheStoredJobIsAnnouncedOnceAndDeliveredWhileTheCallerWaits) {
    const std::string id = register_raw("^XA^FDSTORED^FS^XZ");
    auto pending = enqueue_print(printers(), services_.station->events(), id);
    ASSERT_TRUE(pending) << pending.error().text;
    // Only the first state is compared here: the worker runs on its own and may already have added
    // "sending".
    EXPECT_EQ(updates(id).front(), "queued");
    auto receipt = printer::wait_delivery(std::move(*pending));
    ASSERT_TRUE(receipt) << receipt.error().text;
    EXPECT_EQ(receipt->durable_job_id, id);
    // The whole list can be compared now that delivery has finished; a second "queued" would fail
    // it.
    EXPECT_EQ(updates(id), (std::vector<std::string>{"queued", "sending", "accepted"}));
    ASSERT_TRUE(printer_.wait_for_bytes(1, 60s));
    EXPECT_NE(printer_.received().find("^FDSTORED^FS"), std::string::npos);
}

TEST_F(Enqueue, AnUnknownJobIsRefusedWithoutAnnouncement) {
    // The first id is a well-formed UUID that was never registered, the second fails the format
    // check.
    for (const char* id : {"00000000-0000-4000-8000-000000000000", "not-a-uuid"}) {
        auto pending = enqueue_print(printers(), services_.station->events(), id);
        ASSERT_FALSE(pending) << id;
        EXPECT_TRUE(updates(id).empty());
    }
    EXPECT_EQ(enqueue_print(printers(), services_.station->events(), "not-a-uuid").error().text,
              "durable print job id must be a UUID");
    EXPECT_TRUE(printer_.connections().empty());
}

}  // namespace
}  // namespace native_print::test
