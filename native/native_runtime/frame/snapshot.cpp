#include "native/native_runtime/frame/snapshot.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace native_runtime {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> write_snapshot(const fs::path& path,
                                          const QPointer<QQuickWindow>& window) {
    const fs::path parent = path.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return "create Native snapshot directory " + parent.string() + ": " + ec.message();
    }
    if (!window) return "Native window closed before snapshot";
    QImage image = window->grabWindow();
    if (image.isNull()) return "capture Native window: the window gave no picture";
    image = image.convertToFormat(QImage::Format_RGBA8888);

    // The format comes from the extension alone; an unknown one fails before any file exists.
    const QByteArray format = QByteArray::fromStdString(path.extension().string()).mid(1).toLower();
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        if (!QImageReader::supportedImageFormats().contains(format))
            return "save Native snapshot " + path.string() + ": unsupported image format";
        // A picture format the station reads but cannot write (GIF): the target is emptied,
        // so a picture left by an earlier run is not taken for this one.
        std::ofstream emptied(path, std::ios::binary | std::ios::trunc);
        return "save Native snapshot " + path.string() + ": the image writer cannot write " +
               format.toUpper().toStdString() + " images";
    }
    // Written beside the target and renamed over it, so whoever waits for the picture never
    // reads half of it.
    fs::path partial = path;
    partial += ".partial";
    QImageWriter writer(QString::fromStdString(partial.string()), format);
    if (!writer.write(image)) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return "save Native snapshot " + path.string() + ": " + writer.errorString().toStdString();
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec) return "save Native snapshot " + path.string() + ": " + ec.message();
    return std::nullopt;
}

}  // namespace

fs::path snapshot_error_path(const fs::path& path) {
    // A folder named by a trailing separator or ".." has no stem to hang the text on.
    const fs::path name = path.filename();
    if (name.empty() || name == "..") return path;
    fs::path out = path;
    out.replace_extension();
    out += ".error.txt";
    return out;
}

void export_snapshot(const fs::path& path, const QPointer<QQuickWindow>& window) {
    auto failure = write_snapshot(path, window);
    if (!failure) return;
    std::ofstream out(snapshot_error_path(path), std::ios::binary | std::ios::trunc);
    out << *failure;
}

}  // namespace native_runtime
