#pragma once
// Update packages for tests: ZIP archives written with libzip (stored entries unless asked
// otherwise) and minisign signatures made by the Debian `minisign` tool, an implementation
// of the format independent of ours, with the test key whose public half is the build's
// default release key.

#include <filesystem>
#include <string>
#include <vector>

namespace support {

struct ZipItem {
    std::string name;
    std::string content;
    bool deflate = false;
    bool executable = false;
};

void write_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items);

// The test key pair's secret half in the source tree.
std::filesystem::path test_update_secret_key();

// A fresh, unencrypted key pair made by the minisign tool in `folder`; returns the secret key.
std::filesystem::path generate_minisign_key(const std::filesystem::path& folder);

// Signs `file` with `secret_key` into "<file>.minisig" beside it, as a release would carry it;
// returns the signature file.
std::filesystem::path minisign_sign_beside(const std::filesystem::path& file,
                                           const std::filesystem::path& secret_key,
                                           bool legacy = false);

// Signs `file` with `secret_key` and returns the signature file's text in standard Base64,
// the form manifests and plans carry. `legacy` makes a signature over the raw data.
std::string minisign_signature_base64(const std::filesystem::path& file,
                                      const std::filesystem::path& secret_key, bool legacy = false);

std::string base64(const std::string& bytes);
std::string sha256_hex_of_file(const std::filesystem::path& path);

}  // namespace support
