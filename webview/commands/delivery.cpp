// Print delivery from the page: finished print data to the printers through the durable queue,
// labels generated and sent in one call, and the operator's work on the durable queue.

#include "core/common/uuid.h"
#include "core/generator/generator.h"
#include "core/operational/due_labels.h"
#include "core/operational/pack_label_jobs.h"
#include "core/operational/payload_reader.h"
#include "core/operational/shared_database.h"
#include "core/operational/unlabelled_packs.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/state.h"
#include "core/printer/durable/job_state.h"
#include "core/printer/durable/list.h"
#include "core/printer/durable/store.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/events.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/print_action.h"
#include "core/printer/payloads.h"
#include "core/printer/repeat_window.h"
#include "core/printer/submission.h"
#include "core/printer/transport_state.h"
#include "webview/commands/commands.h"
#include "webview/commands/generation.h"
#include "webview/commands/printer_replies.h"
#include "webview/commands/table.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace commands {

namespace {

using operational::PayloadReader;
using printer::PrinterTransportState;

// A config member held as a raw JSON value: only its presence is read here.
common::Result<json::Json> required_value(const PayloadReader& in, std::string_view name) {
    const json::Json* v = in.member(name);
    if (v == nullptr) return common::fail("missing field `" + std::string(name) + "`");
    return *v;
}

common::Result<std::uint32_t> required_u32(const PayloadReader& in, std::string_view name) {
    const json::Json* v = in.member(name);
    if (v == nullptr) return common::fail("missing field `" + std::string(name) + "`");
    if (!v->is_number_integer()) {
        return common::fail(type_mismatch(*v, "u32") + " for field `" + std::string(name) + "`");
    }
    const bool negative = !v->is_number_unsigned() && v->get<std::int64_t>() < 0;
    if (negative || v->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return common::fail("invalid value: integer `" + v->dump() + "`, expected u32 for field `" +
                            std::string(name) + "`");
    }
    return static_cast<std::uint32_t>(v->get<std::uint64_t>());
}

struct RawPrintPayload {
    json::Json config;
    std::string data_base64;
};

common::Result<RawPrintPayload> read_raw_payload(const json::Json& value) {
    static constexpr std::array<std::string_view, 2> kFields{"config", "dataBase64"};
    PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto config = required_value(in, "config");
    if (!config) return std::unexpected(config.error());
    auto data = in.required_string("dataBase64");
    if (!data) return std::unexpected(data.error());
    return RawPrintPayload{std::move(*config), std::move(*data)};
}

struct DriverBitmapPayload {
    json::Json config;
    std::uint32_t width_dots = 0, height_dots = 0;
    std::string data_base64;
};

common::Result<DriverBitmapPayload> read_bitmap_payload(const json::Json& value) {
    static constexpr std::array<std::string_view, 4> kFields{"config", "widthDots", "heightDots",
                                                             "dataBase64"};
    PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto config = required_value(in, "config");
    if (!config) return std::unexpected(config.error());
    auto width = required_u32(in, "widthDots");
    if (!width) return std::unexpected(width.error());
    auto height = required_u32(in, "heightDots");
    if (!height) return std::unexpected(height.error());
    auto data = in.required_string("dataBase64");
    if (!data) return std::unexpected(data.error());
    return DriverBitmapPayload{std::move(*config), *width, *height, std::move(*data)};
}

common::Result<printer::DriverPageRequest> read_page_payload(const json::Json& value) {
    static constexpr std::array<std::string_view, 9> kFields{
        "config",       "widthDots", "heightDots", "dataBase64",  "pageWidthMm",
        "pageHeightMm", "marginsMm", "fitMode",    "documentName"};
    PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    printer::DriverPageRequest request;
    auto config = required_value(in, "config");
    if (!config) return std::unexpected(config.error());
    request.config = std::move(*config);
    auto width = required_u32(in, "widthDots");
    if (!width) return std::unexpected(width.error());
    auto height = required_u32(in, "heightDots");
    if (!height) return std::unexpected(height.error());
    request.width_dots = *width;
    request.height_dots = *height;
    auto data = in.required_string("dataBase64");
    if (!data) return std::unexpected(data.error());
    request.data_base64 = std::move(*data);
    auto page_width = in.required_f64("pageWidthMm");
    if (!page_width) return std::unexpected(page_width.error());
    auto page_height = in.required_f64("pageHeightMm");
    if (!page_height) return std::unexpected(page_height.error());
    request.page_width_mm = *page_width;
    request.page_height_mm = *page_height;
    if (const json::Json* margins = in.member("marginsMm")) {
        auto read = printer::margins_from_json(*margins);
        if (!read) return std::unexpected(read.error());
        request.margins_mm = *read;
    }
    auto fit = in.string_or_absent("fitMode");
    if (!fit) return std::unexpected(fit.error());
    if (*fit) request.fit_mode = **fit;
    auto name = in.string_or_absent("documentName");
    if (!name) return std::unexpected(name.error());
    if (*name) request.document_name = **name;
    return request;
}

common::Result<std::string> read_job_id(const json::Json& value) {
    static constexpr std::array<std::string_view, 1> kFields{"jobId"};
    PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    return in.required_string("jobId");
}

struct DurableJobsQuery {
    std::optional<std::string> state;
    std::optional<std::uint64_t> limit;
};

common::Result<DurableJobsQuery> read_jobs_query(const json::Json& value) {
    static constexpr std::array<std::string_view, 2> kFields{"state", "limit"};
    PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    DurableJobsQuery query;
    auto state = in.nullable_string("state");
    if (!state) return std::unexpected(state.error());
    query.state = std::move(*state);
    if (const json::Json* limit = in.member("limit"); limit && !limit->is_null()) {
        if (!limit->is_number_unsigned() &&
            !(limit->is_number_integer() && limit->get<std::int64_t>() >= 0)) {
            const bool negative = limit->is_number_integer();
            return common::fail(negative ? "invalid value: integer `" + limit->dump() +
                                               "`, expected u64 for field `limit`"
                                         : type_mismatch(*limit, "u64") + " for field `limit`");
        }
        query.limit = limit->get<std::uint64_t>();
    }
    return query;
}

// A delivery without a receipt tells the page, as fields of the answer, when the label may
// have reached the printer (without it the label certainly was not sent) and why a printer
// that has it does not print it now.
std::unexpected<shell::CommandError> delivery_refusal(const printer::PrintOutcome& outcome) {
    shell::CommandError error(outcome.error().text, outcome.error().uncertain);
    error.held = std::string(printer::hold_name(printer::held_at_printer(outcome)));
    return std::unexpected(std::move(error));
}

// A label the generator would not make (a template it cannot draw, a barcode value its
// symbology does not take) went nowhere: the same label meets the same refusal on any printer.
// Only a label the plan had sent to a bitmap road is not its fault.
std::unexpected<shell::CommandError> generation_refusal(common::Error cause) {
    const bool fallback = cause.has_prefix(generator::kBitmapFallbackPrefix);
    shell::CommandError error(std::move(cause));
    error.label_refused = !fallback;
    return std::unexpected(std::move(error));
}

// One label per pack: a job whose pack has since got its label from a later job is not sent
// again. A queue that cannot be read leaves the decision to the print road.
common::Status not_labelled_later(Call& call, const std::string& job_id) {
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return common::ok();
    auto later = operational::later_pack_label(**db, job_id);
    if (!later) return std::unexpected(later.error());
    if (!*later) return common::ok();
    return common::fail("the pack of job " + job_id + " already has its label from the later job " +
                        **later + "; this job is not sent again");
}

// The page sends a pack or box label that was refused (not one byte of it left the station) once
// more under its key: that is the refused job sent again, not a duplicate to be turned away. None
// when the key has no refused job; the print road then answers as it always does.
std::optional<printer::PrintOutcome> resend_refused(Call& call, PrinterTransportState& printers,
                                                    const json::Json& config) {
    auto parsed = printer::parse_device_config(config);
    if (!parsed || !parsed->job_idempotency_key ||
        !(operational::pack_of_label_key(*parsed->job_idempotency_key) ||
          operational::box_of_label_key(*parsed->job_idempotency_key)))
        return std::nullopt;
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return std::nullopt;
    auto job = operational::failed_label_job(**db, printer::physical_key(*parsed),
                                             *parsed->job_idempotency_key);
    if (!job || !*job) return std::nullopt;
    // Bytes drawn for another language than the printer speaks now are no label there: the page
    // drew it anew, which goes as a job of its own under the same key.
    auto stored = printer::durable::load_job(printers.store(), **job);
    if (!stored || stored->config.protocol != parsed->protocol) return std::nullopt;
    if (auto free = not_labelled_later(call, **job); !free)
        return printer::PrintOutcome(std::unexpected(free.error()));
    return printer::retry_and_dispatch(printers, station_sink(call.app()), **job);
}

// A pack's label from the web road is not queued when the native station, printing into the
// same data folder, already holds a label job for that pack: the pack has its label. Nothing
// is sent, so the refusal is a plain one (not printed). A configuration that cannot be read is
// left to the print road, which refuses it with its own text.
common::Status native_label_guard(Call& call, const json::Json& config) {
    auto parsed = printer::parse_device_config(config);
    if (!parsed || !parsed->job_idempotency_key ||
        !operational::pack_of_label_key(*parsed->job_idempotency_key))
        return common::ok();
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    return operational::check_no_native_label_job(**db, *parsed->job_idempotency_key);
}

shell::CommandResult receipt_reply(const printer::PrintOutcome& outcome) {
    if (!outcome) return delivery_refusal(outcome);
    return outcome->to_json();
}

// The raster fallbacks count as the generator's fallback prints once a printer took them.
shell::CommandResult count_fallback(Call& call, const printer::PrintOutcome& outcome) {
    if (outcome) {
        if (auto generator_state = call.app().state<generator::GeneratorState>()) {
            generator_state->add_fallback_print(outcome->bytes);
        }
    }
    return receipt_reply(outcome);
}

Body send_raw(bool fallback) {
    return [fallback](Call& call) -> shell::CommandResult {
        auto printers = call.state<PrinterTransportState>("printer");
        if (!printers) return std::unexpected(printers.error());
        auto payload = call.record<RawPrintPayload>("RawPrintPayload", read_raw_payload);
        if (!payload) return std::unexpected(payload.error());
        if (auto free = native_label_guard(call, payload->config); !free)
            return std::unexpected(free.error());
        if (auto again = resend_refused(call, **printers, payload->config))
            return fallback ? count_fallback(call, *again) : receipt_reply(*again);
        auto outcome = printer::submit_raw_base64(**printers, station_sink(call.app()),
                                                  payload->config, payload->data_base64);
        return fallback ? count_fallback(call, outcome) : receipt_reply(outcome);
    };
}

shell::CommandResult send_driver_bitmap(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto payload = call.record<DriverBitmapPayload>("DriverBitmapPayload", read_bitmap_payload);
    if (!payload) return std::unexpected(payload.error());
    if (auto free = native_label_guard(call, payload->config); !free)
        return std::unexpected(free.error());
    if (auto again = resend_refused(call, **printers, payload->config))
        return count_fallback(call, *again);
    return count_fallback(
        call, printer::submit_driver_bitmap(**printers, station_sink(call.app()), payload->config,
                                            payload->width_dots, payload->height_dots,
                                            payload->data_base64));
}

shell::CommandResult send_driver_page(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto payload = call.record<printer::DriverPageRequest>("DriverPagePayload", read_page_payload);
    if (!payload) return std::unexpected(payload.error());
    if (auto free = native_label_guard(call, payload->config); !free)
        return std::unexpected(free.error());
    if (auto again = resend_refused(call, **printers, payload->config))
        return count_fallback(call, *again);
    return count_fallback(
        call, printer::submit_driver_page(**printers, station_sink(call.app()), *payload));
}

shell::CommandResult retry_durable(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto job_id = call.record<std::string>("DurableJobPayload", read_job_id);
    if (!job_id) return std::unexpected(job_id.error());
    if (auto free = not_labelled_later(call, *job_id); !free) return std::unexpected(free.error());
    return receipt_reply(
        printer::retry_and_dispatch(**printers, station_sink(call.app()), *job_id));
}

struct CancelPayload {
    std::string job_id;
    bool decline_label = false;
};

common::Result<CancelPayload> read_cancel_payload(const json::Json& value) {
    static constexpr std::array<std::string_view, 2> kFields{"jobId", "declineLabel"};
    PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto job_id = in.required_string("jobId");
    if (!job_id) return std::unexpected(job_id.error());
    CancelPayload payload{std::move(*job_id)};
    if (const json::Json* decline = in.member("declineLabel"); decline && !decline->is_null()) {
        if (!decline->is_boolean())
            return common::fail(type_mismatch(*decline, "a boolean") + " for field `declineLabel`");
        payload.decline_label = decline->get<bool>();
    }
    return payload;
}

// The operator declined the label of the job `job_id` in words (the queue asked whether its
// item stays without a label): its owed label is settled before the job is cancelled, so no
// moment leaves the label owed behind a cancelled job. Answers whether an owed label was of it.
common::Result<bool> decline_label_of_job(Call& call, PrinterTransportState& printers,
                                          const std::string& job_id) {
    auto job = printer::durable::load_job(printers.store(), job_id);
    if (!job) return std::unexpected(job.error());
    const auto& key = job->config.job_idempotency_key;
    if (!key || !operational::names_item_label(*key)) return false;
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    if (auto declined = operational::decline_label(**db, *key); !declined)
        return std::unexpected(declined.error());
    return true;
}

// {"jobId", "declineLabel"?}: a job off the station's queue. Cancelling a job alone never settles
// the label it carries: an item's owed label is settled only with "declineLabel": true, which
// the page sends once the operator answered that the item stays without a label.
Reply cancel_durable(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto payload = call.record<CancelPayload>("DurableJobPayload", read_cancel_payload);
    if (!payload) return std::unexpected(payload.error());
    bool declined = false;
    if (payload->decline_label) {
        auto done = decline_label_of_job(call, **printers, payload->job_id);
        if (!done) return std::unexpected(done.error());
        declined = *done;
    }
    auto job = printer::durable::cancel_job((*printers)->store(), payload->job_id);
    if (declined) call.app().emit("unlabelled-packs-changed", nullptr);
    if (!job) return std::unexpected(job.error());
    printer::emit_durable_job_update(*station_sink(call.app()), job->job_id,
                                     printer::durable::JobState::Cancelled, job->last_error);
    return durable_job_json(*job);
}

// The packs whose labels are among `jobs`, so the queue names a pack label by its pack. A pack
// that cannot be read leaves its job without them rather than failing the list.
std::map<std::int64_t, operational::PackLabelFacts> label_packs(
    Call& call, const std::vector<printer::durable::DurableJobRecord>& jobs) {
    std::vector<std::int64_t> ids;
    for (const auto& job : jobs) {
        if (!job.idempotency_key) continue;
        if (auto pack = operational::pack_of_label_key(*job.idempotency_key)) ids.push_back(*pack);
    }
    if (ids.empty()) return {};
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return {};
    auto facts = operational::pack_label_facts(**db, ids);
    return facts ? std::move(*facts) : std::map<std::int64_t, operational::PackLabelFacts>{};
}

Reply durable_jobs(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto query = call.optional_record<DurableJobsQuery>(read_jobs_query);
    if (!query) return std::unexpected(query.error());
    const DurableJobsQuery q = query->value_or(DurableJobsQuery{});
    std::optional<std::string_view> state;
    if (q.state) state = *q.state;
    auto jobs = printer::durable::list_jobs((*printers)->store(), state, q.limit);
    if (!jobs) return std::unexpected(jobs.error());
    auto packs = label_packs(call, *jobs);
    auto db = call.state<operational::SharedDatabase>("operational");
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& job : *jobs) {
        json::OrderedJson row = durable_job_json(job);
        const auto pack = job.idempotency_key ? operational::pack_of_label_key(*job.idempotency_key)
                                              : std::nullopt;
        if (const auto found = pack ? packs.find(*pack) : packs.end(); found != packs.end()) {
            row["pack"] = {{"number", found->second.number},
                           {"productName", found->second.product_name},
                           {"netWeightKg", found->second.net_weight_kg}};
        }
        // A pack label that did not print while a later one of its pack did is done by that
        // one; a pack that cannot be read leaves the job as it stands.
        if (pack && db && job.state != "accepted") {
            if (auto later = operational::later_pack_label(**db, job.job_id); later && *later)
                row["labelledBy"] = **later;
        }
        // An item's own label the station still owes: the queue asks before its cancel leaves
        // the item without a label. One the ledger cannot be read for is asked about too.
        if (job.idempotency_key && operational::names_item_label(*job.idempotency_key) && db &&
            !row.contains("labelledBy") &&
            (job.state == "queued" || job.state == "failed" || job.state == "uncertain")) {
            auto due = operational::due_label(**db, *job.idempotency_key);
            if (!due || (*due && !(*due)->settled)) row["owedLabel"] = true;
        }
        list.push_back(std::move(row));
    }
    return list;
}

