#include "native/native_print/pack/reprint.h"

#include "core/common/uuid.h"
#include "core/printer/durable/store.h"
#include "core/printer/submission.h"
#include "native/native_print/pack/printer_now.h"
#include "native/native_print/pack/repeat_question.h"

#include <string_view>

namespace native_print {
namespace {

// The label as the print store keeps it, for the printer its role names now: the bytes its job
// was sent with (drawn again when that printer is set otherwise), under the repeat's own key.
// None when the label has no job or its row is gone (pruned with its age) and the label can
// still be drawn.
common::Result<std::optional<DeliveryRequest>> stored_job(const PrintServices& services,
                                                          const StoredPrint& stored) {
    if (!stored.job_id) return std::nullopt;
    auto job = printer::durable::load_job(services.station->printers()->store(), *stored.job_id);
    if (!job) {
        if (!stored.document.is_null()) return std::nullopt;
        return std::unexpected(job.error());
    }
    auto to = printer_now(services, *job, &stored);
    if (!to) return std::unexpected(to.error());
    if (*to) return DeliveryRequest{std::move((*to)->config), std::move((*to)->action)};
    return DeliveryRequest{std::move(job->config), std::move(job->action)};
}

// The printer a label of `kind` prints at now; the one it was drawn for when its kind names no
// role.
common::Result<json::Json> printer_for(const PrintServices& services, const StoredPrint& stored) {
    const std::optional<LabelRole> role = stored.kind == "pack"     ? label_role("native-pack:")
                                          : stored.kind == "box"    ? label_role("native-box:")
                                          : stored.kind == "pallet" ? label_role("native-pallet:")
                                                                    : std::nullopt;
    if (!role) return stored.printer_config;
    return printer_config_now(services, *role);
}

// The label drawn again from the document and data it was first drawn from, for the printer
// its role names now.
common::Result<DeliveryRequest> drawn_again(const PrintServices& services,
                                            const StoredPrint& stored) {
    auto config = printer_for(services, stored);
    if (!config) return std::unexpected(config.error());
    auto rendered = render_label(*services.print, *services.station->generator(), *config,
                                 stored.document, stored.data);
    if (!rendered) {
        if (!stored.template_id) return std::unexpected(rendered.error());
        const json::Json product =
            stored.product_name ? json::Json{{"name", *stored.product_name}} : json::Json();
        return std::unexpected(label_render_error(*stored.template_id, product, rendered.error()));
    }
    return build_delivery_request(*rendered, std::nullopt);
}

// The label named as the operator knows it, and whether a print of it may be on paper, as the
// ledger knows its item.
StoredLabelName name_of(const StoredPrint& stored, const KeptLabelFate& fate) {
    const bool on_paper = fate.fate == LabelFate::may_be_on_paper;
    return StoredLabelName{.key = label_key(stored),
                           .kind = stored.kind,
                           .number = stored.number,
                           .product_name = stored.product_name.value_or(""),
                           .first_uncertain = on_paper,
                           .first_held = on_paper ? fate.held : printer::PrinterHold::none};
}

}  // namespace

std::string repeat_key_prefix(std::string_view label_key, std::optional<std::int64_t> pack_id) {
    constexpr std::string_view kRepeat = "native-repeat:";
    if (pack_id) return std::string(kRepeat) + std::to_string(*pack_id) + ":";
    for (std::string_view kind : {"box", "pallet"}) {
        const std::string own = "native-" + std::string(kind) + ":";
        if (label_key.starts_with(own))
            return std::string(kRepeat) + std::string(kind) + ":" +
                   std::string(label_key.substr(own.size())) + ":";
    }
    return std::string(kRepeat);
}

namespace {

// The repeat itself, once the window let it through.
common::Result<NativePrintOutcome> send_repeat(const PrintServices& services,
                                               const StoredPrint& stored,
                                               const StoredLabelName& name) {
    // Ends after every copy this road made of the label is released.
    const native_raster::GiveBackWhatALabelTook give_back;
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    auto from_store = stored_job(services, stored);
    if (!from_store) return std::unexpected(from_store.error());
    auto request = *from_store ? common::Result<DeliveryRequest>(std::move(**from_store))
                               : drawn_again(services, stored);
    if (!request) return std::unexpected(request.error());
    auto key = common::new_uuid_v4();
    if (!key) return std::unexpected(key.error());
    // A repeat names the pack, box or pallet whose label it is, so the queue and the station's
    // list of owed labels know that label went out again.
    const std::string first_key = request->config.job_idempotency_key.value_or("");
    request->config.job_idempotency_key =
        repeat_key_prefix(first_key, stored.kind == "pack" ? stored.pack_id : std::nullopt) + *key;
    auto receipt =
        printer::submit_print_job(*services.station->printers(), services.station->events(),
                                  request->config, std::move(request->action));
    if (!receipt && !printer::delivery_uncertain(receipt)) return std::unexpected(receipt.error());
    return repeat_outcome(std::move(receipt), stored.pack_id, stored.number, name);
}

}  // namespace

common::Result<NativePrintOutcome> reprint_last(const PrintServices& services,
                                                const RepeatAnswers& answers) {
    auto stored = services.print->last_print();
    if (!stored) return common::fail(kNoStoredLabel);
    // Claimed before anything else: a second tap learns at once that its copy is on its way
    // (or has just gone), whatever holds the printer meanwhile, and sends nothing.
    auto claim = services.print->repeats->claim(label_key(*stored));
    if (!claim)
        return NativePrintOutcome{.packId = stored->pack_id,
                                  .kind = "repeat",
                                  .number = stored->number,
                                  .repeated = name_of(*stored, {}),
                                  .alreadySent = true};
    auto fate = kept_label_fate(services, *stored);
    if (!fate) {
        claim->nothing_sent();
        return std::unexpected(fate.error());
    }
    const StoredLabelName name = name_of(*stored, *fate);
    if (auto question = repeat_question(*fate, *stored, answers)) {
        claim->nothing_sent();
        return NativePrintOutcome{.packId = stored->pack_id,
                                  .kind = "repeat",
                                  .number = stored->number,
                                  .repeated = name,
                                  .question = question};
    }
    auto outcome = send_repeat(services, *stored, name);
    if (!outcome) claim->nothing_sent();
    return outcome;
}

}  // namespace native_print
