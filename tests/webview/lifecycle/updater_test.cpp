// The update download against a loopback release feed, with packages signed by the minisign
// tool itself (an independent implementation of the signature format).

#include "webview/lifecycle/updater.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_package.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs downloads against a server on a thread of its own, with the app's event stream subscribed
// before a test begins. The handlers read package_ and latest_ when a request comes in, so a test
// may change either one between requests, but not during one.
class UpdateDownload : public testing::Test {
  protected:
    void SetUp() override {
        secret_key_ = support::generate_minisign_key(dir_.path());
        package_ = std::string(1000, '\0');
        // The values wrap at 256 (byte 37 is 259, stored as 3) and repeat every 256 bytes. A piece
        // of 400 is no multiple of that, so a lost or swapped piece changes the content.
        for (std::size_t i = 0; i < package_.size(); ++i) package_[i] = static_cast<char>(i * 7);

        // Sends the package in pieces of 400, 400 and 200 bytes.
        auto pieces = [this](size_t offset, size_t, httplib::DataSink& sink) {
            return sink.write(package_.data() + offset,
                              std::min<size_t>(400, package_.size() - offset));
        };
        feed_.Get("/pkg", [this, pieces](const httplib::Request&, httplib::Response& res) {
            // Giving the size makes the server announce a length of 1000, from which the client
            // can work out a percentage.
            res.set_content_provider(package_.size(), "application/octet-stream", pieces);
        });
        feed_.Get("/pkg-unsized", [this](const httplib::Request&, httplib::Response& res) {
            // A chunked reply carries no length, so the client learns the size when the transfer
            // ends.
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    // After the pieces at 0, 400 and 800 the provider is asked again at offset
                    // 1000 and has to end the reply itself.
                    if (offset >= package_.size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(package_.data() + offset,
                                      std::min<size_t>(400, package_.size() - offset));
                });
        });
        feed_.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(latest_, "application/json");
        });
        // Binding comes before the thread starts, so the port is known here; listening then blocks
        // until stop().
        port_ = feed_.bind_to_any_port("127.0.0.1");
        server_thread_ = std::jthread([this] { feed_.listen_after_bind(); });
        // Stopping a server that has not begun to listen would leave it listening forever.
        while (!feed_.is_running()) std::this_thread::yield();
        events_ = app_.events().subscribe();
    }
    // Lets the listening call return. Without it the join in the destructor of server_thread_
    // would wait forever.
    void TearDown() override { feed_.stop(); }

    // The data goes through a file because the signing helper takes a path. Each call overwrites
    // the file of the one before.
    std::string sign(const std::string& data) {
        support::write_text(dir_ / "signed", data);
        return support::minisign_signature_base64(dir_ / "signed", secret_key_);
    }

    lifecycle::Updater updater(std::uint64_t limit = 1 << 20) {
        lifecycle::UpdaterConfig config;
        config.endpoint = url("/latest.json");
        // This key has to be the partner of secret_key_, or nothing made by sign() would be
        // accepted.
        config.public_key = support::base64(support::read_text(dir_ / "other.pub"));
        config.max_package_bytes = limit;
        return lifecycle::Updater(config);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Fills the pending slot directly, with no check against the feed. The last field is the
    // package itself, still absent.
    void make_pending(const std::string& path, const std::string& signature) {
        state_.put_pending({"2.0.5", "fixes", url(path), signature, std::nullopt});
    }

    // Takes what is queued without waiting, which works because the download has sent its events
    // by the time it returns. Events taken here are gone, so a later call sees just the newer
    // ones.
    std::vector<json> drain_events() {
        std::vector<json> out;
        for (;;) {
            auto next = events_->wait_next(std::chrono::milliseconds(0));
            if (!next.data) return out;
            out.push_back(json::parse(*next.data));
        }
    }

    support::TempDir dir_;
    fs::path secret_key_;
    std::string package_;
    std::string latest_;
    httplib::Server feed_;
    // Declared after feed_ and the data the handlers use, so it is destroyed, and thereby joined,
    // before them.
    std::jthread server_thread_;
    int port_ = 0;
    // Must precede app_, which is built on it.
    shell::QueueLoop loop_;
    shell::App app_{loop_};
    std::shared_ptr<shell::EventSubscription> events_;
    lifecycle::UpdaterState state_;
};

