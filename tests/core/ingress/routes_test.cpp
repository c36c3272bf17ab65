#include "core/operational/database.h"
#include "tests/core/ingress/ingress_fixture.h"
#include "tests/support/raw_http.h"
#include "tests/support/unified_document.h"
#include "tests/support/wait_until.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

namespace {

using json::Json;

class IngressRoutes : public fixture::RunningIngress {
  protected:
    struct CurlReply {
        // Stays 0 when curl could not be run or printed nothing, so no expected status can match
        // by accident.
        int status = 0;
        std::string body;
    };

    // curl from `source_ip`, POSTing `body` to `path`.
    CurlReply curl_post(const std::string& path, const std::string& body,
                        const std::string& source_ip = "127.0.0.1") {
        // The body goes through a file, so it needs no shell quoting and is not bound by the
        // length of a command line; one test sends 4,000,000 bytes. Each call overwrites the file.
        std::filesystem::path file = dir_ / "curl-body.json";
        support::write_text(file, body);
        // The empty Expect header keeps curl from waiting for a 100 Continue before a large body,
        // --data-binary sends the bytes unchanged, and --interface sets the sender address the
        // listener sees.
        std::string command =
            "curl -s -S --max-time 10 -H 'Expect:' -H 'Content-Type: application/json' "
            "--interface " +
            source_ip + " --data-binary @" + file.string() +
            " -w '\\n%{http_code}' http://127.0.0.1:" + std::to_string(port()) + path;
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, n);
            ::pclose(pipe);
        }
        CurlReply reply;
        // The last newline is the one -w adds before the status, so newlines in the body do no
        // harm: {"error":"Forbidden"} followed by a newline and 403 splits into that body and 403.
        auto newline = out.rfind('\n');
        if (newline == std::string::npos) return reply;
        reply.body = out.substr(0, newline);
        reply.status = std::atoi(out.c_str() + newline + 1);
        return reply;
    }

    // Counts the stored jobs in the database itself, through a connection of its own, so a test
    // need not rely on the reply.
    std::int64_t print_jobs() {
        auto conn = operational::open_operational_db(dir_.path());
        auto rows = operational::query_json_rows(*conn, "SELECT count(*) AS n FROM print_jobs", {});
        return (*rows)[0]["n"].get<std::int64_t>();
    }

    static constexpr const char* kJob =
        R"({"type":"PRINT_JOB","job_id":"42","nomenclature_id":7,"nomenclature_name":"Сыр",)"
        R"("quantity":12,"quantity_unit":"kg","marking_date":"2024-05-14"})";
};

TEST_F(IngressRoutes, PrintJobIsTakenFromThisMachineAndTheConfiguredServerOnly) {
    // No server address has been set yet, so only this machine is accepted.
    auto refused = curl_post("/api/print_job", kJob, "127.0.0.2");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, R"({"error":"Forbidden"})");
    EXPECT_EQ(print_jobs(), 0);

    auto local = curl_post("/api/print_job", kJob);
    EXPECT_EQ(local.status, 200);
    EXPECT_EQ(local.body, R"({"job_id":42,"success":true})");
    EXPECT_EQ(event_names(),
              (std::vector<std::string>{"sync-complete", "data-updated", "print-jobs-updated"}));
    // The job is normalised on its way in: the id "42" becomes a number, 12 becomes 12.0, and the
    // missing batch number and article become empty strings.
    EXPECT_EQ(events_->events()[0].payload->dump(),
              R"({"job":{"batch_number":"","job_id":42,"marking_date":"2024-05-14",)"
              R"("nomenclature_article":"","nomenclature_id":7,"nomenclature_name":"Сыр",)"
              R"("quantity":12.0,"quantity_unit":"kg"},"success":true,"type":"print_job"})");
    EXPECT_EQ(log_lines("INFO").back(), "print job #42 accepted");

    // Only the host of the configured address counts, whatever scheme, port or path.
    set_server_ip("http://127.0.0.2:8000/api/v1");
    EXPECT_EQ(curl_post("/api/print_job", kJob, "127.0.0.2").status, 200);
    EXPECT_EQ(curl_post("/api/print_job", kJob, "127.0.0.3").status, 403);
    set_server_ip("localhost");
    EXPECT_EQ(curl_post("/api/print_job", kJob, "127.0.0.2").status, 403);
    EXPECT_EQ(print_jobs(), 1);

    auto bad = curl_post("/api/print_job", R"({"type":"PRINT_JOB","job_id":0})");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, R"({"error":"Job missing job_id"})");
    auto not_json = curl_post("/api/print_job", "{nope");
    EXPECT_EQ(not_json.status, 400);
    EXPECT_NE(log_lines("WARN").back().find("print job decode failed: "), std::string::npos);
}