Reply durable_summary(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto summary = printer::durable::summarize((*printers)->store());
    if (!summary) return std::unexpected(summary.error());
    return summary->to_json();
}

// How the ledger knows the pack's label, beside its own job: printed by a later label of the pack
// (a Повтор, a retry, a print from the owed list, on any printer), declined by the operator, or
// neither. A pack the ledger holds no row for (recorded before it) is printed once a later label
// of it was accepted.
enum class LedgerWord { none, printed_later, declined };

common::Result<LedgerWord> ledger_word(const operational::SharedDatabase& db,
                                       const operational::NewestPackLabel& label) {
    if (label.state == "accepted") return LedgerWord::none;
    auto due = operational::due_label(db, operational::pack_label_key(label.pack_id));
    if (!due) return std::unexpected(due.error());
    if (*due) {
        const auto& settled = (*due)->settled;
        if (settled == "printed") return LedgerWord::printed_later;
        if (settled == "declined") return LedgerWord::declined;
        return LedgerWord::none;
    }
    auto later = operational::later_pack_label(db, label.job_id);
    if (!later) return std::unexpected(later.error());
    return *later ? LedgerWord::printed_later : LedgerWord::none;
}

// The pack label the station made last, whichever front end made it on this data folder: the
// page names it and repeats it after a reload too. Null when there is none to repeat. Its fate
// is the ledger's: a label its own job failed to print but a later label of the pack printed is
// printed ("printedLater": a further Повтор is a second copy, and asks), never told unprinted
// again; one the operator declined is told unprinted no more ("declined").
Reply last_pack_label(Call& call) {
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto label = operational::newest_pack_label(**db);
    if (!label) return std::unexpected(label.error());
    if (!*label) return json::OrderedJson();
    auto word = ledger_word(**db, **label);
    if (!word) return std::unexpected(word.error());
    json::OrderedJson reply;
    reply["jobId"] = (*label)->job_id;
    reply["packId"] = (*label)->pack_id;
    reply["packNumber"] = (*label)->number;
    reply["createdAtMs"] = (*label)->created_at_ms;
    if (*word == LedgerWord::printed_later) {
        reply["uncertain"] = false;
        reply["printedLater"] = true;
        return reply;
    }
    const bool uncertain = printer::durable::may_be_on_paper((*label)->state);
    const auto held =
        uncertain ? printer::durable::hold_in_stored_error((*label)->last_error.value_or(""))
                  : printer::PrinterHold::none;
    reply["uncertain"] = uncertain;
    if (held != printer::PrinterHold::none) reply["held"] = std::string(printer::hold_name(held));
    if (*word == LedgerWord::declined) {
        reply["declined"] = true;
        return reply;
    }
    // Not one byte of it left the station: every page names it as not printed.
    if ((*label)->state == "failed") {
        reply["failed"] = true;
        reply["error"] = (*label)->last_error.value_or("");
    }
    return reply;
}

