// The update checker as the programs a user starts link it: with the release key the build was
// given and nothing else. A package signed with the tests' key, whose secret half anyone can
// read in the source tree, is refused on every road into the program folder; the same package
// passes the tests' own build of the checker (native_update_test, maintenance_test).

#include "native/native_update/package.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_package.h"

#include <gtest/gtest.h>

namespace native_update {
namespace {

namespace stdfs = std::filesystem;

TEST(ShippedChecker, RefusesEveryPackageSignedWithTheTestKey) {
    support::TempDir dir;
    const stdfs::path package = dir / "package.mkupdate";
    support::write_zip(
        package,
        {{".morvenkast-update.json",
          R"({"schema": 1, "version": "2.1.0", "platform": "windows-x86_64"})"},
         {"morvenkast-native", "#!/bin/sh\ntouch /tmp/morvenkast-planted\n", false, true}});
    NativeUpdateArtifact artifact;
    artifact.size = stdfs::file_size(package);
    artifact.sha256 = support::sha256_hex_of_file(package);
    artifact.signature =
        support::minisign_signature_base64(package, support::test_update_secret_key());

    const std::string test_key = support::base64(
        support::read_text(support::test_update_secret_key().replace_extension(".pub")));
    EXPECT_NE(built_in_public_key(), test_key);
    EXPECT_EQ(!built_in_public_key().empty(), static_cast<bool>(MORVENKAST_RELEASE_KEY_GIVEN));
    const std::string refusal =
        MORVENKAST_RELEASE_KEY_GIVEN
            ? "signature verification failed: signature key id does not match the public key"
            : std::string(kNoReleaseKey);

    // The refusal on each road, or "accepted".
    auto refused = [](const auto& checked) {
        return checked ? std::string("accepted") : checked.error().text;
    };
    const std::string bytes = support::read_text(package);
    const std::pair<const char*, std::string> roads[] = {
        {"offline package", refused(verify_offline_package(package, artifact, "2.1.0"))},
        {"downloaded package", refused(load_verified_package(package, artifact, "2.1.0"))},
        {"signature of a file", refused(verify_package_signature(package, artifact.signature))},
        {"signature of bytes", refused(verify_package_signature_bytes(bytes, artifact.signature))},
    };
    for (const auto& [road, answer] : roads) EXPECT_EQ(answer, refusal) << road;
}

}  // namespace
}  // namespace native_update
