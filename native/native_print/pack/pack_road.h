#pragma once
// The pack print road: a weighed pack on the selected product becomes one row of table pack,
// one durable label job in printer_delivery_jobs and its label owed in the ledger (due_labels.h),
// committed in one transaction, and the job then goes to the pack printer. A crash before the
// commit leaves nothing; a crash after it leaves the pack with its queued job, which the durable
// recovery delivers at the next start. The same request is used for the print button and the
// automatic print.
//
// Runs on a runtime worker thread. The print operation flag is held from start to end, so
// every other native print or accounting operation is refused meanwhile; the wait for the
// printer happens after the commit, outside every database lock.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/counters.h"
#include "core/pan/record_on_pan.h"
#include "core/printer/model/receipt.h"
#include "core/session/session.h"
#include "core/station/station.h"
#include "native/native_print/label_data.h"
#include "native/native_print/print_state.h"
#include "native/native_print/render.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace native_print {

// What the print roads need of the station: its stores, printers and sink, the print state of
// this run, and the hold on the operator the station let this road through for.
struct PrintServices {
    std::shared_ptr<station::Station> station;
    std::shared_ptr<PrintState> print;
    // Without a hold the road takes the operator logged in when it reads the session.
    std::shared_ptr<session::OperatorHold> owner;
};

// The operator what the road records and prints belongs to.
std::optional<session::Session> road_operator(const PrintServices& services);

// Lets a logout that waits for this road go on: its pack is recorded.
void release_owner(const PrintServices& services);

struct PackPrintRequest {
    std::string batch;         // as typed; used trimmed
    std::string marking_date;  // "25.12.2026" or "2026-12-25"
    std::int64_t product_id = 0;
    double gross_weight = 0;  // kilograms
    // How the pack of the load on the pan was asked for; the pan decides in the recording's
    // transaction whether it may be recorded. None: no load's pack.
    std::optional<pan::Asked> pan;
};

// The box label of the product, prepared with the pack; an error surfaces only when the box
// closes.
struct BoxLabelSpec {
    json::Json document;
    json::Json printer_config;
    json::Json barcode_fields;
};
using BoxLabelPlan = std::variant<std::monostate, std::string, BoxLabelSpec>;

struct PreparedPackLabel {
    PackPrintRequest request;
    std::string station_number;
    json::Json barcode_fields;  // a field list or a template text; empty array: none
    std::optional<session::Session> op;
    BoxLabelPlan box_plan;
    json::Json product;
    json::Json document;
    json::Json printer_config;
    json::Json numbering;
    double box_tare = 0;  // kilograms
    std::uint64_t preparation_us = 0;
    double net_weight = 0;
    CalendarDate marking;
    CalendarDate expiry;
};

struct PackPrintJob {
    DeliveryRequest request;
    std::string pack_number;
    std::string box_number;
    std::chrono::steady_clock::time_point start;
    operational::Counters counters;
    TimingPhases timings;
    json::Json data;
    bool prepared_ahead = false;
    bool closes_box = false;
};

struct RecordedPack {
    std::int64_t pack_id = 0;
    std::string box_number;
    std::string job_id;       // the durable label job
    DeliveryRequest request;  // as registered, with its idempotency key
    json::Json data;          // the label data with the box's final number
    int retries = 0;          // recordings refused because the counters had moved
    // The pan refused the pack: nothing was recorded, and the rest is empty.
    std::optional<pan::Refusal> pan_refused;
};

// A kept label as the operator knows it, and what became of its first print.
struct StoredLabelName {
    std::string key;   // label_key of the kept label
    std::string kind;  // "pack", "box", "pallet"
    std::string number;
    std::string product_name;
    bool first_uncertain = false;
    printer::PrinterHold first_held = printer::PrinterHold::none;
};

// Why a repeat asked before it printed: its label may be on paper already, or waits in a
// stopped printer; a later print of its item put it on paper; or its own print did, and a
// press was refused just before (the operator may take the repeat for that press's label).
enum class RepeatQuestion { may_be_on_paper, held, printed_later, after_refusal };

struct NativePrintOutcome {
    std::optional<std::int64_t> packId;
    std::string kind;  // "pack", "box", "pallet", "repeat"
    std::string number;
    std::vector<std::string> warnings;
    std::optional<std::string> boxNumber;
    std::optional<printer::PrintReceipt> receipt;
    bool boxClosed = false;
    std::optional<std::string> boxCloseError;
    // The printer did not confirm the label (the transport said it may have reached the
    // printer, or the wait ran out): it may be on paper, so the job is neither failed nor
    // accepted, and `uncertainCause` says why.
    bool uncertain = false;
    std::string uncertainCause;
    // Of an uncertain label: the printer answered behind it that it is stopped (paused, out of
    // paper, open), so the label waits in it and prints when it is ready.
    printer::PrinterHold held = printer::PrinterHold::none;
    // Of a repeat: the label it sent again, so the screen names it by kind, number and product
    // in its own language and says whether the first print may be on paper too (or lies in a
    // stopped printer): then the repeat may be a second copy.
    std::optional<StoredLabelName> repeated;
    // The pan refused the pack (its load has a pack, was there before the start, came without
    // an empty pan): nothing was recorded or printed.
    std::optional<pan::Refusal> pan_refused;
    // Of a repeat: the same label was sent again a moment before (a double tap, a bouncing
    // finger), or is still on its way: no second copy was sent, and `repeated` names it.
    bool alreadySent = false;
    // Of a repeat: nothing was sent, as the repeat would be a second copy of `repeated`; the
    // operator is asked this first, and an answer "print another" sends it.
    std::optional<RepeatQuestion> question;
};

