#include "core/generator/config.h"
#include "core/common/text.h"

#include "core/generator/detail/record_reader.h"
#include "core/generator/detail/text.h"
#include "core/generator/placeholders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

namespace generator {
namespace {

using namespace std::string_view_literals;

constexpr std::array kZplSafeSymbologies{
    "code128"sv, "gs1-128"sv, "ean13"sv,  "ean8"sv,
    "upca"sv,    "upce"sv,    "code39"sv, "interleaved2of5"sv,
};
constexpr std::array kZplFullSymbologies{
    "code128"sv, "gs1-128"sv,         "ean13"sv,  "ean8"sv,      "upca"sv,       "upce"sv,
    "code39"sv,  "interleaved2of5"sv, "qrcode"sv, "gs1qrcode"sv, "datamatrix"sv, "gs1datamatrix"sv,
};
constexpr std::array kTsplSafeSymbologies{
    "code128"sv, "ean13"sv, "ean8"sv, "upca"sv, "upce"sv, "code39"sv, "interleaved2of5"sv,
};
constexpr std::array kTsplFullSymbologies{
    "code128"sv, "ean13"sv,           "ean8"sv,   "upca"sv,       "upce"sv,
    "code39"sv,  "interleaved2of5"sv, "qrcode"sv, "datamatrix"sv,
};

const std::array<GeneratorProfile, 8> kProfiles{{
    {"generic-zpl-safe", "zpl", kZplSafeSymbologies, "\n", true, false, false},
    {"zpl-full", "zpl", kZplFullSymbologies, "\n", true, true, true},
    {"generic-tspl-safe", "tspl", kTsplSafeSymbologies, "\r\n", true, false, false},
    {"tspl2-full", "tspl", kTsplFullSymbologies, "\r\n", true, false, true},
    {"generic-epl-raster", "epl", {}, "\n", false, false, false},
    {"generic-cpcl-raster", "cpcl", {}, "\r\n", false, false, false},
    {"generic-dpl-raster", "dpl", {}, "\r", false, false, false},
    {"generic-sbpl-raster", "sbpl", {}, "", false, false, false},
}};

const GeneratorProfile& profile_by_id(std::string_view id) {
    for (const auto& p : kProfiles) {
        if (p.id == id) return p;
    }
    return kProfiles[0];
}

struct Alias {
    std::string_view input;
    std::string_view canonical;
};

constexpr Alias kAliases[] = {
    {"", "code128"},
    {"23", "code128"},
    {"code128", "code128"},
    {"code-128", "code128"},
    {"gs1128", "gs1-128"},
    {"ean128", "gs1-128"},
    {"gs1-128", "gs1-128"},
    {"21", "ean13"},
    {"ean13", "ean13"},
    {"ean-13", "ean13"},
    {"ean13kz", "ean13"},
    {"ean13_kz", "ean13"},
    {"22", "ean8"},
    {"ean8", "ean8"},
    {"ean-8", "ean8"},
    {"upc", "upca"},
    {"upca", "upca"},
    {"upc-a", "upca"},
    {"upce", "upce"},
    {"upc-e", "upce"},
    {"code39", "code39"},
    {"code-39", "code39"},
    {"itf", "interleaved2of5"},
    {"itf14", "interleaved2of5"},
    {"itf-14", "interleaved2of5"},
    {"i2of5", "interleaved2of5"},
    {"interleaved2of5", "interleaved2of5"},
    {"qr", "qrcode"},
    {"qrcode", "qrcode"},
    {"gs-1", "gs1qrcode"},
    {"gs1qr", "gs1qrcode"},
    {"gs1qrcode", "gs1qrcode"},
    {"qrdatabar", "gs1qrcode"},
    {"dm", "datamatrix"},
    {"datamatrix", "datamatrix"},
    {"gs1dm", "gs1datamatrix"},
    {"gs1datamatrix", "gs1datamatrix"},
    {"pdf417", "pdf417"},
    {"aztec", "azteccode"},
    {"azteccode", "azteccode"},
    {"databar", "databarexpandedstacked"},
    {"gs1databar", "databarexpandedstacked"},
    {"databarexpandedstacked", "databarexpandedstacked"},
};

constexpr std::array<detail::FieldSpec, 16> kConfigFields{{
    {"protocol"},
    {"dpi"},
    {"widthMm"},
    {"heightMm"},
    {"darkness"},
    {"printSpeed"},
    {"gapMm"},
    {"compatibilityMode"},
    {"detectedProfileId"},
    {"detectedEndpointKey"},
    {"connection"},
    {"ip"},
    {"port"},
    {"serialPort"},
    {"baudRate"},
    {"driverName"},
}};

template <class T>
common::Status assign_unsigned(std::optional<T>& member,
                               common::Result<std::optional<std::uint64_t>> result) {
    if (!result) return std::unexpected(result.error());
    if (*result) {
        member = static_cast<T>(**result);
    } else {
        member.reset();
    }
    return common::ok();
}

// Counts the bytes of the compact JSON text without building it.
class CountingOutput final : public nlohmann::detail::output_adapter_protocol<char> {
  public:
    void write_character(char) override { ++count; }
    void write_characters(const char*, std::size_t length) override { count += length; }
    std::size_t count = 0;
};

common::Result<std::size_t> measure_request(const json::Json& config, const json::Json& doc,
                                            const json::Json& data) {
    try {
        auto out = std::make_shared<CountingOutput>();
        nlohmann::detail::serializer<json::Json> writer(out, ' ');
        for (const json::Json* v : {&config, &doc, &data}) writer.dump(*v, false, false, 0);
        // "[" config "," doc "," data "]"
        return out->count + 4;
    } catch (const std::exception& e) {
        return common::fail("failed to measure generator input", e.what());
    }
}

}  // namespace

bool GeneratorProfile::supports(std::string_view symbology) const {
    for (auto s : symbologies) {
        if (s == symbology) return true;
    }
    return false;
}

std::span<const GeneratorProfile> generator_profiles() {
    return kProfiles;
}

common::Result<GenerationConfig> parse_generation_config(const json::Json& value) {
    GenerationConfig c;
    auto st = detail::read_record(
        value, "GenerationConfig", kConfigFields,
        [&](size_t i, const json::Json& v) -> common::Status {
            using namespace detail;
            const auto key = kConfigFields[i].key;
            switch (i) {
                case 0:
                    return common::assign_from(c.protocol, read_text(v, key));
                case 1:
                    return assign_unsigned(c.dpi, read_optional_unsigned(v, key, 65535));
                case 2:
                    return common::assign_from(c.widthMm, read_optional_number(v, key));
                case 3:
                    return common::assign_from(c.heightMm, read_optional_number(v, key));
                case 4:
                    return common::assign_from(c.darkness, read_optional_number(v, key));
                case 5:
                    return common::assign_from(c.printSpeed, read_optional_number(v, key));
                case 6:
                    return common::assign_from(c.gapMm, read_optional_number(v, key));
                case 7:
                    return common::assign_from(c.compatibilityMode, read_optional_text(v, key));
                case 8:
                    return common::assign_from(c.detectedProfileId, read_optional_text(v, key));
                case 9:
                    return common::assign_from(c.detectedEndpointKey, read_optional_text(v, key));
                case 10:
                    return common::assign_from(c.connection, read_text(v, key));
                case 11:
                    return common::assign_from(c.ip, read_optional_text(v, key));
                case 12:
                    return assign_unsigned(c.port, read_optional_unsigned(v, key, 65535));
                case 13:
                    return common::assign_from(c.serialPort, read_optional_text(v, key));
                case 14:
                    return assign_unsigned(c.baudRate, read_optional_unsigned(v, key, 4294967295u));
                default:
                    return common::assign_from(c.driverName, read_optional_text(v, key));
            }
        });
    if (!st) return std::unexpected(st.error());
    return c;
}

common::Status check_input_budget(const json::Json& config, const json::Json& doc,
                                  const json::Json& data) {
    // The element count first: counting is free, and a document of many small elements may
    // still be within the bytes while its records would not be.
    if (const auto elements = doc.is_object() ? doc.find("elements") : doc.end();
        elements != doc.end() && elements->is_array() && elements->size() > kMaxElements) {
        return common::fail(std::string(kTooManyElements));
    }
    auto size = measure_request(config, doc, data);
    if (!size) return std::unexpected(size.error());
    if (*size > kMaxInputBytes) return common::fail("generator input exceeds 8388608 bytes");
    return common::ok();
}

common::Result<PreparedGeneration> prepare_generation(const json::Json& config,
                                                      const json::Json& doc,
                                                      const json::Json& data) {
    auto p = prepare_generation_borrowing(config, doc, data);
    if (!p) return p;
    p->own_data = std::make_shared<const json::Json>(data);
    p->data = p->own_data.get();
    return p;
}

common::Result<PreparedGeneration> prepare_generation_borrowing(const json::Json& config,
                                                                const json::Json& doc,
                                                                const json::Json& data) {
    if (auto budget = check_input_budget(config, doc, data); !budget)
        return std::unexpected(budget.error());

    PreparedGeneration p;
    auto cfg = parse_generation_config(config);
    if (!cfg) return common::fail("invalid printer generator config", cfg.error());
    p.config = std::move(*cfg);
    p.config.protocol = common::ascii_lower(common::trim_unicode_space(p.config.protocol));

    auto parsed_doc = parse_label_doc(doc);
    if (!parsed_doc) return common::fail("invalid label document", parsed_doc.error());
    p.doc = std::move(*parsed_doc);

    if (!data.is_object()) return common::fail("label data must be an object");

    static constexpr std::array kProtocols{"zpl"sv,  "epl"sv,  "dpl"sv,   "tspl"sv,
                                           "cpcl"sv, "sbpl"sv, "image"sv, "browser"sv};
    if (std::find(kProtocols.begin(), kProtocols.end(), p.config.protocol) == kProtocols.end()) {
        return common::fail("unsupported printer protocol: " + p.config.protocol);
    }
    if (p.config.dpi && *p.config.dpi != 203 && *p.config.dpi != 300 && *p.config.dpi != 600) {
        return common::fail("printer dpi must be 203, 300 or 600");
    }
    const std::pair<std::string_view, const std::optional<double>*> finite_keys[] = {
        {"widthMm", &p.config.widthMm},   {"heightMm", &p.config.heightMm},
        {"darkness", &p.config.darkness}, {"printSpeed", &p.config.printSpeed},
        {"gapMm", &p.config.gapMm},
    };
    for (const auto& [key, v] : finite_keys) {
        if (*v && !std::isfinite(**v)) {
            return common::fail("printer " + std::string(key) + " must be finite");
        }
    }
    if (auto st = validate_label_bounds(p.doc); !st) return std::unexpected(st.error());
    p.data = &data;
    p.keys = PlaceholderKeys(data);
    p.profile = &resolve_profile(p.config);
    return p;
}

common::Result<ResolvedLabelSize> resolve_label_size(const PreparedGeneration& prepared) {
    const auto& cfg = prepared.config;
    const auto& doc = prepared.doc;
    const double resolution = cfg.dpi ? *cfg.dpi : 203.0;
    const double canvas_dpi = doc.canvas.dpi ? *doc.canvas.dpi : 96.0;
    const auto set = [](const std::optional<double>& v) { return v && *v != 0; };
    const auto pick = [&](const std::optional<double>& doc_mm, const std::optional<double>& cfg_mm,
                          const std::optional<double>& canvas_cm, double canvas_units) {
        if (set(doc_mm)) return *doc_mm;
        if (set(cfg_mm)) return *cfg_mm;
        if (set(canvas_cm)) return *canvas_cm * 10.0;
        return 25.4 * canvas_units / canvas_dpi;
    };
    ResolvedLabelSize size;
    size.widthMm = pick(doc.widthMm, cfg.widthMm, doc.canvas.widthCm, doc.canvas.width);
    size.heightMm = pick(doc.heightMm, cfg.heightMm, doc.canvas.heightCm, doc.canvas.height);
    const auto mm_ok = [](double v) { return std::isfinite(v) && v > 0 && v <= 10000.0; };
    if (!mm_ok(size.widthMm) || !mm_ok(size.heightMm)) {
        return common::fail("resolved label size must be finite and within 0..10000 mm");
    }
    size.widthDots = std::max<std::int64_t>(1, detail::nearest(resolution * size.widthMm / 25.4));
    size.heightDots = std::max<std::int64_t>(1, detail::nearest(resolution * size.heightMm / 25.4));
    size.scaleX = static_cast<double>(size.widthDots) / doc.canvas.width;
    size.scaleY = static_cast<double>(size.heightDots) / doc.canvas.height;
    return size;
}

std::string config_endpoint_key(const GenerationConfig& config) {
    if (config.connection == "serial") {
        std::string port = config.serialPort.value_or("");
        for (char& c : port) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return "serial:" + port + ":" + std::to_string(config.baudRate.value_or(9600));
    }
    if (config.connection == "tcp") {
        return "tcp:" + config.ip.value_or("") + ":" + std::to_string(config.port.value_or(9100));
    }
    return "spooler:" + config.driverName.value_or("");
}

const GeneratorProfile& resolve_profile(const GenerationConfig& config) {
    std::string_view base_id = "generic-zpl-safe";
    std::string_view full_id = "zpl-full";
    const std::string& protocol = config.protocol;
    if (protocol == "tspl") {
        base_id = "generic-tspl-safe";
        full_id = "tspl2-full";
    } else if (protocol == "epl" || protocol == "cpcl" || protocol == "dpl" || protocol == "sbpl") {
        for (const auto& p : kProfiles) {
            if (p.protocol == protocol) base_id = full_id = p.id;
        }
    }
    const GeneratorProfile& base = profile_by_id(base_id);
    const std::string mode = config.compatibilityMode.value_or("auto");
    if (mode == "advanced") return profile_by_id(full_id);
    if (mode == "compatible") return base;
    if (config.detectedEndpointKey && config.detectedProfileId &&
        *config.detectedEndpointKey == config_endpoint_key(config)) {
        for (const auto& p : kProfiles) {
            if (p.id == *config.detectedProfileId && p.protocol == base.protocol) return p;
        }
    }
    return base;
}

std::string normalize_symbology(const json::Json& barcodeType) {
    std::string raw;
    if (barcodeType.is_string()) {
        raw = barcodeType.get<std::string>();
    } else if (!barcodeType.is_null()) {
        raw = placeholder_text(barcodeType);
    }
    std::string name = common::ascii_lower(common::trim_unicode_space(raw));
    for (const auto& alias : kAliases) {
        if (alias.input == name) return std::string(alias.canonical);
    }
    return name;
}

}  // namespace generator
