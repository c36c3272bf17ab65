#include "native/native_print/last_label.h"

#include "core/printer/durable/job_state.h"
#include "core/printer/durable/store.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace native_print {
namespace {

constexpr std::string_view kPackKey = "native-pack:";
// The web front end's pack labels: on one data folder they are this station's labels too.
constexpr std::string_view kWebPackKey = "record-pack:";
static_assert(kWebPackKey.size() == kPackKey.size());
constexpr std::string_view kBoxKey = "native-box:";
constexpr std::string_view kPalletKey = "native-pallet:";

std::optional<std::int64_t> row_id(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

// The number a row of `table` ("pack" or "boxes") carries, and whether the row is live.
struct Numbered {
    std::string number;
    bool deleted = false;
};

common::Result<std::optional<Numbered>> numbered_row(sqlite::Connection& conn, std::string_view sql,
                                                     std::int64_t id) {
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return common::fail("read last label", stmt.error());
    if (auto s = (*stmt)->bind_all({id}); !s) return common::fail("read last label", s.error());
    auto row = (*stmt)->step();
    if (!row) return common::fail("read last label", row.error());
    if (!*row) return std::nullopt;
    return Numbered{(*stmt)->column_text(0), (*stmt)->column_text(1) == "Deleted"};
}

}  // namespace

common::Result<LastLabelInStore> last_label_in_store(printer::durable::DurableStore& store) {
    auto locked = store.lock();
    auto& conn = locked.connection;
    // The row id grows with every registration, whatever the wall clock said.
    auto stmt = conn.prepare_cached(
        "SELECT job_id, idempotency_key, state, config_json, last_error FROM "
        "printer_delivery_jobs WHERE "
        "substr(idempotency_key, 1, 12) IN ('native-pack:', 'record-pack:') OR "
        "substr(idempotency_key, 1, 11) = 'native-box:' OR substr(idempotency_key, 1, 14) = "
        "'native-pallet:' ORDER BY id DESC LIMIT 1");
    if (!stmt) return common::fail("read last label", stmt.error());
    auto found = (*stmt)->step();
    if (!found) return common::fail("read last label", found.error());
    if (!*found) return LastLabelInStore{};
    StoredPrint label;
    label.job_id = (*stmt)->column_text(0);
    const std::string key = (*stmt)->column_text(1);
    label.uncertain = printer::durable::may_be_on_paper((*stmt)->column_text(2));
    if (label.uncertain)
        label.held =
            printer::durable::hold_in_stored_error((*stmt)->column_optional_text(4).value_or(""));
    auto config = json::parse((*stmt)->column_text(3));
    label.printer_config = config ? std::move(*config) : json::Json();
    (*stmt)->reset();

    const std::string_view k = key;
    if (k.starts_with(kPalletKey)) {
        const auto rest = k.substr(kPalletKey.size());
        label.kind = "pallet";
        // A pallet without a number is named by its row, and its sheet says "pallet".
        label.number = rest.starts_with('#') ? "pallet" : std::string(rest);
        return LastLabelInStore{true, std::move(label)};
    }
    const bool pack = k.starts_with(kPackKey) || k.starts_with(kWebPackKey);
    const auto id = row_id(k.substr(pack ? kPackKey.size() : kBoxKey.size()));
    label.kind = pack ? "pack" : "box";
    if (!id) return LastLabelInStore{true, std::nullopt};
    auto row = numbered_row(conn,
                            pack ? "SELECT number, status FROM pack WHERE id = ?1"
                                 : "SELECT number, status FROM boxes WHERE id = ?1",
                            *id);
    if (!row) return std::unexpected(row.error());
    if (pack && (!*row || (*row)->deleted)) return LastLabelInStore{true, std::nullopt};
    label.number = *row ? (*row)->number : std::to_string(*id);
    if (pack) label.pack_id = *id;
    return LastLabelInStore{true, std::move(label)};
}

}  // namespace native_print
