/*
 * Judges a release manifest and the package it describes, ending in bytes that may be unpacked. A
 * manifest passes select_windows_artifact, and the artefact taken from it drives
 * load_verified_package: bounded read, exact size, digest, signature, then metadata, with one
 * buffer serving all the later steps. The functions that take a path open the file themselves, so
 * two such calls may see different contents. Signature checks need the built-in key before they
 * look at any package byte. The first failure ends a check and comes back as text.
 */
#include "native/native_update/package.h"
#include "core/common/text.h"

#include "core/update/minisign.h"
#include "core/update/text.h"
#include "core/update/version.h"
#include "native/native_update/zip_reader.h"
#include "platform/fs/fs.h"
#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace native_update {
namespace {

// One text serves a file that is too long, one that is too short and one with the wrong digest.
constexpr std::string_view kSizeOrDigestMismatch = "offline package size or SHA-256 mismatch";

using platform::fs::UniqueFd;

// Works byte by byte on A to Z alone: 'H' (72) becomes 'h' (104). Bytes of multi-byte UTF-8
// characters stay as they are, and the locale plays no role.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// The variable is read again at each call and compared exactly, so "TRUE" or "1 " counts as off,
// like an unset one.
bool insecure_allowed() {
    const char* value = std::getenv(std::string(kAllowInsecureEnv).c_str());
    if (!value) return false;
    std::string_view v(value);
    return v == "1" || v == "yes" || v == "true";
}

// Expects lower-case text, which validate_update_url supplies.
bool is_loopback_http(std::string_view url) {
    constexpr std::string_view kHttp = "http://";
    if (!url.starts_with(kHttp)) return false;
    std::string_view rest = url.substr(kHttp.size());
    for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (!rest.starts_with(host)) continue;
        std::string_view after = rest.substr(host.size());
        // The host must end here: localhost followed by ":8080" passes, while localhost.example is
        // refused because '.' follows the matched name.
        if (after.empty() || after.front() == ':' || after.front() == '/') return true;
    }
    return false;
}

// Shared by the file and the buffer variant, so both apply the same limits and comparisons.
common::Status check_metadata_in(const ZipArchive& archive, std::string_view version) {
    auto index = archive.locate(kMetadataEntryName);
    if (!index) return common::fail("read signed package metadata entry", index.error());
    auto info = archive.entry(*index);
    if (!info) return common::fail("read signed package metadata entry", info.error());
    // The recorded size is tested before reserve, which keeps a huge number in the archive from
    // becoming a huge allocation.
    if (info->size > kMetadataSizeLimit) {
        return common::fail("signed package metadata exceeds size limit");
    }
    std::string text;
    text.reserve(info->size);
    auto read = archive.read(*index, [&](std::string_view chunk) -> common::Status {
        // The recorded size may understate what the entry unpacks to, so the real length is
        // bounded too. With 4000 bytes held, a chunk of 96 still fits the 4096 limit and one of 97
        // ends the read.
        if (text.size() + chunk.size() > kMetadataSizeLimit) {
            return common::fail("entry is longer than its recorded size");
        }
        text.append(chunk);
        return common::ok();
    });
    if (!read) return common::fail("read signed package metadata", read.error());
    auto metadata = parse_package_metadata(text);
    if (!metadata) return common::fail("parse signed package metadata", metadata.error());
    // Versions are compared as exact text, not by precedence. This ties the manifest's version to
    // the signed contents: an older package with a good signature is refused under a newer number.
    if (metadata->schema != 1 || metadata->platform != kPlatformKey ||
        metadata->version != version) {
        return common::fail("signed package metadata does not match the update manifest");
    }
    return common::ok();
}

}  // namespace

// Defined here so that package.h needs no OpenSSL header; the deleter releases the digest context
// with its owner.
struct Sha256::Context {
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    EVP_DigestInit_ex(context_->ctx.get(), EVP_sha256(), nullptr);
}

