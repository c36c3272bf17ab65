#pragma once
// Generation requests: the target printer's configuration, the printer profiles (what each
// language can print natively on a class of printers), barcode symbology names, and the
// preparation that validates a request and completes it with its profile and label size.
// Everything here is pure: nothing is kept between requests.

#include "core/common/result.h"
#include "core/generator/label_doc.h"
#include "core/generator/placeholders.h"
#include "core/json/strict.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace generator {

inline constexpr size_t kMaxInputBytes = 8388608;
inline constexpr size_t kMaxGeneratedBytes = 16777216;

// The target printer as a generation request describes it. Unknown keys are ignored; a
// record is read from an object or from an array in this key order (missing trailing values
// take the defaults).
struct GenerationConfig {
    std::string protocol = "zpl";      // normalised (trimmed, lower case) by prepare_generation
    std::optional<std::uint16_t> dpi;  // 203 when absent
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<double> darkness;  // written unchanged for ZPL, halved for TSPL
    std::optional<double> printSpeed;
    std::optional<double> gapMm;
    std::optional<std::string> compatibilityMode;  // "auto" when absent
    std::optional<std::string> detectedProfileId;
    std::optional<std::string> detectedEndpointKey;
    std::string connection;  // "tcp", "serial" or a driver connection
    std::optional<std::string> ip;
    std::optional<std::uint16_t> port;  // 9100 when absent
    std::optional<std::string> serialPort;
    std::optional<std::uint32_t> baudRate;  // 9600 when absent
    std::optional<std::string> driverName;
};

struct GeneratorProfile {
    std::string_view id;
    std::string_view protocol;
    std::span<const std::string_view> symbologies;  // canonical names printable natively
    std::string_view lineTerminator;
    bool nativeText = false;
    bool utf8Text = false;
    bool roundedBoxes = false;

    bool supports(std::string_view symbology) const;
};

// The eight profiles compiled into the system.
std::span<const GeneratorProfile> generator_profiles();

// A validated request, the input of the plan and of the generators.
struct PreparedGeneration {
    GenerationConfig config;
    LabelDoc doc;
    // The label data object: the request's own (prepare_generation_borrowing) or the copy
    // `own_data` holds.
    const json::Json* data = &kNoLabelData;
    std::shared_ptr<const json::Json> own_data;
    PlaceholderKeys keys;  // of `data`, for every placeholder of the label
    const GeneratorProfile* profile = nullptr;

    static inline const json::Json kNoLabelData = json::Json::object();
};

struct ResolvedLabelSize {
    double widthMm = 0;
    double heightMm = 0;
    std::int64_t widthDots = 1;
    std::int64_t heightDots = 1;
    double scaleX = 0;  // printer dots per canvas unit
    double scaleY = 0;
};

common::Result<GenerationConfig> parse_generation_config(const json::Json& value);

// What a request may cost, read off its JSON values as they stand, before anything is copied or
// read into records: the compact JSON of [config, doc, data] within kMaxInputBytes and at most
// kMaxElements elements. A request over it cannot print on any road, and the records and copies
// made of a large one would take many times its size. Errors: "generator input exceeds 8388608
// bytes", "label has more than 1024 elements", "failed to measure generator input: ...".
common::Status check_input_budget(const json::Json& config, const json::Json& doc,
                                  const json::Json& data);

// Validates and completes a request from its three JSON values. Errors: "failed to measure
// generator input: ...", "generator input exceeds 8388608 bytes", "invalid printer generator
// config: ...", "invalid label document: ...", "label data must be an object", "unsupported
// printer protocol: <p>", "printer dpi must be 203, 300 or 600", "printer <key> must be
// finite", and the document bounds messages.
common::Result<PreparedGeneration> prepare_generation(const json::Json& config,
                                                      const json::Json& doc,
                                                      const json::Json& data);
// The same without a copy of the data: `data` must outlive the result. A label request may
// carry megabytes of data keys, and a call then copies none of them.
common::Result<PreparedGeneration> prepare_generation_borrowing(const json::Json& config,
                                                                const json::Json& doc,
                                                                const json::Json& data);

// Physical size and the scale from canvas units to printer dots. Fails with "resolved label
// size must be finite and within 0..10000 mm".
common::Result<ResolvedLabelSize> resolve_label_size(const PreparedGeneration& prepared);

// The profile for a normalised configuration: the language's base profile, its full profile
// in "advanced" mode, or the profile that detection found on this very printer.
const GeneratorProfile& resolve_profile(const GenerationConfig& config);

// The endpoint key of the configured printer ("serial:COM3:9600", "tcp:host:9100",
// "spooler:<driver>"), compared with the key a detection ran against.
std::string config_endpoint_key(const GenerationConfig& config);

// The canonical symbology name for an element's `barcodeType` (null allowed).
std::string normalize_symbology(const json::Json& barcodeType);

}  // namespace generator
