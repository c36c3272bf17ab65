#pragma once
// The stored JSON text of a job's printer configuration, as device_config_to_json(config).dump()
// writes it. The jobs of one printer differ only in their key, the last field of that text: the
// text of the rest is kept for the printer written last, so a job serialises its key alone.
// Not locked: the store's mutex guards the one it keeps.

#include "core/printer/model/device_config.h"

#include <optional>
#include <string>

namespace printer::durable {

class ConfigText {
  public:
    std::string of(const PrinterDeviceConfig& config);

  private:
    PrinterDeviceConfig settings_;  // the printer written last, without a job's key
    std::string head_;              // its text up to the key's value
    bool known_ = false;
};

}  // namespace printer::durable
