#pragma once
// The picture of the window that the snapshot switch asks for: written to the given path in
// the format its extension names; any failure is written instead to "<stem>.error.txt" beside
// it. Never stops the station. UI thread only.

#include <QPointer>
#include <QQuickWindow>

#include <filesystem>

namespace native_runtime {

// "<dir>/ui.png" gives "<dir>/ui.error.txt"; a name without extension gets ".error.txt"; a
// path ending in a separator or ".." is answered unchanged.
std::filesystem::path snapshot_error_path(const std::filesystem::path& path);

void export_snapshot(const std::filesystem::path& path, const QPointer<QQuickWindow>& window);

}  // namespace native_runtime