json::OrderedJson to_json(const NativePrintOutcome& outcome);

// What a second print of a stored label came to, as its outcome: `delivery`'s receipt, or, for
// a label the printer may have taken (the only failure the caller lets through), its cause and
// its hold. `label` names the label sent again.
NativePrintOutcome repeat_outcome(printer::PrintOutcome delivery, std::optional<std::int64_t> pack,
                                  std::string number, StoredLabelName label);

// The whole road. Errors: the operation flag's, the preparation's and recording's texts, and
// the transport's error after the pack was recorded (the pack stays; its job is in the queue).
common::Result<NativePrintOutcome> print_pack(const PrintServices& services,
                                              const PackPrintRequest& request);

// Product row with its container weights, or none. Error: "productId must be a positive
// integer", the database's.
common::Result<std::optional<json::Json>> find_product(const operational::SharedDatabase& db,
                                                       std::int64_t product_id);

// The template's text holds more elements than a label may hold: no road can print it, and read
// into values it would take hundreds of megabytes. A text that is no JSON is left for the reader,
// which names the fault.
bool over_element_limit(std::string_view text);

// The label template's document, drawn for `product` (null: none). Errors: "шаблон этикетки
// #<id> не найден", "... не содержит structure", "... повреждён: <cause>", and one with more
// elements than a label may hold, refused before it is read into values, in the words of
// label_render_error: "шаблон этикетки #<id>, товар «<name>»: label has more than 1024
// elements".
common::Result<json::Json> load_label_template(const operational::SharedDatabase& db,
                                               std::int64_t id,
                                               const json::Json& product = json::Json());

// A failure of the label built from the template the product names under `key`
// ("templates_pack_label", "templates_box_label"), with that template named so the operator
// knows which one to mend: "шаблон этикетки #<id>, товар «<name>»: <cause>".
common::Error label_template_error(const json::Json& product, std::string_view key,
                                   const common::Error& cause);

// `print` with the template the product names under `key` and the product's name, so that a
// reprint of it that cannot be drawn names them as label_template_error does.
StoredPrint drawn_from(StoredPrint print, const json::Json& product, std::string_view key);
// The same with the template's id given (a pallet sheet's template need not be the product's).
StoredPrint drawn_from(StoredPrint print, const json::Json& product, std::int64_t template_id);

// The box tare in kilograms: the product's box_weight, else its box container's weight.
common::Result<double> box_tare(const operational::SharedDatabase& db, const json::Json& product);

// The product's box label template, box printer and barcode fields; an error text when one
// of them is unusable, none without a box label template.
BoxLabelPlan prepare_box_label(const PrintServices& services, const json::Json& product);

common::Result<PreparedPackLabel> prepare_pack_label(const PrintServices& services,
                                                     const PackPrintRequest& request,
                                                     const json::Json& product);

common::Result<PackPrintJob> build_pack_job(const PrintServices& services,
                                            const PreparedPackLabel& prepared,
                                            const operational::Counters& counters);

// The roads' own refusals, which say what the operator does next; the station shows each in
// its window's language, so they are named here once.
inline constexpr const char* kChooseProductFirst = "выберите товар перед печатью";
inline constexpr const char* kNoGrossWeight = "вес брутто должен быть больше нуля";
inline constexpr const char* kNoPackTemplate = "для товара не назначен шаблон упаковки";
inline constexpr const char* kNoStoredLabel = "нет сохранённой этикетки для повтора";
inline constexpr const char* kNoOpenPallet = "нет открытой паллеты";
inline constexpr const char* kCloseBoxBeforeSheet =
    "перед печатью паллетного листа закройте текущий короб";
inline constexpr const char* kCloseBoxBeforePallet =
    "перед закрытием паллеты закройте текущий короб";
inline constexpr const char* kEmptyPallet = "в открытой паллете нет продукции";

inline constexpr int kRecordAttempts = 3;
inline constexpr const char* kCountersChanged =
    "счётчики изменились во время подготовки; печать не записана, повторите операцию";

// Records the pack and registers its label job in one transaction. The label carries numbers
// taken from the counters the job was built from; when another pack or box was recorded in
// between, the recording is refused inside the transaction, the job is built again from the
// current counters (into `job`) and recorded again, at most three attempts in all. With the
// request's `pan` set, the station's pan decides in the same transaction whether the load named
// by `load` may be recorded (pan::record_pack_on_pan) and keeps its pack.
common::Result<RecordedPack> record_pack_with_label(const PrintServices& services,
                                                    const PreparedPackLabel& prepared,
                                                    PackPrintJob& job, pan::LoadTicket load = {});

// After the pack was recorded: an accepted label is kept for ПОВТОР and the box closes when
// full; an unconfirmed one is kept too, marked uncertain, and the outcome says so; a failed one
// (nothing reached the printer) is kept as well, so that ПОВТОР prints this pack's label and not
// the one before it, and its error is returned.
common::Result<NativePrintOutcome> finish_pack_print(const PrintServices& services,
                                                     const PreparedPackLabel& prepared,
                                                     const PackPrintJob& job,
                                                     const RecordedPack& recorded,
                                                     printer::PrintOutcome delivery);

// Keeps the label the station last tried, for a repeat, whatever became of it; a failure to
// save it is a print warning in `warnings`, never a failed print.
void store_last_print(const PrintServices& services, StoredPrint print,
                      std::vector<std::string>& warnings);

// Microseconds since `since`, saturating.
std::uint64_t micros_since(std::chrono::steady_clock::time_point since);

}  // namespace native_print
