/*
 * Builds ordered JSON from the scale module's records. Optional values follow one of two
 * conventions: or_null keeps the key and writes null, put_present leaves the key out. The list
 * forms run a single-record writer over a vector through array_of.
 */
#include "core/scale/json_forms.h"

namespace scale {
namespace {

template <class T>
json::OrderedJson or_null(const std::optional<T>& value) {
    // Both branches are wrapped so that the conditional has one type.
    return value ? json::OrderedJson(*value) : json::OrderedJson(nullptr);
}

template <class T>
void put_present(json::OrderedJson& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// Starting from an explicit array makes an empty list come out as [] and not as null.
template <class T, class Write>
json::OrderedJson array_of(const std::vector<T>& items, Write write) {
    json::OrderedJson out = json::OrderedJson::array();
    for (const auto& item : items) out.push_back(write(item));
    return out;
}

}  // namespace

json::OrderedJson reading_json(const ScaleReading& reading) {
    // OrderedJson keeps insertion order, so moving an assignment changes the order of the written
    // keys.
    json::OrderedJson j = json::OrderedJson::object();
    j["weight"] = reading.weight;
    j["unit"] = reading.unit;
    j["stable"] = reading.stable;
    // A tare of 0 is still written; the test is for presence, not for the value.
    put_present(j, "tare", reading.tare);
    return j;
}

json::OrderedJson summary_json(const ScaleSummary& s) {
    json::OrderedJson j = json::OrderedJson::object();
    j["status"] = s.status;
    j["workerRunning"] = s.worker_running;
    // Uses or_null so that the set of keys stays the same without a connection.
    j["connectionType"] = or_null(s.connection_type);
    j["protocolId"] = or_null(s.protocol_id);
    j["receivedFrames"] = s.received_frames;
    j["emittedReadings"] = s.emitted_readings;
    j["droppedReadings"] = s.dropped_readings;
    j["reconnectAttempts"] = s.reconnect_attempts;
    j["maxFrameBuffer"] = s.max_frame_buffer;
    j["readingThrottleMs"] = s.reading_throttle_ms;
    return j;
}

json::OrderedJson protocol_info_json(const ScaleProtocolInfo& info) {
    json::OrderedJson j = json::OrderedJson::object();
    j["id"] = info.id;
    j["name"] = info.name;
    j["description"] = info.description;
    j["pollingRequired"] = info.polling_required;
    j["defaultBaudRate"] = info.default_baud_rate;
    j["serialFormat"] = info.serial_format;
    return j;
}

json::OrderedJson protocols_json() {
    // The array is built anew on each call; nothing is cached here.
    return array_of(protocol_infos(), protocol_info_json);
}

json::OrderedJson port_list_entry_json(const PortListEntry& e) {
    json::OrderedJson j = json::OrderedJson::object();
    j["path"] = e.path;
    // A port with just a path and a product gives an object of these two keys.
    put_present(j, "manufacturer", e.manufacturer);
    put_present(j, "product", e.product);
    put_present(j, "serialNumber", e.serial_number);
    put_present(j, "pnpId", e.pnp_id);
    put_present(j, "vendorId", e.vendor_id);
    put_present(j, "productId", e.product_id);
    return j;
}

json::OrderedJson port_list_json(const std::vector<PortListEntry>& entries) {
    return array_of(entries, port_list_entry_json);
}

}  // namespace scale