TEST_F(UpdateDownload, VerifiedPackageIsKeptWithProgressAndDownloadedEvents) {
    make_pending("/pkg", sign(package_));
    auto reply = lifecycle::run_updater_download(app_, state_, updater());
    ASSERT_TRUE(reply) << reply.error().text;
    // The json type keeps its keys sorted, so the dumped text can be compared whole.
    EXPECT_EQ(reply->dump(), R"({"bytes":1000,"success":true,"version":"2.0.5"})");
    EXPECT_EQ(state_.peek_pending()->package, package_);

    auto events = drain_events();
    ASSERT_GE(events.size(), 2u);
    std::uint64_t last = 0;
    // How many progress events come depends on how the bytes arrive, so the loop checks what holds
    // for each one and leaves out the last event, which is the downloaded one.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        const auto& e = events[i];
        ASSERT_EQ(e["event"], "updater:progress");
        EXPECT_GT(e["payload"]["transferred"].get<std::uint64_t>(), last);
        last = e["payload"]["transferred"];
        EXPECT_EQ(e["payload"]["total"], 1000);
        // Of 1000 bytes, 400 transferred are 40 percent, hence the division by 10.
        EXPECT_DOUBLE_EQ(e["payload"]["percent"].get<double>(), last / 10.0);
        EXPECT_TRUE(e["payload"]["bytesPerSecond"].is_number_unsigned());
    }
    EXPECT_EQ(last, 1000u);
    EXPECT_EQ(events.back().dump(),
              R"({"event":"updater:downloaded","payload":{"version":"2.0.5"}})");

    // The kept bytes answer a second request: no progress is sent again.
    auto again = lifecycle::run_updater_download(app_, state_, updater());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dump(), R"({"alreadyDownloaded":true,"success":true,"version":"2.0.5"})");
    EXPECT_TRUE(drain_events().empty());
}

TEST_F(UpdateDownload, FailuresReportErrorEventAndLeaveUpdatePendingWithoutBytes) {
    struct Case {
        std::string path;
        std::string signature_of;
        std::uint64_t limit;
        std::string error;
    };
    const std::string other(1000, 'x');
    // The first signature is genuine but made for other data of the same length. The limit of 999
    // is one byte short of the package, tried both with an announced size and with one that shows
    // up only by counting. The last path has no handler.
    const Case cases[] = {
        {"/pkg", other, 1 << 20,
         "signature verification failed: signature does not match the data"},
        {"/pkg", package_, 999, "update package is larger than the limit of 999 bytes"},
        {"/pkg-unsized", package_, 999, "update package is larger than the limit of 999 bytes"},
        {"/nothing-here", package_, 1 << 20, "Download request failed with status: 404"},
    };
    for (const auto& c : cases) {
        // Replaces what the previous case left in the slot, so the cases do not depend on each
        // other.
        make_pending(c.path, sign(c.signature_of));
        auto reply = lifecycle::run_updater_download(app_, state_, updater(c.limit));
        ASSERT_FALSE(reply) << c.path;
        const std::string message = "Не удалось скачать обновление: " + c.error;
        EXPECT_EQ(reply.error().text, message);
        auto events = drain_events();
        ASSERT_FALSE(events.empty());
        // Progress may have been sent before the failure, so just the last event is compared.
        EXPECT_EQ(events.back(),
                  (json{{"event", "updater:error"}, {"payload", {{"message", message}}}}));
        auto pending = state_.peek_pending();
        ASSERT_TRUE(pending) << "a failed download can be repeated without a new check";
        // With bytes left here, the install step would take the failed package for a downloaded
        // one.
        EXPECT_FALSE(pending->package);
    }
}

TEST_F(UpdateDownload, UnsizedTransferReportsZeroTotalAndPercent) {
    make_pending("/pkg-unsized", sign(package_));
    ASSERT_TRUE(lifecycle::run_updater_download(app_, state_, updater()));
    auto events = drain_events();
    ASSERT_GE(events.size(), 2u);
    // The event before the closing one is the last progress; it still counts all the bytes.
    EXPECT_EQ(events[events.size() - 2]["payload"]["transferred"], 1000);
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i]["payload"]["total"], 0);
        EXPECT_EQ(events[i]["payload"]["percent"], 0.0);
    }
}

// With nothing pending no download begins, so the error is returned without an updater:error
// event.
TEST_F(UpdateDownload, WithoutPendingUpdateFailsQuietly) {
    auto reply = lifecycle::run_updater_download(app_, state_, updater());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text, "Нет подготовленного обновления. Сначала выполните проверку.");
    EXPECT_TRUE(drain_events().empty());
}

// The package is served and signed as in the passing test, but this config is given no key to
// check it with.
TEST_F(UpdateDownload, BuildWithoutKeyRefusesEveryPackage) {
    make_pending("/pkg", sign(package_));
    lifecycle::UpdaterConfig config;
    auto reply = lifecycle::run_updater_download(app_, state_, lifecycle::Updater(config));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text,
              "Не удалось скачать обновление: no release key was built in: this build refuses "
              "every update package");
}

TEST_F(UpdateDownload, CheckFindsOnlyNewerRelease) {
    auto feed = [&](const std::string& version) {
        latest_ =
            json{{"version", version},
                 {"notes", "fixes"},
                 {"platforms", {{"linux-x86_64", {{"url", url("/pkg")}, {"signature", "c2ln"}}}}}}
                .dump();
    };
    feed("2.0.5");
    auto found = updater().check("2.0.4");
    ASSERT_TRUE(found) << found.error().text;
    // The outer result tells whether the check worked, the inner one whether it found a newer
    // release.
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->version, "2.0.5");
    EXPECT_EQ((*found)->url, url("/pkg"));
    EXPECT_EQ((*found)->notes, "fixes");
    // The same version is no error: the check succeeds and holds nothing.
    feed("2.0.4");
    auto same = updater().check("2.0.4");
    ASSERT_TRUE(same);
    EXPECT_FALSE(*same);
    // A feed without platforms makes the check itself fail, although its version is newer.
    latest_ = R"({"version":"2.0.5"})";
    EXPECT_FALSE(updater().check("2.0.4"));
}

