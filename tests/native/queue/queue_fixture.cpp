#include "tests/native/queue/queue_fixture.h"

#include "core/printer/model/device_config.h"
#include "core/printer/model/print_action.h"

namespace queue_test {

using printer::durable::JobState;

std::string register_label_job(printer::durable::DurableStore& store, std::uint16_t port,
                               const std::string& label, std::size_t size,
                               std::optional<std::string> key) {
    printer::PrinterDeviceConfig config;
    config.id = "pack";
    config.name = "Упаковочный";
    config.connection = "tcp";
    config.protocol = "zpl";
    config.ip = "127.0.0.1";
    config.port = port;
    config.job_idempotency_key = std::move(key);
    const std::string head = "^XA^FO20,20^A0N,40,40^FD" + label + "^FS";
    const std::string comment = "^FX";
    const std::string tail = "^FS^XZ";
    const std::size_t bare = head.size() + tail.size();
    const std::string zpl =
        size > bare + comment.size()
            ? head + comment + std::string(size - bare - comment.size(), 'x') + tail
            : head + tail;
    printer::PrintAction action = printer::RawAction{printer::Bytes(zpl.begin(), zpl.end())};
    auto registered = printer::durable::register_job(store, config, printer::physical_key(config),
                                                     printer::job_fingerprint(action), action);
    if (!registered || !registered->is_new()) return {};
    return registered->job_id();
}

bool move_job(printer::durable::DurableStore& store, const std::string& job_id, JobState target) {
    using namespace printer::durable;
    if (target == JobState::Failed)
        return mark_terminal(store, job_id, JobState::Queued, JobState::Failed,
                             "connection refused")
            .has_value();
    auto sending = mark_sending(store, job_id);
    if (!sending || !*sending) return false;
    if (target == JobState::Uncertain)
        return mark_terminal(store, job_id, JobState::Sending, JobState::Uncertain,
                             "no answer from the printer")
            .has_value();
    if (target == JobState::Accepted) {
        printer::PrintReceipt receipt;
        receipt.printer_id = "pack";
        return mark_accepted(store, job_id, receipt).has_value();
    }
    return target == JobState::Sending;
}

}  // namespace queue_test