TEST_F(IngressRoutes, SyncPushImportsTheDocumentAndTellsTheFrontEnd) {
    set_server_ip("127.0.0.2");
    Json document = support::make_unified_document();
    // The document carries a full URL; the first event below must show only its host as serverIp.
    document["station"]["server_url"] = "http://127.0.0.2:8000";
    httplib::Client client("127.0.0.1", port());
    // The import takes seconds under a sanitizer on a busy machine: the reply is waited for.
    client.set_read_timeout(std::chrono::minutes(2));
    auto reply = client.Post("/api/full_sync", document.dump(), "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, R"({"message":"Sync completed","success":true})");
    EXPECT_EQ(syncs_.load(), 1);
    // The whole list is compared, so the order of the events counts as well as their names; the
    // indexes used below rely on it.
    EXPECT_EQ(event_names(), (std::vector<std::string>{"printer-config-updated", "sync-complete",
                                                       "data-updated", "server-status-updated"}));
    auto events = events_->events();
    EXPECT_EQ((*events[0].payload)["serverIp"], "127.0.0.2");
    EXPECT_EQ(events[1].payload->dump(),
              R"({"message":"full_sync processed successfully.","success":true})");
    EXPECT_EQ(events[3].payload->dump(), R"({"source":"ingress","status":"connected"})");
    EXPECT_EQ(log_lines("INFO").back(), "full_sync sync completed: 351 master rows");

    // The server pushes the same document from its own address, to the other path.
    auto again = curl_post("/api/sync_db/", document.dump(), "127.0.0.2");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(syncs_.load(), 2);
}

TEST_F(IngressRoutes, FailedSynchronisationsAnswer500AndChangeNothing) {
    // A repeated key makes the document undecodable. On this route that is a 500, whereas a print
    // job that cannot be decoded gets a 400.
    auto not_json = curl_post("/api/full_sync", "{\"meta\": 1, \"meta\": 2}");
    EXPECT_EQ(not_json.status, 500);
    EXPECT_NE(not_json.body.find("duplicate"), std::string::npos) << not_json.body;
    EXPECT_TRUE(log_lines("WARN").back().starts_with("sync body decode failed: "));

    support::UnifiedDocumentShape newer;
    newer.min_client_version = "3.0.0";
    auto refused = curl_post("/api/full_sync", support::make_unified_document(newer).dump());
    EXPECT_EQ(refused.status, 500);
    // The body is parsed before comparing, so the check does not depend on how the JSON escapes
    // the Cyrillic text.
    EXPECT_EQ(Json::parse(refused.body)["error"],
              "Версия клиента 2.0.4 устарела. Минимальная совместимая версия: 3.0.0. Обновите "
              "Morvenkast перед синхронизацией.");
    EXPECT_TRUE(log_lines("ERROR").back().starts_with("sync import failed: "));
    // These checks cover both failures above: no event, no counted synchronisation and no identity
    // file.
    EXPECT_TRUE(event_names().empty());
    EXPECT_EQ(syncs_.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "identity.json"));
}

TEST_F(IngressRoutes, SnapshotOnlyForProgramsOnThisMachine) {
    ASSERT_EQ(
        curl_post("/api/full_sync", support::make_unified_document({.products = 3}).dump()).status,
        200);
    set_server_ip("127.0.0.2");
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(std::chrono::minutes(2));
    auto local = client.Get("/api/full_sync");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->status, 200);
    auto snapshot = Json::parse(local->body);
    EXPECT_EQ(snapshot["nomenclature"].size(), 3u);
    EXPECT_EQ(snapshot["containers"].size(), 12u);

    auto remote = support::raw_request(port(), "GET /api/full_sync HTTP/1.1\r\n\r\n", "127.0.0.2");
    EXPECT_EQ(remote.status, 403);
    EXPECT_EQ(remote.body, R"({"error":"Forbidden"})");
}

TEST_F(IngressRoutes, RefusedSenderGetsItsReplyWhileStillSending) {
    // The listener answers before reading the body; the client is still sending it.
    auto reply = curl_post("/api/full_sync", std::string(4'000'000, ' '), "127.0.0.2");
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body, R"({"error":"Forbidden"})");

    // The worst instant: the sender starts its body only once the listener has answered. A
    // client whose send fails may give up without reading what came back (curl does), so the
    // listener must take the body, as much as it drops after a reply, without resetting.
    // The linger outlasts any delay of this thread on a busy machine.
    state_.reset();
    auto config = fixture::short_waits();
    config.linger = std::chrono::seconds(60);
    start(config);
    // Taken before connecting, so the rise waited for below can only come from the `late`
    // connection. That connection has sent nothing by then: the sender's address is enough for a
    // refusal.
    const auto answered_before = state_->completed_requests.load();
    support::RawHttpConnection late(port(), "127.0.0.2");
    ASSERT_TRUE(
        support::wait_until([&] { return state_->completed_requests.load() > answered_before; },
                            std::chrono::seconds(30)));
    const std::string body(512 * 1024, ' ');
    EXPECT_TRUE(late.send("POST /api/full_sync HTTP/1.1\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body))
        << "the connection was reset while the sender sent its body";
    auto answered = late.read_reply(std::chrono::seconds(30));
    EXPECT_EQ(answered.status, 403);
    EXPECT_EQ(answered.body, R"({"error":"Forbidden"})");
}

TEST_F(IngressRoutes, RepeatedRefusalWarningsAreLimited) {
    state_.reset();
    auto config = fixture::short_waits();
    config.warnings_per_window = 3;
    start(config);
    // The limit applies to the log and not to the replies: all eight requests get their 403, but
    // only three warnings are written.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(support::raw_request(port(), "POST /api/print_job HTTP/1.1\r\n\r\n", "127.0.0.2")
                      .status,
                  403);
    }
    auto warnings = log_lines("WARN");
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "sync ingress refused sender 127.0.0.2");
}

}  // namespace
