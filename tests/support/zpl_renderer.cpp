/*
 * Turns ZPL jobs into grey pictures by exchanging files with a Node script. render_zpl writes all
 * jobs to one jobs.json, runs the script once, and reads the numbered pictures back in job order.
 * The first failure ends the whole call with an error, so a caller gets one picture per job or
 * none.
 */
#include "tests/support/zpl_renderer.h"

#include "core/json/strict.h"
#include "platform/process/process.h"
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace support {

namespace fs = std::filesystem;

namespace {

common::Result<GreyPicture> read_pgm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    GreyPicture p;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    // One whitespace byte parts the header from the pixels, and >> stops before it. Left unread,
    // it would shift every pixel by one.
    in.get();
    if (magic != "P5" || p.width <= 0 || p.height <= 0) {
        return common::fail("not a grey picture: " + path.string());
    }
    // The cast makes the product a size_t, not an int. A 464 by 320 picture takes 148480 bytes,
    // one per pixel.
    p.grey.resize(static_cast<size_t>(p.width) * p.height);
    in.read(reinterpret_cast<char*>(p.grey.data()), static_cast<std::streamsize>(p.grey.size()));
    if (!in) return common::fail("short picture " + path.string());
    return p;
}

}  // namespace

std::optional<fs::path> find_node() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / "node";
        // An empty PATH entry is skipped, not taken as the current directory. With PATH unset the
        // loop never runs.
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

common::Result<std::vector<GreyPicture>> render_zpl(const fs::path& node,
                                                    const std::vector<ZplRenderJob>& jobs,
                                                    const fs::path& work_dir) {
    const fs::path tool = fs::path(MORVENKAST_SOURCE_DIR) / "tests/core/generator/zpl_render";
    if (!fs::exists(tool / "node_modules/zpl-renderer-js")) {
        return common::fail("zpl-renderer-js is missing: run scripts/deps");
    }
    json::Json list = json::Json::array();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Job 0 goes to 0.pgm, job 1 to 1.pgm; the reading loop below rebuilds the same names, so
        // the two must agree.
        list.push_back({{"zpl", jobs[i].zpl},
                        {"widthMm", jobs[i].width_mm},
                        {"heightMm", jobs[i].height_mm},
                        {"dpmm", jobs[i].dots_per_mm},
                        {"out", (work_dir / (std::to_string(i) + ".pgm")).string()}});
    }
    write_text(work_dir / "jobs.json", list.dump());

    platform::process::SpawnOptions options;
    options.args = {(tool / "render.mjs").string(), (work_dir / "jobs.json").string()};
    options.working_dir = tool;
    auto child = platform::process::spawn(node, options);
    if (!child) return std::unexpected(child.error());
    auto done = child->wait_for(std::chrono::seconds(120));
    if (!done) return std::unexpected(done.error());
    // The wait can also end with the child still running, after 120 seconds; it is killed so that
    // it does not outlive the call.
    if (done->state != platform::process::WaitState::exited) {
        child->kill();
        return common::fail("renderer hung");
    }
    if (done->signal || done->exit_code != 0) {
        return common::fail("renderer failed: " + done->describe());
    }
    std::vector<GreyPicture> pictures;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto p = read_pgm(work_dir / (std::to_string(i) + ".pgm"));
        if (!p) return std::unexpected(p.error());
        pictures.push_back(std::move(*p));
    }
    return pictures;
}

}  // namespace support