// The printer of `role` ("packPrinter", "boxPrinter") as the settings name it now; none when
// none is set, it is switched off or the settings cannot be read (the road then answers as it
// always did).
std::optional<printer::PrinterDeviceConfig> printer_now(Call& call, const char* role) {
    auto settings = call.state<persisted::PersistedState>("state");
    if (!settings) return std::nullopt;
    const json::Json all = persisted::load_printer_config(**settings);
    if (!all.is_object() || !all.contains(role)) return std::nullopt;
    auto now = printer::parse_device_config(all[role]);
    // A role whose printer is switched off (a fresh station's included) names none.
    if (!now || !now->active) return std::nullopt;
    return std::move(*now);
}

// Повтор of a stored pack or box label: the bytes of its job sent once more, at the printer of
// its role as the settings name it now (the one it went to when none is set), under a repeat key
// of its own ("record-repeat:<pack>:<n>", "record-box-repeat:<box>:<n>"), so it is one more
// label, never taken for a duplicate, and still names its item. Only an item's own label job is
// repeated this way; its caller has sent a label whose bytes that printer does not speak to be
// drawn anew.
printer::PrintOutcome repeat_job(Call& call, PrinterTransportState& printers,
                                 const std::string& job_id) {
    auto job = printer::durable::load_job(printers.store(), job_id);
    if (!job) return std::unexpected(job.error());
    const auto& key = job->config.job_idempotency_key;
    const auto pack = key ? operational::pack_of_label_key(*key) : std::nullopt;
    const auto box = key && key->starts_with(operational::kWebBoxLabelKey)
                         ? operational::box_of_label_key(*key)
                         : std::nullopt;
    if (!box && (!pack || !(key->starts_with(operational::kWebPackLabelKey) ||
                            key->starts_with(operational::kNativePackLabelKey))))
        return std::unexpected(
            common::fail("job " + job_id + " is no pack label; it is not repeated").error());
    auto nonce = common::new_uuid_v4();
    if (!nonce) return std::unexpected(nonce.error());
    if (auto now = printer_now(call, box ? "boxPrinter" : "packPrinter")) job->config = *now;
    job->config.job_idempotency_key =
        box ? std::string(operational::kWebBoxRepeatKey) + std::to_string(*box) + ":" + *nonce
            : std::string(operational::kWebPackRepeatKey) + std::to_string(*pack) + ":" + *nonce;
    return printer::submit_print_job(printers, station_sink(call.app()), job->config,
                                     std::move(job->action));
}

