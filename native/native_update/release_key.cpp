/*
 * Turns a build-time macro into the key text; an undefined macro stops the compile.
 */
#include "native/native_update/release_key.h"

#ifndef MORVENKAST_UPDATE_PUBLIC_KEY
#error "MORVENKAST_UPDATE_PUBLIC_KEY must be defined by the build"
#endif

namespace native_update {

std::string_view built_in_public_key() {
    return MORVENKAST_UPDATE_PUBLIC_KEY;
}

}  // namespace native_update
