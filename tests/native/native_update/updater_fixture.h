#pragma once
// A station's update client on a temporary data folder, a loopback release feed and packages
// signed with the test release key.

#include "native/native_update/updater.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_feed.h"
#include "tests/support/update_package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace native_update {

namespace stdfs = std::filesystem;

struct SignedPackage {
    std::string bytes;
    NativeUpdateArtifact artifact;
};

class UpdaterTest : public ::testing::Test {
  protected:
    UpdaterTest();

    support::TempDir root;
    stdfs::path data = root / "data";
    // The station this client updates lives in a folder of its own: an update walks the folder
    // it would replace, and the test program's folder is shared with every other test run from
    // it at the same time.
    stdfs::path program = root / "install" / "morvenkast-native";
    support::ScopedEnv insecure{"MORVENKAST_UPDATE_ALLOW_INSECURE", "1"};
    std::optional<support::ScopedEnv> endpoint;
    std::unique_ptr<support::UpdateFeed> feed = std::make_unique<support::UpdateFeed>();
    UpdateContext context;

    // A package whose signed metadata names `version`, with its artefact (url on the feed).
    SignedPackage make_package(const std::string& version, const std::string& station = "v2",
                               const stdfs::path& signer = {});
    static std::string manifest_json(const std::string& version, const NativeUpdateArtifact& a,
                                     const std::string& notes = "Новые весы");
    // Serves the manifest at "/native-latest.json" and the package at its artefact's path.
    void publish(const std::string& version, const SignedPackage& package);
    UpdaterSnapshot snapshot() const { return updater_state(context); }
};

}  // namespace native_update
