#include "native/native_print/pack/printer_now.h"

#include "core/operational/pack_label_jobs.h"
#include "core/printer/durable_recovery.h"
#include "native/native_print/pack/drawn_for.h"
#include "native/native_print/pack/pallet_sheet.h"
#include "native/native_print/pack/redraw.h"
#include "native/native_print/printer_role.h"
#include "native/native_print/render.h"

namespace native_print {
namespace {

constexpr LabelRole kPackRole{"packPrinter", "упаковки"};
constexpr LabelRole kBoxRole{"boxPrinter", "короба"};
constexpr LabelRole kPalletRole{"palletPrinter", "паллеты"};

// The language a printer set so is sent: an "image" printer gets the drawn label as ZPL, except
// through a system driver, which takes the bitmap.
std::string_view language_sent(const printer::PrinterDeviceConfig& config) {
    if (config.protocol == "image" && config.connection != "windows_driver") return "zpl";
    return config.protocol;
}

// Whether the printer `now` takes the bytes stored for `then` as they are: the same language,
// and the same way in (a label language goes raw over any connection; anything else is raw or
// a driver's bitmap by its connection).
bool takes_stored_bytes(const printer::PrinterDeviceConfig& then,
                        const printer::PrinterDeviceConfig& now) {
    if (language_sent(then) != language_sent(now)) return false;
    return label_language(language_sent(now)) || then.connection == now.connection;
}

// The label drawn again from what the run holds of it, for the printer `now`.
common::Result<printer::durable::Retarget> drawn_for(const PrintServices& services,
                                                     const StoredPrint& source,
                                                     const json::Json& now,
                                                     const std::optional<std::string>& key) {
    auto rendered = render_label(*services.print, *services.station->generator(), now,
                                 source.document, source.data);
    if (!rendered) {
        if (!source.template_id) return std::unexpected(rendered.error());
        const json::Json product =
            source.product_name ? json::Json{{"name", *source.product_name}} : json::Json();
        return std::unexpected(label_render_error(*source.template_id, product, rendered.error()));
    }
    auto request = build_delivery_request(*rendered, key);
    if (!request) return std::unexpected(request.error());
    return printer::durable::Retarget{std::move(request->config), std::move(request->action)};
}

// Where a stored job goes and what it then carries: `to` none when it stays as it is;
// `drawn_for` the printer configuration the bytes it goes with were drawn for, when known.
struct LabelAtPrinterNow {
    std::optional<printer::durable::Retarget> to;
    std::optional<json::Json> drawn_for;
    std::optional<std::int64_t> template_id;
};

common::Result<LabelAtPrinterNow> label_at_printer_now(const PrintServices& services,
                                                       const printer::durable::DurableJob& job,
                                                       const StoredPrint* source) {
    const auto& key = job.config.job_idempotency_key;
    const auto role = key ? label_role(*key) : std::nullopt;
    if (!role) return LabelAtPrinterNow{};
    auto now = printer_config_now(services, *role);
    if (!now) return std::unexpected(now.error());
    // Drawn for another setting of the printer (its resolution, its language): drawn again
    // from what the run holds of it.
    if (source && !source->document.is_null() && source->printer_config != *now) {
        auto drawn = drawn_for(services, *source, *now, key);
        if (!drawn) return std::unexpected(drawn.error());
        return LabelAtPrinterNow{std::move(*drawn), *now, source->template_id};
    }
    auto parsed = printer::parse_device_config(*now);
    if (!parsed) return std::unexpected(parsed.error());
    parsed->job_idempotency_key = key;
    auto kept = kept_drawing(*services.station->database(), *key, job.action);
    if (!kept) return std::unexpected(kept.error());
    const auto template_id = *kept ? (*kept)->template_id : std::nullopt;
    const bool known = *kept && (*kept)->drawn_for;
    const auto as_stored = [&](std::optional<json::Json> drawn) -> LabelAtPrinterNow {
        LabelAtPrinterNow out{std::nullopt, std::move(drawn), template_id};
        if (!(*parsed == job.config)) out.to = printer::durable::Retarget{*parsed, job.action};
        return out;
    };
    const auto from_record = [&]() -> common::Result<LabelAtPrinterNow> {
        auto redrawn = redraw_from_record(services, *key, *now, template_id);
        if (!redrawn) return std::unexpected(redrawn.error());
        return LabelAtPrinterNow{
            printer::durable::Retarget{std::move(redrawn->config), std::move(redrawn->action)},
            *now, template_id};
    };
    if (known) {
        if (drawing_suits(*(*kept)->drawn_for, drawing_of(*now))) return as_stored(*now);
        // Drawn for another setting of the printer: drawn again from its item's record.
        return from_record();
    }
    // What the bytes were drawn for is not known (a label of an earlier version, a pallet
    // sheet): they go as they are wherever their language and way suit the printer now, and are
    // drawn again from the item's record where they do not.
    if (*parsed == job.config) return LabelAtPrinterNow{};
    if (takes_stored_bytes(job.config, *parsed)) return as_stored(std::nullopt);
    return from_record();
}

}  // namespace

std::optional<LabelRole> label_role(std::string_view key) {
    if (key.starts_with(operational::kNativePackLabelKey)) return kPackRole;
    if (key.starts_with("native-box:")) return kBoxRole;
    if (key.starts_with("native-pallet:")) return kPalletRole;
    if (!key.starts_with(operational::kNativePackRepeatKey)) return std::nullopt;
    const auto rest = key.substr(operational::kNativePackRepeatKey.size());
    if (rest.starts_with("box:")) return kBoxRole;
    if (rest.starts_with("pallet:")) return kPalletRole;
    if (operational::pack_of_label_key(key)) return kPackRole;
    return std::nullopt;
}

common::Result<json::Json> printer_config_now(const PrintServices& services,
                                              const LabelRole& role) {
    if (role.role == kPalletRole.role) return sheet_printer(services);
    auto config = role_printer_config(*services.station->persisted(), role.role,
                                      &services.print->printer_override_logged);
    if (!config) return std::unexpected(config.error());
    if (auto s = check_role_printer(*config, role.word); !s) return std::unexpected(s.error());
    return config;
}

common::Result<std::optional<printer::durable::Retarget>> printer_now(
    const PrintServices& services, const printer::durable::DurableJob& job,
    const StoredPrint* source) {
    auto at = label_at_printer_now(services, job, source);
    if (!at) return std::unexpected(at.error());
    return std::move(at->to);
}

printer::PrintOutcome retry_at_printer_now(const PrintServices& services, std::string_view job_id,
                                           const StoredPrint* source) {
    auto& printers = *services.station->printers();
    auto job = printer::durable::load_job(printers.store(), job_id);
    if (!job) return std::unexpected(job.error());
    auto at = label_at_printer_now(services, *job, source);
    if (!at) return std::unexpected(at.error());
    // What the bytes it goes with were drawn for is kept before they go anywhere: a stop in
    // between leaves the job drawn for nothing known, never for what it is not.
    if (at->to && at->drawn_for && job->config.job_idempotency_key)
        if (auto kept =
                keep_drawing(*services.station->database(), *job->config.job_idempotency_key,
                             at->to->action, *at->drawn_for, at->template_id);
            !kept)
            return std::unexpected(kept.error());
    return printer::retry_and_dispatch(printers, services.station->events(), job_id,
                                       at->to ? &*at->to : nullptr);
}

}  // namespace native_print