// Whether stored bytes drawn for `stored` are no label at the printer of its role now, `now`:
// that printer speaks another language. A copy and a label that never left the station both go
// to the role's printer now, whichever printer the bytes first went to.
bool drawn_for_another_language(const printer::PrinterDeviceConfig& stored,
                                const std::optional<printer::PrinterDeviceConfig>& now) {
    return now && now->protocol != stored.protocol;
}

// What Повтор does with a pack's or a box's stored label job at its role's printer as the settings
// name it now.
enum class StoredFit {
    as_stored,  // repeated (or sent again) with its bytes
    redraw,     // its bytes suit no printer it may go to now: the page draws it anew
};

struct StoredLabel {
    StoredFit fit = StoredFit::as_stored;
    bool failed = false;  // not one byte of it left the station
    std::optional<printer::PrinterDeviceConfig> now;
    std::optional<printer::durable::DurableJob> job;
};

// The stored job of a label and how it fits the printer of `role` now. A job whose printer data
// the print store no longer keeps (an old printed label) is redrawn too.
common::Result<StoredLabel> stored_label(Call& call, PrinterTransportState& printers,
                                         const std::string& job_id, const char* role) {
    StoredLabel out;
    auto state = printer::durable::job_state(printers.store(), job_id);
    if (!state) return std::unexpected(state.error());
    out.failed = *state == printer::durable::JobState::Failed;
    out.now = printer_now(call, role);
    auto job = printer::durable::load_job(printers.store(), job_id);
    if (!job) {
        if (!printer::durable::printer_data_dropped(job.error()))
            return std::unexpected(job.error());
        out.fit = StoredFit::redraw;
        return out;
    }
    if (drawn_for_another_language(job->config, out.now)) out.fit = StoredFit::redraw;
    out.job = std::move(*job);
    return out;
}

