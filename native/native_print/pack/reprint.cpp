#include "native/native_print/pack/reprint.h"

#include "core/common/uuid.h"
#include "core/printer/durable/store.h"
#include "core/printer/submission.h"

namespace native_print {

common::Result<NativePrintOutcome> reprint_last(const PrintServices& services) {
    // Ends after every copy this road made of the label is released.
    const native_raster::GiveBackWhatALabelTook give_back;
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    auto stored = services.print->last_print();
    if (!stored) return common::fail("нет сохранённой этикетки для повтора");
    auto rendered = render_label(*services.print, *services.station->generator(),
                                 stored->printer_config, stored->document, stored->data);
    if (!rendered) {
        if (!stored->template_id) return std::unexpected(rendered.error());
        const json::Json product =
            stored->product_name ? json::Json{{"name", *stored->product_name}} : json::Json();
        return std::unexpected(label_render_error(*stored->template_id, product, rendered.error()));
    }
    auto key = common::new_uuid_v4();
    if (!key) return std::unexpected(key.error());
    auto request = build_delivery_request(*rendered, "native-repeat:" + *key);
    if (!request) return std::unexpected(request.error());
    auto receipt =
        printer::submit_print_job(*services.station->printers(), services.station->events(),
                                  request->config, std::move(request->action));
    if (!receipt && !printer::delivery_uncertain(receipt)) return std::unexpected(receipt.error());
    NativePrintOutcome outcome{
        .packId = stored->pack_id, .kind = "repeat", .number = stored->number};
    if (receipt) {
        outcome.receipt = std::move(*receipt);
    } else {
        outcome.uncertain = true;
        outcome.uncertainCause = receipt.error().text;
    }
    if (stored->uncertain)
        outcome.warnings.push_back("Первая печать " + stored->number +
                                   " не подтверждена принтером: возможен дубликат этикетки");
    return outcome;
}

}  // namespace native_print
