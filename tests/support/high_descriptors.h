#pragma once
// Keeps the process's lowest descriptors taken, so that every descriptor it opens from now on
// lies at or above select()'s set size. The stations raise their soft limit to the hard one at
// start, so a neighbour's connections can push their printers' and servers' sockets that high:
// a library that still waited with select() would write past its set there (glibc's checked
// FD_SET ends the process instead). The soft limit is raised as far as the hold needs and put
// back, and the descriptors closed, when the object goes.

#include <sys/resource.h>

#include <string>
#include <vector>

namespace support {

class HighDescriptors {
  public:
    HighDescriptors();
    ~HighDescriptors();
    HighDescriptors(const HighDescriptors&) = delete;
    HighDescriptors& operator=(const HighDescriptors&) = delete;

    // Empty when the hold stands; else why it could not be made.
    const std::string& error() const { return error_; }
    // The descriptor the process would open next (opened and closed to see it).
    static int next_descriptor();

  private:
    std::vector<int> held_;
    rlimit before_{};
    bool raised_ = false;
    std::string error_;
};

}  // namespace support