// A pack's own label that failed (not one byte left the station) was never printed: Повтор
// sends that very job again, under the pack's key, at the pack printer as the settings name it
// now; a printer set since the failure (another address or port) takes the stored bytes. None
// when the pack printer now is the one it failed at: the road then answers as it always did.
std::optional<printer::PrintOutcome> failed_label_at_printer_now(Call& call,
                                                                 PrinterTransportState& printers,
                                                                 StoredLabel& stored) {
    if (!stored.failed || !stored.now || !stored.job) return std::nullopt;
    auto& job = *stored.job;
    printer::PrinterDeviceConfig now = *stored.now;
    now.job_idempotency_key = job.config.job_idempotency_key;
    if (printer::physical_key(now) == printer::physical_key(job.config)) return std::nullopt;
    const printer::durable::Retarget to{std::move(now), std::move(job.action)};
    return printer::retry_and_dispatch(printers, station_sink(call.app()), job.job_id, &to);
}

// Повтор of a pack label whose stored bytes suit no printer it may go to now: answered
// {"repeated": false, "redraw": <the pack's row, as the owed list has it>, "copy": <whether a
// label of it was printed, so the drawing is a second copy under a repeat key of its own rather
// than the pack's own label under its key>}. A pack gone is answered as a page naming a label
// the station no longer names.
shell::CommandResult redraw_reply(Call& call, std::int64_t pack_id, bool copy) {
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto row = operational::pack_label_row(**db, pack_id);
    if (!row) return std::unexpected(row.error());
    if (!*row) return json::OrderedJson{{"repeated", false}, {"newest", nullptr}};
    return json::OrderedJson{
        {"repeated", false}, {"redraw", json::OrderedJson::parse((*row)->dump())}, {"copy", copy}};
}

