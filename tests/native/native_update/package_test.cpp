#include "native/native_update/package.h"
#include "core/update/minisign.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_package.h"

#include <gtest/gtest.h>

namespace native_update {
namespace {

namespace stdfs = std::filesystem;

std::string metadata(const std::string& version, const std::string& platform = "windows-x86_64",
                     int schema = 1) {
    return R"({"schema": )" + std::to_string(schema) + R"(, "version": ")" + version +
           R"(", "platform": ")" + platform + R"(", "buildNumber": 17})";
}

class PackageVerification : public ::testing::Test {
  protected:
    support::TempDir dir;
    stdfs::path package = dir / "package.mkupdate";

    NativeUpdateArtifact sign(const std::vector<support::ZipItem>& items) {
        support::write_zip(package, items);
        NativeUpdateArtifact a;
        a.size = stdfs::file_size(package);
        a.sha256 = support::sha256_hex_of_file(package);
        a.signature =
            support::minisign_signature_base64(package, support::test_update_secret_key());
        return a;
    }
    NativeUpdateArtifact good() {
        return sign({{".morvenkast-update.json", metadata("2.1.0")}, {"morvenkast-native", "v2"}});
    }
};

// This program trusts the test key (tests/update_key), as the programs a user starts never do.
TEST_F(PackageVerification, AcceptsPackageSignedWithTheTrustedKey) {
    auto a = good();
    EXPECT_TRUE(verify_offline_package(package, a, "2.1.0"));
    // Upper-case digests and blank lines around the signature text are fine.
    for (char& c : a.sha256) c = static_cast<char>(std::toupper(c));
    a.signature = "\n\n  " + a.signature + "\r\n";
    auto loaded = load_verified_package(package, a, "2.1.0");
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(*loaded, support::read_text(package));
}

TEST_F(PackageVerification, RefusesSizeDigestAndSignatureFaults) {
    auto a = good();
    support::TempDir keys;
    auto other_key = support::generate_minisign_key(keys.path());
    struct Case {
        const char* name;
        NativeUpdateArtifact artifact;
        const char* error_prefix;
    } cases[] = {
        {"size",
         [&] {
             auto x = a;
             x.size += 1;
             return x;
         }(),
         "offline package size or SHA-256 mismatch"},
        {"digest",
         [&] {
             auto x = a;
             x.sha256[0] = x.sha256[0] == '0' ? '1' : '0';
             return x;
         }(),
         "offline package size or SHA-256 mismatch"},
        {"not base64",
         [&] {
             auto x = a;
             x.signature = "%%%";
             return x;
         }(),
         "decode signature: "},
        {"not a signature",
         [&] {
             auto x = a;
             x.signature = support::base64("hello");
             return x;
         }(),
         "signature: "},
        {"other key",
         [&] {
             auto x = a;
             x.signature = support::minisign_signature_base64(package, other_key);
             return x;
         }(),
         "signature verification failed: "},
        {"legacy",
         [&] {
             auto x = a;
             x.signature = support::minisign_signature_base64(
                 package, support::test_update_secret_key(), true);
             return x;
         }(),
         "signature verification failed: legacy"},
    };
    for (const auto& c : cases) {
        auto r = verify_offline_package(package, c.artifact, "2.1.0");
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.error().text.starts_with(c.error_prefix)) << c.name << ": " << r.error().text;
    }
    auto missing = verify_offline_package(dir / "absent", a, "2.1.0");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(
        missing.error().text.starts_with("inspect package " + (dir / "absent").string() + ": "));
}

TEST_F(PackageVerification, RefusesChangedByteAndAlteredTrustedComment) {
    auto a = good();
    std::string bytes = support::read_text(package);
    bytes[bytes.size() / 2] ^= 1;
    auto changed = verify_package_signature_bytes(bytes, a.signature);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().text,
              "signature verification failed: signature does not match the data");

    std::string sig_text = *update::decode_base64(a.signature);
    auto at = sig_text.find("morvenkast test package");
    sig_text.replace(at, 4, "MORV");
    auto altered = verify_package_signature(package, support::base64(sig_text));
    ASSERT_FALSE(altered);
    EXPECT_EQ(altered.error().text,
              "signature verification failed: trusted comment signature does not match");
}

