/*
 * Makes the parts of an update package: the ZIP archive, its minisign signature and its SHA-256
 * digest. Archives go through libzip, while keys and signatures come from the minisign program run
 * in a shell, which must be on the PATH. Failures of either are thrown as runtime_error. The
 * signing helpers leave or read a file beside the signed one, so that folder must be writable.
 */
#include "tests/support/update_package.h"

#include "tests/support/temp_dir.h"

#include "core/encoding/base64.h"
#include "core/encoding/hex.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zip.h>

#include <cstdlib>
#include <stdexcept>

namespace support {
namespace {

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("command failed: " + command);
}

std::string shell_quoted(const std::filesystem::path& p) {
    // Single quotes let spaces and $ through unchanged; the path itself must contain no single
    // quote.
    return "'" + p.string() + "'";
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
    int error = 0;
    // ZIP_TRUNCATE drops the entries of an archive already at this path.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed");
    for (const auto& item : items) {
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
        // items must stay unchanged until then.
        zip_source_t* source =
            zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // The archive takes over the source only when the add succeeds; after a failure it must be
        // freed here.
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(archive));
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 item.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // The Unix mode, file type included, sits in the upper 16 bits of the attributes: 0100755
        // is 0x81ED and becomes 0x81ED0000. The operands are unsigned because that value does not
        // fit a signed 32-bit int.
        zip_uint32_t mode = (item.executable ? 0100755u : 0100644u) << 16;
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, mode);
    }
    // The entries are compressed and written here, so write errors show up only at this call.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

std::filesystem::path test_update_secret_key() {
    const char* root = std::getenv("MORVENKAST_TEST_SOURCE_DIR");
    if (!root) throw std::runtime_error("MORVENKAST_TEST_SOURCE_DIR is not set");
    return std::filesystem::path(root) / "tests/maintenance/fixtures/test-update-key.sec";
}

std::filesystem::path generate_minisign_key(const std::filesystem::path& folder) {
    auto secret = folder / "other.sec";
    // -W leaves out the password, so later signing does not prompt. -f overwrites, so a second
    // call in the same folder replaces the first pair.
    run("minisign -G -W -f -p " + shell_quoted(folder / "other.pub") + " -s " +
        shell_quoted(secret) + " >/dev/null 2>&1");
    return secret;
}

std::filesystem::path minisign_sign_beside(const std::filesystem::path& file,
                                           const std::filesystem::path& secret_key, bool legacy) {
    // Appended, not swapped for the extension: "a.zip" gives "a.zip.minisig".
    std::filesystem::path sig = file.string() + ".minisig";
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + shell_quoted(secret_key) +
        " -m " + shell_quoted(file) + " -x " + shell_quoted(sig) +
        " -t 'morvenkast test package' >/dev/null 2>&1");
    return sig;
}

std::string minisign_signature_base64(const std::filesystem::path& file,
                                      const std::filesystem::path& secret_key, bool legacy) {
    const auto sig = minisign_sign_beside(file, secret_key, legacy);
    std::string text = read_text(sig);
    // Removes the signature from beside the file, including one that an earlier
    // minisign_sign_beside call had left there under the same name.
    std::filesystem::remove(sig);
    return base64(text);
}

std::string base64(const std::string& bytes) {
    return encoding::base64_encode(std::string_view(bytes));
}

std::string sha256_hex_of_file(const std::filesystem::path& path) {
    std::string bytes = read_text(path);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // len comes back as 32 for SHA-256, so the span covers only the filled part of the buffer and
    // gives 64 hex digits. An unreadable file is hashed as empty input, without an error.
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    return encoding::lower_hex(std::span(digest, len));
}

}  // namespace support
