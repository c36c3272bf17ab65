// queue_seed <data dir> <job>...: brings the station's back end up on the data folder,
// registers one queued label job per <job>, prints their ids one per line in that order and
// shuts down. The station started afterwards finds them queued and delivers them itself,
// oldest first.
//   <job> = <port>:<label>[:<bytes>]  a ZPL label whose field reads <label>, for the TCP printer
//                                     on 127.0.0.1:<port>, padded to <bytes> when given
#include "native/native_ui/services.h"
#include "tests/native/queue/queue_fixture.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct JobSpec {
    std::uint16_t port = 0;
    std::string label;
    std::size_t size = 0;
};

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<JobSpec> parse_job(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto port = number<std::uint16_t>(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    const auto second = rest.find(':');
    JobSpec spec{port.value_or(0), std::string(rest.substr(0, second)), 0};
    if (second != std::string_view::npos) {
        const auto size = number<std::size_t>(rest.substr(second + 1));
        if (!size) return std::nullopt;
        spec.size = *size;
    }
    if (spec.port == 0 || spec.label.empty()) return std::nullopt;
    return spec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: queue_seed <data dir> <port>:<label>[:<bytes>]...\n");
        return 2;
    }
    std::vector<JobSpec> jobs;
    for (int i = 2; i < argc; ++i) {
        auto spec = parse_job(argv[i]);
        if (!spec) {
            std::fprintf(stderr, "queue_seed: not a job: %s\n", argv[i]);
            return 2;
        }
        jobs.push_back(std::move(*spec));
    }
    auto services = native_ui::build_services(argv[1], [](native_ui::RuntimeEvent) {});
    if (!services) {
        std::fprintf(stderr, "queue_seed: %s\n", services.error().text.c_str());
        return 1;
    }
    int status = 0;
    for (const auto& job : jobs) {
        const std::string id = queue_test::register_label_job(
            services->station->printers()->store(), job.port, job.label, job.size);
        if (id.empty()) {
            std::fprintf(stderr, "queue_seed: registering %s failed\n", job.label.c_str());
            status = 1;
            break;
        }
        std::printf("%s\n", id.c_str());
    }
    services->station->shutdown();
    return status;
}
