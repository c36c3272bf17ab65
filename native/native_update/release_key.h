#pragma once
// The update key a program trusts: fixed when the program is linked, never read at run time.

#include <string_view>

namespace native_update {

// Standard Base64 of the release key's minisign public-key file, as built in
// (MORVENKAST_UPDATE_PUBLIC_KEY); empty when the build was given none, and then every package
// is refused. Defined alone in release_key.cpp, so that a test program can link the tests' own
// key in its place; the programs a user starts have only the release key.
std::string_view built_in_public_key();

}  // namespace native_update