TEST_F(PackageVerification, ChecksSignedMetadataAfterSignature) {
    struct Case {
        std::vector<support::ZipItem> items;
        const char* error_prefix;
    } cases[] = {
        {{{".morvenkast-update.json", metadata("v2.1.0")}},
         "signed package metadata does not match the update manifest"},
        {{{".morvenkast-update.json", metadata("2.1.0+build")}},
         "signed package metadata does not match the update manifest"},
        {{{".morvenkast-update.json", metadata("2.1.0", "WINDOWS-X86_64")}},
         "signed package metadata does not match"},
        {{{".morvenkast-update.json", metadata("2.1.0", "windows-x86_64", 2)}},
         "signed package metadata does not match"},
        {{{".morvenkast-update.json", R"({"schema":1,"version":"2.1.0"})"}},
         "parse signed package metadata: missing field `platform`"},
        {{{"sub/.morvenkast-update.json", metadata("2.1.0")}},
         "read signed package metadata entry: "},
        {{{".MORVENKAST-update.json", metadata("2.1.0")}}, "read signed package metadata entry: "},
        {{{".morvenkast-update.json",
           metadata("2.1.0") + std::string(4097 - metadata("2.1.0").size(), ' ')}},
         "signed package metadata exceeds size limit"},
    };
    for (const auto& c : cases) {
        auto a = sign(c.items);
        auto r = verify_offline_package(package, a, "2.1.0");
        ASSERT_FALSE(r) << c.error_prefix;
        EXPECT_TRUE(r.error().text.starts_with(c.error_prefix)) << r.error().text;
    }
    auto exact = metadata("2.1.0");
    exact += std::string(4096 - exact.size(), ' ');
    auto a = sign({{".morvenkast-update.json", exact}, {"x", "y"}});
    EXPECT_TRUE(verify_offline_package(package, a, "2.1.0"));
    (void)sign({{".morvenkast-update.json", R"([1, "2.1.0", "windows-x86_64"])"}});
    EXPECT_TRUE(read_package_metadata(package, "2.1.0"));
}

TEST(UpdateUrl, RequiresHttpsExceptLoopbackUnderInsecureSwitch) {
    struct Case {
        const char* url;
        const char* insecure;  // nullptr: unset
        bool ok;
    } cases[] = {
        {"https://updates.example/feed", nullptr, true},
        {"  HTTPS://updates.example/feed ", nullptr, true},
        {"http://localhost/feed", nullptr, false},
        {"http://127.0.0.1:8080/feed", "1", true},
        {"http://localhost:81/x", "yes", true},
        {"http://[::1]/x", "true", true},
        {"http://localhost", "1", true},
        {"http://localhost.example/x", "1", false},
        {"http://updates.example/x", "1", false},
        {"http://127.0.0.1/x", "TRUE", false},
        {"http://127.0.0.1/x", "on", false},
        {"http://127.0.0.1/x", " 1", false},
        {"ftp://updates.example/x", "1", false},
    };
    for (const auto& c : cases) {
        support::ScopedEnv env("MORVENKAST_UPDATE_ALLOW_INSECURE", c.insecure);
        auto r = validate_update_url(c.url);
        EXPECT_EQ(r.has_value(), c.ok) << c.url << " insecure=" << (c.insecure ? c.insecure : "-");
        if (!r) {
            EXPECT_EQ(r.error().text, "update URL must use HTTPS");
        }
    }
}

TEST(MinisignVerifier, VerifiesIndependentlyMadeSignatureWithGivenKey) {
    support::TempDir dir;
    auto secret = support::generate_minisign_key(dir.path());
    support::write_text(dir / "installer.bin", "installer bytes");
    auto signature = support::minisign_signature_base64(dir / "installer.bin", secret);
    auto public_key = support::base64(support::read_text(dir / "other.pub"));
    auto check = update::prepare_minisign_check(signature, public_key);
    ASSERT_TRUE(check) << check.error().text;
    EXPECT_TRUE(update::verify_minisign_check(*check, "installer bytes"));
    auto wrong = update::verify_minisign_check(*check, "installer bytes!");
    EXPECT_FALSE(wrong);
    auto with_release_key = update::prepare_minisign_check(signature, built_in_public_key());
    ASSERT_TRUE(with_release_key);
    auto refused = update::verify_minisign_check(*with_release_key, "installer bytes");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text,
              "signature verification failed: signature key id does not match the public key");

    // A build given no release key trusts no signature, however well formed.
    auto keyless = detail::prepare_release_check(signature, "");
    ASSERT_FALSE(keyless);
    EXPECT_EQ(keyless.error().text, kNoReleaseKey);
    EXPECT_TRUE(detail::prepare_release_check(signature, public_key));
}

}  // namespace
}  // namespace native_update
