// The update check and the signed package download against a loopback release feed.

#include "native/native_update/detail/update_http.h"
#include "tests/native/native_update/updater_fixture.h"
#include "tests/support/loopback_server.h"

#include <thread>
#include <vector>

namespace native_update {
namespace {

TEST_F(UpdaterTest, AFreshClientIsIdleAndANewerReleaseIsOffered) {
    // Taken before any check, so this is the state the screen shows at start.
    auto fresh = snapshot();
    EXPECT_EQ(fresh.state, "idle");
    EXPECT_EQ(fresh.message, "Готово к проверке обновлений");
    EXPECT_EQ(fresh.current_version, "2.0.4");
    EXPECT_EQ(fresh.total_bytes, 0u);

    // Only a newer version is offered, with its number and package size. For an equal or older
    // release the version stays empty and the size 0, though the release notes are still filled
    // in.
    struct Case {
        std::string version, state, message, available;
        bool sized;
    } cases[] = {
        {"2.0.5", "available", "Доступна версия 2.0.5", "2.0.5", true},
        {"2.0.4", "current", "Установлена актуальная версия", "", false},
        {"1.9.0", "current", "Установлена актуальная версия", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto package = make_package(c.version);
        publish(c.version, package);
        auto checked = check_for_update(context);
        ASSERT_TRUE(checked) << checked.error().text;
        EXPECT_EQ(checked->state, c.state);
        EXPECT_EQ(checked->message, c.message);
        EXPECT_EQ(checked->available_version, c.available);
        EXPECT_EQ(checked->release_notes, "Новые весы");
        EXPECT_EQ(checked->total_bytes, c.sized ? package.artifact.size : 0u);
        EXPECT_FALSE(checked->last_check.empty());
        // Even a release that is not newer is cached: a download is accepted.
        auto downloaded = download_package(context, {});
        EXPECT_TRUE(downloaded) << downloaded.error().text;
    }
}

// Runs a table of broken manifests through the check, with one acceptable manifest among them, and
// looks at both the returned error and the recorded state.
TEST_F(UpdaterTest, CheckFailuresAreRecordedAndKeepTheCachedRelease) {
    auto package = make_package("2.0.5");
    publish("2.0.5", package);
    auto first = check_for_update(context);
    ASSERT_TRUE(first) << first.error().text;
    // A package is staged before the table runs, so that the end of the test can show it is no
    // longer offered for installation.
    auto downloaded = download_package(context, {});
    ASSERT_TRUE(downloaded) << downloaded.error().text;
    const std::string staged = snapshot().staged_package;

    // A manifest of exactly 1 MiB is still read; the padding sits in the release notes.
    std::string exact = manifest_json("2.0.5", package.artifact, "");
    // The first manifest, with empty notes, measures everything but the padding. The letter n
    // takes one byte in JSON and needs no escape, so adding the difference in notes hits the limit
    // exactly.
    exact = manifest_json("2.0.5", package.artifact, std::string(1'048'576 - exact.size(), 'n'));
    ASSERT_EQ(exact.size(), 1'048'576u);

    // A manifest over the limit is refused in two places with two messages. A declared length of
    // 1,048,577 is enough by itself, although only ten bytes are in the body. Without a declared
    // length the bytes are counted as they arrive. The error is compared as a prefix, because some
    // messages go on with the reader's or the transport's own words.
    struct Case {
        const char* name;
        support::FeedReply reply;
        std::string error;  // empty: accepted
    } cases[] = {
        {"missing", {.status = 404, .body = "no"}, "request update manifest: HTTP status 404"},
        {"server error", {.status = 500, .body = "x"}, "request update manifest: HTTP status 500"},
        {"declared too long",
         {.body = std::string(10, ' '), .declared_length = 1'048'577},
         "update manifest exceeds the size limit"},
        {"streamed too long",
         {.body = std::string(1'048'577, ' '), .without_length = true},
         "update manifest exceeds size limit"},
        {"exactly the limit", {.body = exact, .without_length = true}, ""},
        {"broken off after the head",
         {.body = R"({"schema":)", .declared_length = 1000},
         "read update manifest: "},
        {"not json", {.body = "{"}, "parse manifest: "},
        {"redirect to plain http elsewhere",
         {.status = 302, .location = "http://updates.example/native-latest.json"},
         "request update manifest: redirect to http://updates.example/native-latest.json "
         "refused: update URL must use HTTPS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feed->serve("/native-latest.json", c.reply);
        auto checked = check_for_update(context);
        // Taken right after the check, so that the accepted case and the failures are both judged
        // by the state that this one call left.
        auto after = snapshot();
        if (c.error.empty()) {
            ASSERT_TRUE(checked) << checked.error().text;
            EXPECT_EQ(after.state, "available");
            continue;
        }
        ASSERT_FALSE(checked);
        EXPECT_TRUE(checked.error().text.starts_with(c.error)) << checked.error().text;
        EXPECT_EQ(after.state, "error");
        EXPECT_EQ(after.message, "Ошибка проверки обновлений");
        // The screen's last error is the same text that the caller received.
        EXPECT_EQ(after.last_error, checked.error().text);
    }
    // The successful check in the table emptied the staged path; the failures kept the rest.
    EXPECT_EQ(snapshot().available_version, "2.0.5");
    // The first download did stage a package, so the refusal below comes from the later check and
    // not from a download that never worked.
    EXPECT_NE(staged, "");
    auto install = install_update(context);
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error().text, "Нет проверенного пакета обновления");
}

TEST_F(UpdaterTest, OnlyHttpsOrAllowedLoopbackAddressesAreAsked) {
    // This address is neither https nor loopback, so it is refused with the settings the fixture
    // starts from.
    support::ScopedEnv plain("MORVENKAST_NATIVE_UPDATE_ENDPOINT",
                             "http://updates.example/native-latest.json");
    auto checked = check_for_update(context);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().text, "update URL must use HTTPS");

    support::ScopedEnv loopback("MORVENKAST_NATIVE_UPDATE_ENDPOINT",
                                feed->url("/native-latest.json").c_str());
    // The address now points at the loopback feed, but the variable that permits plain http is
    // cleared. Loopback alone is not enough.
    support::ScopedEnv secure("MORVENKAST_UPDATE_ALLOW_INSECURE", nullptr);
    checked = check_for_update(context);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().text, "update URL must use HTTPS");
    // The feed saw no request, so the address is judged before anything is sent.
    EXPECT_TRUE(feed->requested().empty());
}

TEST_F(UpdaterTest, HttpsFeedWithTheTestCertificateAndNoWayDownToHttp) {
    support::ScopedEnv secure("MORVENKAST_UPDATE_ALLOW_INSECURE", nullptr);
    support::UpdateFeed tls(root.path());
    // OpenSSL reads its trusted certificates from the file this variable names. Pointing it at the
    // feed's own certificate makes the https connection verifiable.
    support::ScopedEnv trust("SSL_CERT_FILE", tls.certificate().c_str());
    support::ScopedEnv address("MORVENKAST_NATIVE_UPDATE_ENDPOINT",
                               tls.url("/native-latest.json").c_str());
    // The manifest carries the address of the package, so that address is moved to the https feed
    // before the manifest is written. Insecure addresses are not allowed in this test.
    auto package = make_package("2.0.5");
    package.artifact.url = tls.url("/packages/2.0.5.mkupdate");
    tls.serve("/native-latest.json", {.body = manifest_json("2.0.5", package.artifact)});
    tls.serve("/packages/2.0.5.mkupdate", {.body = package.bytes});
    auto checked = check_for_update(context);
    ASSERT_TRUE(checked) << checked.error().text;
    auto downloaded = download_package(context, {});
    ASSERT_TRUE(downloaded) << downloaded.error().text;
    EXPECT_EQ(downloaded->state, "ready");

    // A redirect from the https feed down to plain http, even on this machine, is refused.
    tls.serve("/native-latest.json", {.status = 301, .location = feed->url("/native-latest.json")});
    // The plain feed has a good manifest ready. If the redirect were followed, the check could
    // succeed, so the failure must come from refusing the step down.
    feed->serve("/native-latest.json", {.body = manifest_json("2.0.5", package.artifact)});
    checked = check_for_update(context);
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().text.find("refused: update URL must use HTTPS"), std::string::npos)
        << checked.error().text;
    // The refusal comes before the redirect target is contacted.
    EXPECT_TRUE(feed->requested().empty());

