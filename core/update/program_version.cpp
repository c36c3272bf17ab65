/*
 * Hands out the version text the build defines, and will not compile without it.
 */
#include "core/update/version.h"

#ifndef MORVENKAST_PROGRAM_VERSION
#error "MORVENKAST_PROGRAM_VERSION must be defined by the build"
#endif

namespace update {

std::string_view program_version() {
    return MORVENKAST_PROGRAM_VERSION;
}

}  // namespace update
