#include "platform/process/process.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform::process {

Result<DescriptorLimit> raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return fail("cannot read the open file limit", std::strerror(errno));
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            return fail("cannot raise the open file limit to " + std::to_string(limit.rlim_max),
                        std::strerror(errno));
        }
        limit = raised;
    }
    return DescriptorLimit{static_cast<std::uint64_t>(limit.rlim_cur),
                           static_cast<std::uint64_t>(limit.rlim_max)};
}

}  // namespace platform::process