// Whether the stored bytes of the item label job `job_id` suit no printer a copy of it may go to
// now: the print store keeps them no more, or the printer of its role speaks another language.
common::Result<bool> stored_bytes_unfit(Call& call, PrinterTransportState& printers,
                                        const std::string& job_id) {
    auto job = printer::durable::load_job(printers.store(), job_id);
    if (!job) {
        if (printer::durable::printer_data_dropped(job.error())) return true;
        return std::unexpected(job.error());
    }
    const auto& key = job->config.job_idempotency_key;
    const bool box = key && (key->starts_with(operational::kWebBoxLabelKey) ||
                             key->starts_with(operational::kWebBoxRepeatKey));
    return drawn_for_another_language(job->config,
                                      printer_now(call, box ? "boxPrinter" : "packPrinter"));
}

// {"jobId"}: a copy of a stored item label, its job's bytes once more (repeat_job), answered
// with the receipt. A job whose bytes suit no printer now is answered {"redraw": true} and
// nothing is sent: the page draws the copy anew from its item's record.
shell::CommandResult repeat_stored_label(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto job_id = call.record<std::string>("DurableJobPayload", read_job_id);
    if (!job_id) return std::unexpected(job_id.error());
    auto unfit = stored_bytes_unfit(call, **printers, *job_id);
    if (!unfit) return std::unexpected(unfit.error());
    if (*unfit) return json::OrderedJson{{"repeated", false}, {"redraw", true}};
    return receipt_reply(repeat_job(call, **printers, *job_id));
}