// Must stand after the definition of Context, because unique_ptr needs the complete type to delete
// it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(context_->ctx.get(), bytes.data(), bytes.size());
}

std::string Sha256::hex() {
    // The buffer fits the largest OpenSSL digest; SHA-256 fills 32 bytes, and len limits the text
    // to those, giving 64 digits.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(context_->ctx.get(), out, &len);
    return update::to_lower_hex(out, len);
}

common::Status validate_update_url(std::string_view url) {
    std::string normalised = lower_ascii(common::trim_unicode_space(url));
    if (normalised.starts_with("https://")) return common::ok();
    if (insecure_allowed() && is_loopback_http(normalised)) return common::ok();
    return common::fail("update URL must use HTTPS");
}

common::Result<NativeUpdateManifest> select_windows_artifact(std::string_view manifest_bytes) {
    auto manifest = parse_manifest(manifest_bytes);
    if (!manifest) return common::fail("parse manifest", manifest.error());
    if (manifest->schema != 1) {
        return common::fail("unsupported manifest schema " + std::to_string(manifest->schema));
    }
    // Only whether the version parses matters here. Whether it is newer than the running one is
    // for the caller, as check_offline_package does.
    if (auto v = update::parse_semantic_version(manifest->version); !v) {
        return common::fail("invalid update version", v.error());
    }
    auto artifact = find_windows_artifact(*manifest);
    if (!artifact) return std::unexpected(artifact.error());
    // The size may run from 1 to 268435456 bytes inclusive. The signature merely has to be
    // non-blank at this stage; it is verified once the package bytes are at hand.
    bool valid = artifact->format == kPackageFormat && artifact->size >= 1 &&
                 artifact->size <= kPackageSizeLimit && update::is_sha256_hex(artifact->sha256) &&
                 !common::trim_unicode_space(artifact->signature).empty();
    if (!valid) return common::fail("invalid windows update artifact");
    return manifest;
}

// Returns a copy, so the artefact stays usable after the manifest is moved from or destroyed.
common::Result<NativeUpdateArtifact> find_windows_artifact(const NativeUpdateManifest& manifest) {
    auto it = manifest.platforms.find(std::string(kPlatformKey));
    if (it == manifest.platforms.end()) {
        return common::fail("manifest has no windows-x86_64 package");
    }
    return it->second;
}

common::Result<std::string> sha256_file(const stdfs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return common::fail("open file for hash", platform::fs::errno_text(errno));
    Sha256 digest;
    std::string buffer(65536, '\0');
    while (true) {
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so repeating it loses
            // nothing.
            if (errno == EINTR) continue;
            return common::fail(platform::fs::errno_text(errno));
        }
        if (n == 0) break;
        // Just the first n bytes are new; after a short read the rest of the buffer still holds
        // the previous block and must stay out of the digest.
        digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return digest.hex();
}

std::string sha256_bytes(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.hex();
}

namespace detail {

common::Result<update::MinisignCheck> prepare_release_check(std::string_view signature,
                                                            std::string_view public_key) {
    // A build given no release key trusts no package at all.
    if (public_key.empty()) return common::fail(std::string(kNoReleaseKey));
    return update::prepare_minisign_check(signature, public_key);
}

}  // namespace detail

common::Status verify_package_signature_bytes(std::string_view package_bytes,
                                              std::string_view signature) {
    // Key and signature come first, so a build without a key gives that answer even for an
    // oversized package.
    auto check = detail::prepare_release_check(signature, built_in_public_key());
    if (!check) return std::unexpected(check.error());
    if (package_bytes.size() > kPackageSizeLimit) {
        return common::fail("package exceeds verification limit");
    }
    return update::verify_minisign_check(*check, package_bytes);
}

