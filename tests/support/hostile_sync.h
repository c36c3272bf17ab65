#pragma once
// The hostile synchronisation suite: label templates a station server can send that no label
// can be printed from, each pushed as the pack label (template 1) of product 1 with the label
// data its product carries, for the tests and the benchmark that hold the web station's print
// calls to the native station's memory and time. A 100,000-element template, a table over
// 100,000 label-data rows, a text of 10 MB, and 1,025 texts of 8 KiB.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct HostileSyncLabel {
    std::string name;
    nlohmann::json structure;   // the template as the server sends it
    nlohmann::json extra_data;  // product 1's extra data, the label data's rows
    std::string refusal;        // how the station's refusal begins
};

std::vector<HostileSyncLabel> hostile_sync_labels();
// The suite's labels one at a time, in the same order: a test that needs one builds no other.
std::size_t hostile_sync_label_count();
HostileSyncLabel hostile_sync_label(std::size_t index);

// An ordinary label beside them: one line of `text` (placeholders filled from the label data)
// that a ZPL printer prints natively when the text is ASCII.
nlohmann::json ordinary_label_doc(const std::string& text);

// A full synchronisation document whose product 1 prints `label` as its pack label.
nlohmann::json hostile_sync_document(const HostileSyncLabel& label);

class WebviewStation;

// The port of the web station's sync listener, as its ingress summary tells it (0 when it
// tells none).
int sync_listener_port(const WebviewStation& station);

// POSTs `document` to /api/full_sync of the sync listener on 127.0.0.1:<port>; the HTTP status
// (0 when nothing answered).
int push_sync_document(int port, const nlohmann::json& document);
// The same with the document's text already written.
int push_sync_body(int port, const std::string& body);

// The resident memory of process `pid` now and at its peak since the peak was last reset, in
// bytes (0 when it cannot be read); resetting works for a process of the same user.
struct ProcessMemory {
    std::uint64_t resident = 0;
    std::uint64_t peak = 0;
};
ProcessMemory process_memory(int pid);
void reset_peak_memory(int pid);

}  // namespace support
