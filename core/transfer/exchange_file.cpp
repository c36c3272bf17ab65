/*
 * Moves exchange files to and from a stick and seals USB payloads with a keyed checksum. Reads and
 * writes are handed to the bounded platform::fs calls, and their refusal codes are turned into the
 * messages a user sees. Export runs payload, canonical text, checksum, indented envelope, write;
 * import runs read, parse, canonical text, checksum, comparison. Both directions share
 * canonical_text and envelope_checksum, so a change to the output of either makes files written
 * earlier fail verification. No state is kept between calls.
 */
#include "core/transfer/exchange_file.h"

#include "core/transfer/detail/exchange_key.h"
#include "core/transfer/texts.h"
#include "platform/fs/fs.h"
#include "platform/fs/stick.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <system_error>

namespace transfer {
namespace {

namespace stdfs = std::filesystem;

}  // namespace

std::string stick_silent_text(const stdfs::path& path) {
    return "Накопитель не отвечает: " + display_text(path);
}

std::string not_a_file_text(const stdfs::path& path) {
    return "Это не файл: " + display_text(path);
}

common::Result<std::string> read_exchange_file(const stdfs::path& path, std::uint64_t limit,
                                               const std::function<bool()>& stopping) {
    // Everything that touches the file, its look-up included, happens in the bounded read: a
    // file swapped for a named pipe or a device is refused by what it is when opened, and a
    // stick that stops answering is given up, never waited on.
    auto bytes = platform::fs::read_bounded_file(path, {limit, kExchangeReadTimeLimit, stopping});
    // The result is a named local whose string can be large, so it is moved out, not copied.
    if (bytes) return std::move(*bytes);
    const auto& refusal = bytes.error();
    switch (refusal.why) {
        case platform::fs::ReadRefusal::missing:
            return common::fail("failed to inspect " + display_text(path),
                                platform::fs::errno_text(ENOENT));
        case platform::fs::ReadRefusal::not_regular:
            return common::fail(not_a_file_text(path));
        case platform::fs::ReadRefusal::too_large:
            // A refusal that reports a size above the limit can quote it, such as 70000000 against
            // 67108864. Otherwise there is no meaningful size to show and the message names the
            // limit alone.
            if (refusal.size > limit) {
                return common::fail("File is too large: " + std::to_string(refusal.size) +
                                    " bytes (limit " + std::to_string(limit) + ")");
            }
            return common::fail("File exceeds the " + std::to_string(limit) + "-byte limit");
        case platform::fs::ReadRefusal::no_answer:
            return common::fail(stick_silent_text(path));
        default:
            return common::fail("failed to read " + display_text(path), refusal.text);
    }
}

common::Status check_file_extension(const stdfs::path& path,
                                    std::initializer_list<std::string_view> allowed) {
    // The list of expected extensions is built while searching, so it is complete by the time no
    // entry has matched: {"mks", "mki"} ends as ".mks, .mki". A path without an extension never
    // matches, even if `allowed` held an empty entry.
    std::string ext = lower_extension(path);
    std::string expected;
    for (std::string_view a : allowed) {
        if (!ext.empty() && ext == a) return common::ok();
        if (!expected.empty()) expected += ", ";
        expected += ".";
        expected += a;
    }
    return common::fail("Unexpected file extension. Expected: " + expected);
}

common::Status write_exchange_file(const stdfs::path& path, std::string_view bytes,
                                   const std::function<bool()>& stopping) {
    std::error_code ec;
    stdfs::path target = stdfs::absolute(path, ec);
    // If the absolute form cannot be worked out, the path is tried as given and the write itself
    // reports what is wrong.
    if (ec) target = path;
    // Every step on the stick, the folders' creation included, happens in the bounded write: a
    // stick that stops answering is given up, and the target never holds a part of the file.
    auto written =
        platform::fs::write_bounded_file(target, bytes, {kExchangeWriteTimeLimit, stopping});
    if (written) return common::ok();
    switch (written.error().why) {
        // The text of a `refused` result is passed on unchanged as the whole message; the default
        // case puts the path in front of it.
        case platform::fs::WriteRefusal::refused:
            return common::fail(written.error().text);
        case platform::fs::WriteRefusal::no_answer:
            return common::fail(stick_silent_text(path));
        default:
            return common::fail("failed to write " + display_text(path), written.error().text);
    }
}

common::Result<std::string> canonical_text(const json::Json& value) {
    // dump() throws on strings that are not valid UTF-8; the catch turns that into an error
    // result, so callers need no handler of their own.
    try {
        return value.dump();
    } catch (const json::Json::exception& e) {
        return common::fail(e.what());
    }
}

std::string envelope_checksum(std::string_view text) {
    std::string_view key = detail::exchange_key();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    // Two digits per byte, high half first: 0xA7 becomes "a7", so the 32 bytes of SHA-256 give 64
    // characters. Import compares the text exactly, so the digits must stay lower case.
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

common::Status export_usb_file(const stdfs::path& path, json::Json data,
                               const std::function<bool()>& stopping) {
    // The checksum covers the compact text of `data` alone, not the indented envelope. It has to
    // be computed before `data` is moved into the envelope, since the moved-from value no longer
    // holds the payload.
    auto canonical = canonical_text(data);
    if (!canonical) return common::fail("failed to serialize USB payload", canonical.error());
    json::Json envelope = json::Json::object();
    envelope["checksum"] = envelope_checksum(*canonical);
    envelope["data"] = std::move(data);
    std::string text;
    try {
        text = envelope.dump(2);
    } catch (const json::Json::exception& e) {
        return common::fail("failed to serialize USB envelope", e.what());
    }
    // The limit applies to the indented text that is really written, and it is the same one
    // import_usb_file reads with, so an oversized export is refused here and not at the receiving
    // station. Exactly 67108864 bytes still passes.
    if (text.size() > kExchangeFileLimit)
        return common::fail("USB export exceeds the 64 MiB limit");
    if (auto written = write_exchange_file(path, text, stopping); !written) {
        return std::unexpected(written.error());
    }
    return common::ok();
}

common::Result<json::Json> import_usb_file(const stdfs::path& path,
                                           const std::function<bool()>& stopping) {
    auto bytes = read_exchange_file(path, kExchangeFileLimit, stopping);
    if (!bytes) return std::unexpected(bytes.error());
    auto parsed = json::parse(*bytes);
    if (!parsed) return common::fail("Invalid USB JSON", parsed.error());
    if (!parsed->is_object() || !parsed->contains("data")) {
        return common::fail("USB payload has no data field");
    }
    auto checksum = parsed->find("checksum");
    if (checksum == parsed->end() || !checksum->is_string()) {
        return common::fail("USB payload has no checksum");
    }
    // "data" was found above, so operator[] inserts nothing and the `checksum` iterator stays
    // valid.
    json::Json& data = (*parsed)["data"];
    // The payload is serialized again, not cut out of the file, so indentation and line breaks do
    // not affect the checksum.
    auto canonical = canonical_text(data);
    if (!canonical) return common::fail("failed to serialize USB payload", canonical.error());
    const std::string stored = checksum->get<std::string>();
    const std::string computed = envelope_checksum(*canonical);
    // The comparison time must not tell how many leading characters of a forged checksum
    // were right.
    if (stored.size() != computed.size() ||
        CRYPTO_memcmp(stored.data(), computed.data(), computed.size()) != 0) {
        return common::fail("Security check failed: File might be tampered");
    }
    // `data` is a reference into the local `parsed`; without the move the whole payload would be
    // copied on return.
    return std::move(data);
}

}  // namespace transfer
