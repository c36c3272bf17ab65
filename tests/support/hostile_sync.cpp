#include "tests/support/hostile_sync.h"

#include "tests/support/unified_document.h"
#include "tests/support/webview_station.h"

#include <httplib.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace support {

namespace {

nlohmann::json hostile_label_of(nlohmann::json elements) {
    return {{"canvas", {{"width", 58}, {"height", 40}, {"dpi", 203}}},
            {"widthMm", 58},
            {"heightMm", 40},
            {"elements", std::move(elements)}};
}

nlohmann::json hostile_text(const std::string& id, std::string body) {
    return {{"type", "text"}, {"id", id}, {"x", 2},        {"y", 2},
            {"w", 54},        {"h", 6},   {"fontSize", 3}, {"text", std::move(body)}};
}

}  // namespace

std::size_t hostile_sync_label_count() {
    return 4;
}

HostileSyncLabel hostile_sync_label(std::size_t index) {
    switch (index) {
        case 0: {
            nlohmann::json elements = nlohmann::json::array();
            for (int i = 0; i < 100000; ++i)
                elements.push_back(hostile_text("t" + std::to_string(i), "{{name}}"));
            return {"100,000 text elements", hostile_label_of(std::move(elements)),
                    nlohmann::json::object(), "label has more than 1024 elements"};
        }
        case 1: {
            nlohmann::json rows = nlohmann::json::array();
            for (int i = 0; i < 100000; ++i) {
                rows.push_back({{"name", "Позиция " + std::to_string((i * 7919) % 100000) +
                                             " филе куриное охлаждённое"},
                                {"article", std::to_string(100000 + i)},
                                {"batch", "П-" + std::to_string(i % 97)}});
            }
            nlohmann::json table = {{"type", "table"},
                                    {"id", "rows"},
                                    {"x", 1},
                                    {"y", 1},
                                    {"w", 56},
                                    {"h", 38},
                                    {"fontSize", 3},
                                    {"sortBy", "name"},
                                    {"columns",
                                     {{{"key", "name"}, {"title", "Товар"}},
                                      {{"key", "article"}, {"title", "Артикул"}},
                                      {{"key", "batch"}, {"title", "Партия"}}}}};
            return {"a table over 100,000 rows",
                    hostile_label_of(nlohmann::json::array({table})),
                    {{"items", std::move(rows)}},
                    "generator input exceeds"};
        }
        case 2:
            return {"a text of 10 MB",
                    hostile_label_of(
                        nlohmann::json::array({hostile_text("long", std::string(10 << 20, 'W'))})),
                    nlohmann::json::object(), "generator input exceeds"};
        default: {
            nlohmann::json elements = nlohmann::json::array();
            for (int i = 0; i <= 1024; ++i)
                elements.push_back(
                    hostile_text("many-" + std::to_string(i), std::string(8 << 10, 'W')));
            return {"1,025 texts of 8 KiB", hostile_label_of(std::move(elements)),
                    nlohmann::json::object(), "label has more than 1024 elements"};
        }
    }
}

std::vector<HostileSyncLabel> hostile_sync_labels() {
    std::vector<HostileSyncLabel> labels;
    for (std::size_t i = 0; i < hostile_sync_label_count(); ++i)
        labels.push_back(hostile_sync_label(i));
    return labels;
}

nlohmann::json ordinary_label_doc(const std::string& text) {
    return {{"canvas", {{"width", 400}, {"height", 300}}},
            {"widthMm", 58},
            {"heightMm", 40},
            {"elements",
             {{{"id", "t"},
               {"type", "text"},
               {"x", 10},
               {"y", 10},
               {"w", 300},
               {"h", 24},
               {"text", text}}}}};
}

nlohmann::json hostile_sync_document(const HostileSyncLabel& label) {
    UnifiedDocumentShape shape;
    shape.products = 3;
    shape.labels = 2;
    shape.operators = 0;
    nlohmann::json document = make_unified_document(shape);
    auto& payload = document["payload"];
    payload["labels"][0]["structure"] = label.structure;
    for (auto& product : payload["nomenclature"]) product["templates_pack_label"] = 2;
    payload["nomenclature"][0]["templates_pack_label"] = 1;
    payload["nomenclature"][0]["extra_data"] = label.extra_data;
    return document;
}

int sync_listener_port(const WebviewStation& station) {
    const auto summary = station.invoke("desktop_ingress_summary")["value"];
    std::smatch match;
    const std::string address = summary.value("bindAddress", "");
    if (!std::regex_search(address, match, std::regex(":(\\d+)$"))) return 0;
    return std::stoi(match[1]);
}

int push_sync_document(int port, const nlohmann::json& document) {
    return push_sync_body(port, document.dump());
}

int push_sync_body(int port, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(120));
    client.set_write_timeout(std::chrono::seconds(120));
    auto res = client.Post("/api/full_sync", body, "application/json");
    return res ? res->status : 0;
}

ProcessMemory process_memory(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    ProcessMemory memory;
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream in(line);
        std::string key;
        std::uint64_t kib = 0;
        in >> key >> kib;
        if (key == "VmRSS:") memory.resident = kib << 10;
        if (key == "VmHWM:") memory.peak = kib << 10;
    }
    return memory;
}

void reset_peak_memory(int pid) {
    // "5" resets the peak resident size the kernel keeps for the process.
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

}  // namespace support
