#include "tests/native/native_update/updater_fixture.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace native_update {

UpdaterTest::UpdaterTest() {
    support::write_text(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    endpoint.emplace("MORVENKAST_NATIVE_UPDATE_ENDPOINT", feed->url("/native-latest.json").c_str());
    auto made = startup_update_state(data, false);
    EXPECT_TRUE(made) << made.error().text;
    if (made) context = *made;
    context.program = program;
}

SignedPackage UpdaterTest::make_package(const std::string& version, const std::string& station,
                                        const stdfs::path& signer) {
    const stdfs::path file = root / ("build-" + version + ".zip");
    support::write_zip(
        file, {{".morvenkast-update.json",
                R"({"schema": 1, "version": ")" + version + R"(", "platform": "windows-x86_64"})"},
               {"morvenkast-native", station, false, true}});
    SignedPackage out;
    out.bytes = support::read_text(file);
    out.artifact.url = feed->url("/packages/" + version + ".mkupdate");
    out.artifact.size = out.bytes.size();
    out.artifact.sha256 = support::sha256_hex_of_file(file);
    out.artifact.signature = support::minisign_signature_base64(
        file, signer.empty() ? support::test_update_secret_key() : signer);
    return out;
}

std::string UpdaterTest::manifest_json(const std::string& version, const NativeUpdateArtifact& a,
                                       const std::string& notes) {
    nlohmann::ordered_json doc = {{"schema", 1},
                                  {"version", version},
                                  {"notes", notes},
                                  {"publishedAt", "2026-12-01T08:00:00Z"},
                                  {"platforms",
                                   {{"windows-x86_64",
                                     {{"url", a.url},
                                      {"signature", a.signature},
                                      {"sha256", a.sha256},
                                      {"size", a.size},
                                      {"format", "portable-zip"}}}}}};
    return doc.dump(2);
}

void UpdaterTest::publish(const std::string& version, const SignedPackage& package) {
    feed->serve("/native-latest.json", {.body = manifest_json(version, package.artifact)});
    feed->serve("/packages/" + version + ".mkupdate", {.body = package.bytes});
}

}  // namespace native_update