    // A certificate nobody trusts is no feed.
    support::ScopedEnv distrust("SSL_CERT_FILE", (root / "no-such-bundle.pem").c_str());
    // Serving the manifest directly again takes the redirect away, which leaves the missing
    // certificate bundle as the cause of the failure.
    tls.serve("/native-latest.json", {.body = manifest_json("2.0.5", package.artifact)});
    checked = check_for_update(context);
    ASSERT_FALSE(checked);
    // Only the start is compared, since the rest is the transport's wording of the certificate
    // failure.
    EXPECT_TRUE(checked.error().text.starts_with("request update manifest: "))
        << checked.error().text;
}

TEST_F(UpdaterTest, DownloadStagesTheVerifiedPackageWithProgress) {
    auto package = make_package("2.0.5", std::string(300'000, 'x'));
    publish("2.0.5", package);
    // The response declares no length, so the total given to the progress callback has to come
    // from the manifest.
    feed->serve("/packages/2.0.5.mkupdate", {.body = package.bytes, .without_length = true});
    ASSERT_TRUE(check_for_update(context));
    std::vector<std::uint64_t> seen;
    auto downloaded = download_package(context, [&](std::uint64_t got, std::uint64_t total) {
        EXPECT_EQ(total, package.artifact.size);
        seen.push_back(got);
    });
    ASSERT_TRUE(downloaded) << downloaded.error().text;
    EXPECT_EQ(downloaded->state, "ready");
    EXPECT_EQ(downloaded->message, "Пакет проверен и готов к установке");
    EXPECT_EQ(downloaded->downloaded_bytes, package.artifact.size);
    ASSERT_FALSE(seen.empty());
    // The reported counts may repeat but never go back, and the last one is the full package size.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), package.artifact.size);
    const stdfs::path folder = data / "updates/staged/2.0.5";
    EXPECT_EQ(downloaded->staged_package, (folder / "package.mkupdate").string());
    EXPECT_EQ(support::read_text(folder / "package.mkupdate"), package.bytes);
    // The partial file stays beside the staged package after success, with the same bytes.
    EXPECT_EQ(support::read_text(folder / "package.mkupdate.part"), package.bytes);
}

TEST_F(UpdaterTest, DownloadRefusalsAndWhatTheyLeave) {
    // No check has run yet, so there is no release to download. This refusal leaves the state at
    // "idle", while the refusals in the table below set it to "error".
    auto missing = download_package(context, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Сначала выполните проверку обновлений");
    EXPECT_EQ(snapshot().state, "idle");

    auto package = make_package("2.0.5");
    publish("2.0.5", package);
    ASSERT_TRUE(check_for_update(context));
    const stdfs::path partial = data / "updates/staged/2.0.5/package.mkupdate.part";
    const stdfs::path staged = data / "updates/staged/2.0.5/package.mkupdate";
    support::TempDir keys;
    // This package is signed with a different key. Its size and hash agree with its own manifest
    // entry, so only the signature check can refuse it.
    auto stranger = make_package("2.0.5", "v2", support::generate_minisign_key(keys.path()));
    std::string flipped = package.bytes;
    // Flipping one bit keeps the length, so only the SHA-256 can tell the difference.
    flipped[flipped.size() / 2] ^= 1;

    // partial_left says whether the .part file is there after the refusal. It stays when the
    // connection breaks off and when the signature is refused. It is absent after a wrong size or
    // hash and after a 404.
    struct Case {
        const char* name;
        support::FeedReply reply;
        std::string error;  // empty: a signature refusal
        bool partial_left;
        const NativeUpdateArtifact* offered = nullptr;  // another manifest first
    } cases[] = {
        {"declared one byte more",
         {.body = package.bytes, .declared_length = package.bytes.size() + 1},
         "server package size does not match manifest",
         false},
        {"one byte too many",
         {.body = package.bytes + "x", .without_length = true},
         "downloaded package exceeds manifest size",
         false},
        {"one byte short",
         {.body = package.bytes.substr(1), .without_length = true},
         "update package size or SHA-256 mismatch",
         false},
        {"one wrong byte", {.body = flipped}, "update package size or SHA-256 mismatch", false},
        {"missing", {.status = 404}, "download update package: HTTP status 404", false},
        // Its whole length declared, the body broken off: the transport's word is only "Read".
        {"broken off with its whole length declared",
         {.body = package.bytes.substr(0, package.bytes.size() / 2),
          .declared_length = package.bytes.size()},
         "download update package: Read",
         true},
        {"another key's package", {.body = stranger.bytes}, "", true, &stranger.artifact},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that the check on the partial file speaks for the
        // current case alone.
        stdfs::remove(partial);
        // The size and hash checks come from the cached manifest, so the other key's package needs
        // its own manifest to get past them. This replaces the cached release for whatever
        // follows, which is why the case stands last.
        if (c.offered) {
            feed->serve("/native-latest.json", {.body = manifest_json("2.0.5", *c.offered)});
            ASSERT_TRUE(check_for_update(context));
        }
        feed->serve("/packages/2.0.5.mkupdate", c.reply);
        auto downloaded = download_package(context, {});
        ASSERT_FALSE(downloaded);
        if (c.error.empty()) {
            // The verifier's exact wording is left open here; the message only has to speak of the
            // signature.
            EXPECT_NE(downloaded.error().text.find("signature"), std::string::npos)
                << downloaded.error().text;
        } else {
            EXPECT_EQ(downloaded.error().text, c.error);
        }
        EXPECT_EQ(stdfs::exists(partial), c.partial_left);
        // No refused package may reach the name that an installation would use.
        EXPECT_FALSE(stdfs::exists(staged));
        auto after = snapshot();
        EXPECT_EQ(after.state, "error");
        EXPECT_EQ(after.message, "Пакет обновления отклонён");
        EXPECT_EQ(after.last_error, downloaded.error().text);
    }

    // A later good download ends "ready" and keeps the earlier failure's text.
    const std::string earlier = snapshot().last_error;
    // Puts the proper manifest back after the table ended on the other key's release.
    publish("2.0.5", package);
    ASSERT_TRUE(check_for_update(context));
    EXPECT_EQ(snapshot().last_error, "");  // the check begins by clearing it
    feed->serve("/packages/2.0.5.mkupdate", {.body = flipped});
    ASSERT_FALSE(download_package(context, {}));
    feed->serve("/packages/2.0.5.mkupdate", {.body = package.bytes});
    // The failed download did not drop the cached release, so a second attempt needs no new check.
    auto good = download_package(context, {});
    ASSERT_TRUE(good) << good.error().text;
    EXPECT_EQ(good->state, "ready");
    EXPECT_EQ(good->last_error, "update package size or SHA-256 mismatch");
    // Confirms that the table had left an error text. Without it, the empty text after the check
    // would prove nothing.
    EXPECT_FALSE(earlier.empty());
}

}  // namespace
}  // namespace native_update

// A feed that stops sending is told apart from one that hangs up, so the screen can say which.
TEST(UpdateFetch, AStalledFeedTimesOutAndAClosedOneDoesNot) {
    // fetch is called directly here without the updater fixture, so the test itself has to permit
    // the plain http loopback address.
    support::ScopedEnv insecure{"MORVENKAST_UPDATE_ALLOW_INSECURE", "1"};
    struct Case {
        const char* name;
        bool hang_up;
        bool timed_out;
    };
    for (const Case& c : {Case{"stalls after the head", false, true},
                          Case{"hangs up after the head", true, false}}) {
        support::LoopbackServer server;
        std::thread peer([&] {
            // The time limit lets the thread end, and the join below return, even if fetch never
            // connects.
            auto connection = server.accept(std::chrono::seconds(10));
            if (!connection) return;
            // The request is read before the answer is sent. Closing a socket with unread input
            // can reset the connection and cost the client the bytes already sent.
            connection->read_some(std::chrono::seconds(5));
            // The head promises 100 bytes and only the four of "part" follow, so the client has to
            // wait for 96 more.
            connection->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
            if (c.hang_up) {
                connection->close();
            } else {
                // The connection stays open for up to three seconds without sending, longer than
                // the client's read limit of one second, so the client gives up first.
                connection->read_some(std::chrono::seconds(3));
            }
        });
        std::string received;
        // The first callback is given the declared length, if there is one, and the second each
        // piece of the body. Both return ok, so a failure can only come from the transfer.
        const auto fetched = native_update::detail::fetch(
            "http://127.0.0.1:" + std::to_string(server.port()) + "/package",
            {[](std::optional<std::uint64_t>) { return common::ok(); },
             [&](std::string_view piece) {
                 received += piece;
                 return common::ok();
             }},
            {.connect = std::chrono::seconds(5), .read = std::chrono::seconds(1)});
        // The join comes before the first ASSERT. A failed ASSERT returns from the test, and
        // destroying a thread that is still joinable would end the whole program.
        peer.join();
        ASSERT_FALSE(fetched) << c.name;
        // What arrived before the failure was still handed on, so a caller can be left with part
        // of a body when fetch returns an error.
        EXPECT_EQ(received, "part") << c.name;
        // The words "timed out" must appear for the stall and must not appear when the peer closes
        // the connection.
        EXPECT_EQ(fetched.error().text.find("timed out") != std::string::npos, c.timed_out)
            << c.name << ": " << fetched.error().text;
    }
}
