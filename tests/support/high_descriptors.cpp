#include "tests/support/high_descriptors.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

namespace {

// Room above the hold for what a test then opens: its peers, a scheduler's connections.
constexpr rlim_t kRoomAbove = 1024;

}  // namespace

HighDescriptors::HighDescriptors() {
    if (::getrlimit(RLIMIT_NOFILE, &before_) != 0) {
        error_ = std::string("cannot read the open file limit: ") + std::strerror(errno);
        return;
    }
    const rlim_t wanted = FD_SETSIZE + kRoomAbove;
    if (before_.rlim_cur < wanted) {
        if (before_.rlim_max < wanted) {
            error_ = "the hard open file limit " + std::to_string(before_.rlim_max) +
                     " leaves no room above " + std::to_string(FD_SETSIZE);
            return;
        }
        rlimit raised = before_;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            error_ = std::string("cannot raise the open file limit: ") + std::strerror(errno);
            return;
        }
        raised_ = true;
    }
    while (true) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error_ = std::string("cannot open /dev/null: ") + std::strerror(errno);
            return;
        }
        held_.push_back(fd);
        if (fd >= FD_SETSIZE - 1) break;
    }
}

HighDescriptors::~HighDescriptors() {
    for (int fd : held_) ::close(fd);
    if (raised_) ::setrlimit(RLIMIT_NOFILE, &before_);
}

int HighDescriptors::next_descriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd;
}

}  // namespace support