// The install step after a real download: the package is a small shell script standing in for
// the installer, which records the arguments it was started with next to itself.
class UpdateInstall : public UpdateDownload {
  protected:
    // The base has to run first, because it fills package_ as well; the server then hands out the
    // script set here.
    void SetUp() override {
        UpdateDownload::SetUp();
        // The arguments are written under a temporary name and then renamed, so a test that sees
        // the file "started" finds it complete.
        package_ =
            "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.tmp\"\n"
            "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\n";
    }
    common::Result<json> install(const fs::path& data_dir) {
        return lifecycle::run_updater_install(app_, state_, updater(), data_dir,
                                              [this] { ++installed_; });
    }
    // Has to stay void for ASSERT_TRUE, which on failure leaves this helper and not the calling
    // test.
    void download() {
        make_pending("/pkg", sign(package_));
        ASSERT_TRUE(lifecycle::run_updater_download(app_, state_, updater()));
    }
    int installed_ = 0;
};

TEST_F(UpdateInstall, BacksUpThenStartsTheVerifiedPackageAndEmptiesTheSlot) {
    download();
    const fs::path data = dir_ / "data";
    support::write_text(data / "printer-config.json", R"({"language":"de"})");
    auto reply = install(data);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ((*reply)["success"], true);
    const std::string id = (*reply)["backupId"];
    // The backup is named after 2.0.4, not after the pending 2.0.5.
    EXPECT_TRUE(id.starts_with("v2.0.4_")) << id;
    EXPECT_EQ(support::read_text(data / "backups" / id / "printer-config.json"),
              R"({"language":"de"})");
    EXPECT_EQ(installed_, 1);
    EXPECT_FALSE(state_.peek_pending());

    const fs::path written = data / "updates" / "pkg";
    EXPECT_EQ(support::read_text(written), package_);
    // Without the execute bit the system would refuse to start the written file.
    EXPECT_NE(fs::status(written).permissions() & fs::perms::owner_exec, fs::perms::none);
    const fs::path started = data / "updates" / "started";
    // The script runs as a process of its own, so its file may appear after the reply. The wait
    // gives up after 6000 rounds of 10 ms, about a minute.
    for (int i = 0; i < 6000 && !fs::exists(started); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(support::read_text(started), "/S\n") << "started as a silent installer";
}

TEST_F(UpdateInstall, RefusalsLeaveNoPendingUpdateAndInstallNothing) {
    auto nothing = install(dir_ / "data");
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().text, "Нет подготовленного обновления.");

    // Checked but not downloaded: refused once, then the update is gone.
    make_pending("/pkg", sign(package_));
    // Even a refused install takes the update out of the slot, so the next call finds nothing
    // pending.
    auto early = install(dir_ / "data");
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().text, "Обновление ещё не загружено.");
    EXPECT_EQ(install(dir_ / "data").error().text, "Нет подготовленного обновления.");

    // A data directory that cannot hold a backup: the backup's text, no installer.
    download();
    support::write_text(dir_ / "not-a-folder", "x");
    // The data directory is a regular file here, so no backup folder can be made below it. The
    // update is taken from the slot all the same.
    auto unbacked = install(dir_ / "not-a-folder");
    ASSERT_FALSE(unbacked);
    EXPECT_TRUE(unbacked.error().text.starts_with("failed to create")) << unbacked.error().text;
    EXPECT_FALSE(state_.peek_pending());
    EXPECT_EQ(installed_, 0);
    // The two refusals above were given this directory and must not have created it.
    EXPECT_FALSE(fs::exists(dir_ / "data" / "updates"));
    EXPECT_FALSE(fs::exists(dir_ / "data"));
}

TEST_F(UpdateInstall, PackageThatCannotStartFailsWithTheInstallText) {
    // These bytes are neither a program header nor a #! line, so the system cannot run them. They
    // are signed like any package, so the download still succeeds.
    package_ = std::string(64, '\x7f');
    download();
    auto reply = install(dir_ / "data");
    ASSERT_FALSE(reply);
    EXPECT_TRUE(
        reply.error().text.starts_with("Не удалось установить обновление: failed to start "))
        << reply.error().text;
    // The callback belongs to an installer that did start, so it is not called here.
    EXPECT_EQ(installed_, 0);
    // The backup was made before the installer was tried, so it stays for a rollback.
    auto backups = fs::directory_iterator(dir_ / "data" / "backups");
    // A default-made iterator marks the end, so being unequal to it means the folder has at least
    // one entry.
    EXPECT_NE(backups, fs::directory_iterator());
}

}  // namespace
