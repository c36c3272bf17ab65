/*
 * Runs an httplib server on a loopback port of the system's choosing and answers each GET from a
 * table the test fills. The constructor picks plain HTTP or TLS, installs one catch-all handler,
 * binds, and starts the listening thread. From then on serve() changes the table and requested()
 * reads the log while the server's threads use both, so one mutex covers the two. The destructor
 * stops the server and joins the thread before the shared state is freed.
 */
#include "tests/support/update_feed.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace support {

struct UpdateFeed::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;
    std::filesystem::path cert;
    // Guards replies and requested; the other members are set up by the constructor.
    mutable std::mutex mutex;
    std::map<std::string, FeedReply> replies;
    std::vector<std::string> requested;
};

UpdateFeed::UpdateFeed(const std::optional<std::filesystem::path>& tls_folder)
    : impl_(std::make_unique<Impl>()) {
    if (tls_folder) {
        impl_->cert = *tls_folder / "feed-cert.pem";
        const auto key = *tls_folder / "feed-key.pem";
        // The address is given as a subjectAltName because clients check an IP host against that
        // entry. The folder must exist already, and the key is left there beside the certificate.
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key.string() + "' -out '" + impl_->cert.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "openssl could not make a cert";
        impl_->server = std::make_unique<httplib::SSLServer>(impl_->cert.c_str(), key.c_str());
        impl_->tls = true;
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    // The handler and the thread hold this plain pointer. It stays valid because Impl lives on the
    // heap and the destructor joins the thread first.
    Impl* impl = impl_.get();
    impl_->server->Get(".*", [impl](const httplib::Request& request, httplib::Response& response) {
        FeedReply reply;
        {
            std::lock_guard lock(impl->mutex);
            // Logged before the look-up, so paths answered with 404 show up in requested() too.
            impl->requested.push_back(request.path);
            auto it = impl->replies.find(request.path);
            if (it == impl->replies.end()) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            // Copied so that the lock is not held while the body is sent; a later serve() affects
            // only later requests.
            reply = it->second;
        }
        response.status = reply.status;
        if (reply.location) response.set_header("Location", *reply.location);
        // The providers below run after this handler has returned, so they share ownership of the
        // body.
        auto body = std::make_shared<std::string>(reply.body);
        // This flag wins over declared_length when both are set. A body of 100000 bytes goes out
        // in pieces of 40000, 40000 and 20000, and the next call ends the stream.
        if (reply.without_length) {
            response.set_chunked_content_provider(
                "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset < body->size()) {
                        const std::size_t n = std::min<std::size_t>(40000, body->size() - offset);
                        sink.write(body->data() + offset, n);
                    } else {
                        sink.done();
                    }
                    return true;
                });
        } else if (reply.declared_length) {
            const std::size_t length = *reply.declared_length;
            response.set_content_provider(
                length, "application/octet-stream",
                [body, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // With a body of 10 bytes and a declared length of 100, 10 bytes are sent and
                    // the next call returns false, which makes httplib break off the reply. With
                    // 100 bytes and a declared 10, only the first 10 are sent.
                    const std::size_t end = std::min(body->size(), length);
                    if (offset < end) return sink.write(body->data() + offset, end - offset);
                    return false;
                });
        } else {
            response.set_content(reply.body, "application/octet-stream");
        }
    });
    // Bound here and not in the thread, so that url() has the port once the constructor is done.
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) ADD_FAILURE() << "the update feed could not bind a port";
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // A stop before the thread has begun listening would be lost, and the join would hang.
    while (!impl_->server->is_running()) std::this_thread::yield();
}

UpdateFeed::~UpdateFeed() {
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void UpdateFeed::serve(const std::string& path, FeedReply reply) {
    std::lock_guard lock(impl_->mutex);
    // Replaces an earlier reply for the same path.
    impl_->replies[path] = std::move(reply);
}

std::string UpdateFeed::url(const std::string& path) const {
    return std::string(impl_->tls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(impl_->port) + path;
}

// Empty for a feed on plain HTTP.
std::filesystem::path UpdateFeed::certificate() const {
    return impl_->cert;
}

std::vector<std::string> UpdateFeed::requested() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requested;
}

}  // namespace support