// A Повтор's job sent once more, answered {"repeated": true, ..receipt} or refused in words.
shell::CommandResult repeated_reply(Call& call, PrinterTransportState& printers,
                                    const std::string& job_id) {
    auto outcome = repeat_job(call, printers, job_id);
    if (!outcome) return delivery_refusal(outcome);
    json::OrderedJson reply = outcome->to_json();
    reply["repeated"] = true;
    return reply;
}

constexpr std::array<std::string_view, 1> kPackIdField{"packId"};
constexpr std::array<std::string_view, 1> kBoxIdField{"boxId"};

// {"<field>": <a positive integer>}, the one field of `Field`: the item a repeat names.
template <const std::array<std::string_view, 1>& Field>
common::Result<std::int64_t> read_item_id(const json::Json& value) {
    PayloadReader in(value, Field);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto id = in.required_i64(Field[0]);
    if (!id) return std::unexpected(id.error());
    if (*id < 1) return common::fail(std::string(Field[0]) + " must be a positive integer");
    return *id;
}

// Повтор from the page: {"packId": <the pack whose label the page names>}. The station repeats
// its own newest pack label, of a live pack, and only when it is that pack's: a page that names
// an older label (another page recorded since, or the pack was deleted) is answered
// {"repeated": false, "newest": {"packId", "packNumber"} | null} and prints nothing. A second
// tap while the repeat is on its way, or within a second of it, is answered {"repeated":
// false, "alreadySent": true}: one tap, one copy, whatever the page's speed. Else the job's
// bytes go once more as a repeat (repeat_stored_label), answered {"repeated": true, ..receipt}.
shell::CommandResult repeat_pack_label(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto window = call.state<printer::RepeatWindow>("label repeat window");
    if (!window) return std::unexpected(window.error());
    auto pack = call.record<std::int64_t>("RepeatPackLabelPayload", read_item_id<kPackIdField>);
    if (!pack) return std::unexpected(pack.error());
    // Claimed before the newest label is read: a second tap waits for nothing and learns at once
    // that its copy is on its way.
    auto claim = (*window)->claim("pack:" + std::to_string(*pack));
    if (!claim) return json::OrderedJson{{"repeated", false}, {"alreadySent", true}};
    auto label = operational::newest_pack_label(**db);
    if (!label) return std::unexpected(label.error());
    if (!*label || (*label)->pack_id != *pack) {
        json::OrderedJson newest = nullptr;
        if (*label) newest = {{"packId", (*label)->pack_id}, {"packNumber", (*label)->number}};
        return json::OrderedJson{{"repeated", false}, {"newest", std::move(newest)}};
    }
    auto stored = stored_label(call, **printers, (*label)->job_id, "packPrinter");
    if (!stored) return std::unexpected(stored.error());
    if (stored->fit == StoredFit::redraw) {
        // A label of which not one byte left the station is the pack's own label still; any
        // other was printed, or may have been, and its drawing is a copy.
        if (!stored->failed) return redraw_reply(call, *pack, true);
        auto printed_later = ledger_word(**db, **label);
        if (!printed_later) return std::unexpected(printed_later.error());
        return redraw_reply(call, *pack, *printed_later == LedgerWord::printed_later);
    }
    if (auto again = failed_label_at_printer_now(call, **printers, *stored)) {
        if (!*again) return delivery_refusal(*again);
        json::OrderedJson reply = (*again)->to_json();
        reply["repeated"] = true;
        return reply;
    }
    return repeated_reply(call, **printers, (*label)->job_id);
}

