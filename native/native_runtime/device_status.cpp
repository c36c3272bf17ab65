/*
 * Turns a printer's status word into operator texts and a ready flag, and picks the pack printer's
 * configuration. Both text lookups go through one constant table, so a status added there reaches
 * the state word and the header chip together. The configuration comes from the environment when a
 * host is set there, otherwise from the stored settings. Environment access is passed in as a
 * function; the overload without it reads the process environment.
 */
#include "native/native_runtime/device_status.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace native_runtime {

namespace {

struct StatusText {
    std::string_view status;
    const char* word;
    bool ready;
    const char* chip;  // after "Принтер: "
};

// "printing" counts as ready while "busy" does not.
constexpr StatusText kStatuses[] = {
    {"ready", "ГОТОВ", true, "готов"},
    {"reachable", "ОТВЕТ ПОЛУЧЕН", true, "готов"},
    {"printing", "ПЕЧАТЬ", true, "печатает"},
    {"busy", "ОЖИДАНИЕ", false, "ожидает завершения операции"},
    {"paused", "ПАУЗА", false, "пауза"},
    {"offline", "ОФЛАЙН", false, "недоступен"},
    {"error", "НЕДОСТУПЕН", false, "ошибка"},
    {"unreachable", "НЕДОСТУПЕН", false, "недоступен"},
    {"unconfigured", "НЕ НАСТРОЕН", false, "не настроен"},
    {"unknown", "СТАТУС НЕИЗВЕСТЕН", false, "состояние неизвестно"},
    {"head-open", "КРЫШКА ОТКРЫТА", false, "открыта крышка"},
    {"paper-out", "НЕТ БУМАГИ", false, "нет бумаги"},
    {"paper-jam", "ЗАМЯТИЕ", false, "замятие"},
    {"ribbon-out", "НЕТ ЛЕНТЫ", false, "нет ленты"},
    {"buffer-full", "БУФЕР ЗАПОЛНЕН", false, "буфер заполнен"},
};

// Exact, case-sensitive match; null for a word outside the table, so callers need a fallback.
const StatusText* known(const std::string& status) {
    for (const auto& entry : kStatuses) {
        if (entry.status == status) return &entry;
    }
    return nullptr;
}

// A variable that is set but empty yields an empty string, not nullopt.
std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// An unsigned 16-bit decimal with one optional leading "+"; nothing else.
std::optional<int> port_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Five digits at most keep the sum within int: "99999" is computed, then refused by the range
    // check below, and "009100" is refused here.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

QString printer_state_word(const std::string& status) {
    const auto* entry = known(status);
    // "reachable" has no word of its own: like any other answer it says a reply came.
    return QString::fromUtf8(entry ? entry->word : "ОТВЕТ ПОЛУЧЕН");
}

// The unconfigured test precedes reachability, so such a role never reads as "недоступен". Ready
// can only come from the table: "ready" with reachable false gives not ready and "недоступен".
PrinterStatusLine printer_status_line(const std::string& status, bool reachable) {
    const auto* entry = known(status);
    bool ready = false;
    const char* chip = "состояние неизвестно";
    if (status == "unconfigured") {
        chip = "не настроен";
    } else if (!reachable) {
        chip = "недоступен";
    } else if (entry) {
        ready = entry->ready;
        chip = entry->chip;
    }
    return {ready, QStringLiteral("Принтер: ") + QString::fromUtf8(chip)};
}

void apply_printer_status(weighing::RootState& root, const std::string& status, bool reachable) {
    const PrinterStatusLine line = printer_status_line(status, reachable);
    root.set_printer_ready(line.ready);
    root.set_printer_status_text(line.text);
}

// An absent or malformed port falls back to 9100, so "91x" gives 9100, but "0" is kept as 0.
nlohmann::json virtual_pack_printer_config(const EnvRead& env) {
    const auto host = env("MORVENKAST_PRINTER_HOST");
    const auto port_text = env("MORVENKAST_PRINTER_PORT");
    const auto port = port_text ? port_number(*port_text) : std::nullopt;
    return {
        {"id", "morvenkast-pack"},    {"active", true},    {"name", "Native ZPL virtual printer"},
        {"connection", "tcp"},        {"protocol", "zpl"}, {"ip", host ? *host : "127.0.0.1"},
        {"port", port.value_or(9100)}};
}

// Only the host variable overrides the stored settings; a port variable alone changes nothing.
// JSON null means no pack printer entry was found.
nlohmann::json pack_printer_config(const nlohmann::json& stored, const EnvRead& env) {
    if (env("MORVENKAST_PRINTER_HOST")) return virtual_pack_printer_config(env);
    if (!stored.is_object()) return nullptr;
    const auto it = stored.find("packPrinter");
    return it == stored.end() ? nlohmann::json(nullptr) : *it;
}

nlohmann::json pack_printer_config(const nlohmann::json& stored) {
    return pack_printer_config(stored, process_env);
}

}  // namespace native_runtime
