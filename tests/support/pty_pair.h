#pragma once
// Two connected pseudo-terminals made by socat: whatever is written to one end can be read
// from the other, like two serial ports joined by a null-modem cable. Tests open one end as
// the station's port and play the scale or printer on the other. Destroying the pair (or
// unplug()) ends socat, after which both paths are gone, as with an unplugged USB adapter.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process/process.h"
#include "tests/support/temp_dir.h"

namespace support {

class PtyPair {
  public:
    // Starts socat and waits (bounded) until both ends exist; fails the test otherwise.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Paths of the two ends (symbolic links to /dev/pts/N).
    std::string station_end() const { return (dir_ / "station").string(); }
    std::string device_end() const { return (dir_ / "device").string(); }

    // Ends socat at once, as if the cable were pulled.
    void unplug();

  private:
    TempDir dir_;
    std::optional<platform::process::Child> socat_;
};

}  // namespace support
