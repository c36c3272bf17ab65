#pragma once
// RuntimeMessage: one result of work done off the UI thread, or one forwarded back-end event.
// Workers never touch the window; they send exactly one message, and the tick applies it.

#include "native/native_print/pack/delete_last_pack.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_runtime/catalogue/catalogue_messages.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks_messages.h"
#include "native/native_runtime/queue/queue_load.h"
#include "native/native_ui/event_sink.h"
#include "native/native_ui/products.h"
#include "native/native_ui/station_state.h"
#include "native/native_ui/workstation.h"
#include "native/native_update/startup.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace native_runtime {

// An event or log record of the back end, forwarded by the services' event sink.
struct RuntimeEventMessage {
    native_ui::RuntimeEvent event;
};

// Progress of an update package download.
struct UpdateDownloadProgress {
    std::uint64_t received = 0;
    std::uint64_t expected = 0;
};

// An update action ended: its operation word ("check", "download", "offline", "install",
// "rollback") and the client's new snapshot or the error text.
struct UpdateFinished {
    std::string operation;
    common::Result<native_update::UpdaterSnapshot> result;
};

// A print operation ended: its outcome, the product's counters read after it, and the source
// word ("auto-pack", "pack", "repeat", "box", "pallet").
struct PrintFinished {
    common::Result<native_print::NativePrintOutcome> result;
    common::Result<native_ui::ProductCounters> counters;
    std::string source;
    // A pack refused because another product's box is open: that box.
    std::optional<native_ui::OpenBoxElsewhere> box_elsewhere = {};
};

// A print queue read ended: the summary and the newest jobs, or the first error.
struct QueueLoaded {
    common::Result<QueueLoad> queue;
};

// An operator's retry ("retry") or cancel ("cancel") of a durable job ended; the queue was
// read again after it, so one message refreshes the list.
struct QueueJobAction {
    std::string action;
    common::Status result;
    common::Result<QueueLoad> queue;
    // A retry whose delivery may have put the label on paper (the delivery's own flags), and
    // why the printer holds it when it said so.
    bool uncertain = false;
    printer::PrinterHold held = printer::PrinterHold::none;
    // A cancel of a job whose label may already be in its printer (or is, held there): the
    // queue lets go of it, but no TCP or serial printer gives a label back.
    bool left_at_printer = false;
    // A cancel of a job whose label is still owed: the ledger keeps it, the operator is told.
    bool still_owed = false;
};

class NativeRuntime;

// A worker's result as the change it makes on the UI thread: the tick runs `apply` there, so
// the worker never touches the window.
struct UiUpdate {
    std::function<void(NativeRuntime&)> apply;
};

// The last pack was taken back: the deleted pack's id, and the workstation read after it.
struct LastPackDeleted {
    common::Result<std::int64_t> result;
    common::Result<native_ui::WorkstationSnapshot> snapshot;
};

// The pack the delete question names, read before it is asked, for `product`.
struct LastPackFound {
    std::int64_t product = 0;
    common::Result<std::optional<native_print::LastPack>> pack;
};

// A login ("login") or logout ("logout") answered: the session store's answer, and the
// workstation read after it.
struct OperatorSession {
    std::string action;
    common::Result<json::OrderedJson> result;
    common::Result<native_ui::WorkstationSnapshot> snapshot;
};

// The workstation read again after the data files changed: the state and the printer
// settings, each present when it was asked for, and the data files as seen before the read.
struct WorkstationLoaded {
    std::optional<common::Result<native_ui::WorkstationSnapshot>> state;
    std::optional<nlohmann::json> printer_config;
    // With the printer configuration: what is wrong with its file, none when it is sound.
    std::optional<std::string> printer_config_problem;
    std::optional<native_ui::DataFilesStatus> files;
    // The printer chip's ticket of the read (PrinterChipOrder), when it read the settings.
    std::uint64_t printer_chip_ticket = 0;
};

// The pack printer's answer to a status query: its status word ("unconfigured" when no
// usable printer is set up) and whether it answered at all.
struct PackPrinterState {
    std::string status;
    bool reachable = false;
};
struct PackPrinterStatus {
    common::Result<PackPrinterState> result;
    // The printer chip's ticket of the query (PrinterChipOrder).
    std::uint64_t printer_chip_ticket = 0;
};

using RuntimeMessage =
    std::variant<RuntimeEventMessage, UpdateDownloadProgress, PrintFinished, QueueLoaded,
                 QueueJobAction, UiUpdate, CatalogueMessage, LastPackDeleted, LastPackFound,
                 OperatorSession, WorkstationLoaded, PackPrinterStatus, FixedTasksMessage,
                 UpdateFinished>;

}  // namespace native_runtime