common::Status verify_package_signature(const stdfs::path& package, std::string_view signature) {
    auto check = detail::prepare_release_check(signature, built_in_public_key());
    if (!check) return std::unexpected(check.error());
    UniqueFd fd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return common::fail("read package", platform::fs::errno_text(errno));
    std::string bytes;
    std::string buffer(65536, '\0');
    while (true) {
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return common::fail("read package", platform::fs::errno_text(errno));
        }
        if (n == 0) break;
        // Tested before the append, so the buffer never grows past the limit. The whole file is
        // collected because the verification takes the package as one piece.
        if (bytes.size() + static_cast<std::size_t>(n) > kPackageSizeLimit) {
            return common::fail("package exceeds verification limit");
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return update::verify_minisign_check(*check, bytes);
}

common::Status read_package_metadata(const stdfs::path& package, std::string_view version) {
    int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return common::fail("open package metadata", platform::fs::errno_text(errno));
    auto archive = ZipArchive::open_fd(fd);
    if (!archive) return common::fail("open package ZIP", archive.error());
    return check_metadata_in(*archive, version);
}

common::Status read_package_metadata_bytes(std::string_view package_bytes,
                                           std::string_view version) {
    auto archive = ZipArchive::open_buffer(package_bytes);
    if (!archive) return common::fail("open package ZIP", archive.error());
    return check_metadata_in(*archive, version);
}

// The cheap comparisons run before the signature, and the ZIP structure is parsed last, once the
// signature has vouched for the bytes.
common::Result<std::string> load_verified_package(const stdfs::path& package,
                                                  const NativeUpdateArtifact& artifact,
                                                  std::string_view version,
                                                  const std::function<bool()>& stopping) {
    const std::string inspect = "inspect package " + package.string();
    // Repeats the manifest's limit for artefacts that did not come through
    // select_windows_artifact; the size also becomes the read limit below.
    if (artifact.size > kPackageSizeLimit) {
        return common::fail("package exceeds verification limit");
    }
    // Off this thread and within its limits: a named pipe or a device is refused at once, a
    // file that grows past the manifest's size is refused, and a stick whose read never
    // returns is left to the reading thread, so neither the check nor the stop waits for it.
    auto read = platform::fs::read_bounded_file(
        package,
        {artifact.size,
         std::chrono::duration_cast<std::chrono::milliseconds>(kPackageReadTimeLimit), stopping});
    if (!read) {
        switch (read.error().why) {
            // A file longer than the manifest says is simply the wrong size, so it gets the
            // mismatch text rather than a read error.
            case platform::fs::ReadRefusal::too_large:
                return common::fail(std::string(kSizeOrDigestMismatch));
            case platform::fs::ReadRefusal::missing:
                return common::fail(inspect, platform::fs::errno_text(ENOENT));
            default:
                return common::fail(inspect, read.error().text);
        }
    }
    const std::string bytes = std::move(*read);
    // The read limit catches longer files; shorter ones are caught here, such as 990 bytes where
    // the manifest says 1000.
    if (bytes.size() != artifact.size) return common::fail(std::string(kSizeOrDigestMismatch));
    // The computed digest is lower-case, while a manifest may carry upper-case digits.
    if (!update::equal_ignoring_ascii_case(sha256_bytes(bytes), artifact.sha256)) {
        return common::fail(std::string(kSizeOrDigestMismatch));
    }
    if (auto signed_ok = verify_package_signature_bytes(bytes, artifact.signature); !signed_ok) {
        return std::unexpected(signed_ok.error());
    }
    if (auto meta = read_package_metadata_bytes(bytes, version); !meta) {
        return std::unexpected(meta.error());
    }
    return bytes;
}

// The bytes are dropped, so the answer holds for the file as it was read; whoever unpacks
// afterwards should take load_verified_package's result instead.
common::Status verify_offline_package(const stdfs::path& package,
                                      const NativeUpdateArtifact& artifact,
                                      std::string_view version,
                                      const std::function<bool()>& stopping) {
    auto loaded = load_verified_package(package, artifact, version, stopping);
    if (!loaded) return std::unexpected(loaded.error());
    return common::ok();
}

}  // namespace native_update
