#include "tests/support/fake_station_server.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace support {

struct FakeStationServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;  // guards everything below
    int ping_status = 200;
    std::string ping_body = R"({"status":"online"})";
    int upload_status = 200;
    std::deque<int> queued_upload_statuses;
    std::vector<Request> requests;
};

FakeStationServer::FakeStationServer() : FakeStationServer(0) {}

FakeStationServer::FakeStationServer(std::uint16_t port) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.server.Get("/api/v1/stations/ping/", [&impl](const httplib::Request& req,
                                                      httplib::Response& res) {
        std::lock_guard lock(impl.mutex);
        impl.requests.push_back({"GET", req.path, req.get_param_value("station_uuid"), "", "", ""});
        res.status = impl.ping_status;
        res.set_content(impl.ping_body, "application/json");
    });
    impl.server.Post("/api/v1/stations/upload_report/",
                     [&impl](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard lock(impl.mutex);
                         Request r{"POST", req.path, "", req.get_header_value("X-Lang"), "", ""};
                         if (req.has_file("file")) {
                             auto file = req.get_file_value("file");
                             r.file_name = file.filename;
                             r.file_content = file.content;
                         }
                         impl.requests.push_back(std::move(r));
                         res.status = impl.upload_status;
                         if (!impl.queued_upload_statuses.empty()) {
                             res.status = impl.queued_upload_statuses.front();
                             impl.queued_upload_statuses.pop_front();
                         }
                         res.set_content("{}", "application/json");
                     });
    if (port == 0) {
        port_ = static_cast<std::uint16_t>(impl.server.bind_to_any_port("127.0.0.1"));
    } else if (impl.server.bind_to_port("127.0.0.1", port)) {
        port_ = port;
    } else {
        return;  // taken: not listening, port() is 0
    }
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    for (int i = 0; i < 15000 && !impl.server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FakeStationServer::~FakeStationServer() {
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void FakeStationServer::set_ping_reply(int status, std::string body) {
    std::lock_guard lock(impl_->mutex);
    impl_->ping_status = status;
    impl_->ping_body = std::move(body);
}

void FakeStationServer::set_upload_status(int status) {
    std::lock_guard lock(impl_->mutex);
    impl_->upload_status = status;
}

void FakeStationServer::queue_upload_statuses(std::vector<int> statuses) {
    std::lock_guard lock(impl_->mutex);
    impl_->queued_upload_statuses.assign(statuses.begin(), statuses.end());
}

std::vector<FakeStationServer::Request> FakeStationServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

}  // namespace support