// Повтор of a box label from the page: {"boxId": <the box whose label the page names>}. The
// box's newest label job ("record-box:<box>") goes once more as a repeat, with its bytes and at
// the printer it went to: the box printer, never the pack printer. One that failed (not one
// byte sent) is answered as a box with no job: the page prints the box's own label. A second tap
// while the repeat is on its way, or within a second of it, is answered {"repeated": false,
// "alreadySent": true}: one tap, one copy, as for a pack. A box with no label job yet is
// answered {"repeated": false, "noJob": true} and nothing is printed: the page then sends the
// box's own label under its key. Else {"repeated": true, ..receipt}.
shell::CommandResult repeat_box_label(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto db = call.state<operational::SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto window = call.state<printer::RepeatWindow>("label repeat window");
    if (!window) return std::unexpected(window.error());
    auto box = call.record<std::int64_t>("RepeatBoxLabelPayload", read_item_id<kBoxIdField>);
    if (!box) return std::unexpected(box.error());
    auto claim = (*window)->claim("box:" + std::to_string(*box));
    if (!claim) return json::OrderedJson{{"repeated", false}, {"alreadySent", true}};
    auto job = operational::newest_label_job(**db, operational::box_label_key(*box));
    if (!job) return std::unexpected(job.error());
    if (!*job) return json::OrderedJson{{"repeated", false}, {"noJob", true}};
    // A label of which not one byte left the station was never printed: it is no repeat but the
    // box's own label, which the page draws for the box printer as its settings name it now (one
    // mended since the failure included), under the box's key, so it still prints once.
    auto stored = stored_label(call, **printers, **job, "boxPrinter");
    if (!stored) return std::unexpected(stored.error());
    if (stored->failed) return json::OrderedJson{{"repeated", false}, {"noJob", true}};
    // A printed box label whose bytes suit no printer now (its printer speaks another language,
    // or the print store keeps them no more) is drawn anew by the page, as a copy under a repeat
    // key of its own.
    if (stored->fit == StoredFit::redraw)
        return json::OrderedJson{{"repeated", false}, {"noJob", true}, {"copy", true}};
    return repeated_reply(call, **printers, **job);
}

shell::CommandResult generate_and_send(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    if (auto budget = check_label_budget(call); !budget) return std::unexpected(budget.error());
    auto payload =
        call.record<generator::GenerationPayloadView>("GenerationPayload", read_generation_payload);
    if (!payload) return std::unexpected(payload.error());
    const json::Json& config_value = *payload->config;
    if (auto free = native_label_guard(call, config_value); !free)
        return std::unexpected(free.error());
    if (auto again = resend_refused(call, **printers, config_value)) {
        if (!*again) return delivery_refusal(*again);
        json::OrderedJson reply;
        reply["transport"] = (*again)->to_json();
        return reply;
    }
    auto generator_state = call.state<generator::GeneratorState>("generator");
    if (!generator_state) return std::unexpected(generator_state.error());
    auto generated = generator::generate_native_stream(**generator_state, *payload);
    if (!generated) return generation_refusal(generated.error());
    auto config = printer::parse_device_config(config_value);
    if (!config) return std::unexpected(config.error());
    printer::Bytes stream(generated->stream.begin(), generated->stream.end());
    generated->stream.clear();
    auto receipt =
        printer::submit_raw(**printers, station_sink(call.app()), *config, std::move(stream));
    if (!receipt) return delivery_refusal(receipt);
    json::OrderedJson reply;
    reply["generation"] = generation_summary_json(*generated);
    reply["transport"] = receipt->to_json();
    return reply;
}

}  // namespace

void register_delivery(shell::App& app) {
    add_async(app, "desktop_printer_send_raw", "raw printer task failed: ", send_raw(false));
    add_async(app, "desktop_printer_send_fallback_raw",
              "bitmap fallback printer task failed: ", send_raw(true));
    add_async(app, "desktop_printer_send_driver_bitmap",
              "driver bitmap printer task failed: ", send_driver_bitmap);
    add_async(app, "desktop_printer_send_driver_page",
              "driver page printer task failed: ", send_driver_page);
    add_async(app, "desktop_printer_retry_durable",
              "durable printer retry task failed: ", retry_durable);
    add_sync(app, "desktop_printer_cancel_durable", cancel_durable);
    add_sync(app, "desktop_printer_durable_jobs", durable_jobs);
    add_sync(app, "desktop_printer_durable_summary", durable_summary);
    add_sync(app, "desktop_printer_last_pack_label", last_pack_label);
    add_async(app, "desktop_printer_repeat_stored_label",
              "stored label repeat task failed: ", repeat_stored_label);
    add_async(app, "desktop_printer_repeat_pack_label",
              "pack label repeat task failed: ", repeat_pack_label);
    add_async(app, "desktop_printer_repeat_box_label",
              "box label repeat task failed: ", repeat_box_label);
    add_async(app, "desktop_printer_generate_and_send",
              "native printer generate/send task failed: ", generate_and_send);
}

}  // namespace commands
