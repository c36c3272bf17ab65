#include "core/printer/durable/config_text.h"

#include "core/json/strict.h"

namespace printer::durable {

namespace {

constexpr std::string_view kNoKeyTail = "null}";

bool same_printer(PrinterDeviceConfig& settings, const PrinterDeviceConfig& config) {
    // Compared whole, key included for the moment, so a field added to the configuration is
    // compared too.
    settings.job_idempotency_key = config.job_idempotency_key;
    const bool same = settings == config;
    settings.job_idempotency_key.reset();
    return same;
}

}  // namespace

std::string ConfigText::of(const PrinterDeviceConfig& config) {
    if (!known_ || !same_printer(settings_, config)) {
        known_ = false;
        settings_ = config;
        settings_.job_idempotency_key.reset();
        head_ = device_config_to_json(settings_).dump();
        // The key is the text's last field; were it not, the whole text is written each time.
        if (!head_.ends_with(kNoKeyTail)) return device_config_to_json(config).dump();
        head_.resize(head_.size() - kNoKeyTail.size());
        known_ = true;
    }
    std::string text = head_;
    if (config.job_idempotency_key)
        text += json::OrderedJson(*config.job_idempotency_key).dump();
    else
        text += kNoKeyTail.substr(0, kNoKeyTail.size() - 1);
    text += '}';
    return text;
}

}  // namespace printer::durable
