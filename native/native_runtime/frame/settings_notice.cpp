/*
 * Builds the notice about problem settings files from texts held by the root state and adds it to
 * what is already shown. It also picks the text name for a printer that is not configured.
 */
#include "native/native_runtime/frame/settings_notice.h"

#include "core/persisted/scale_config.h"

namespace native_runtime {

QString settings_notice_text(const weighing::RootState& root,
                             const std::vector<persisted::SettingsFileProblem>& files) {
    // Which file and what to do in the window's language; the reader's own words, which name
    // the data folder's path, beneath.
    QStringList paragraphs;
    for (const auto& file : files) {
        // The scale file gets its own wording only while no scale is configured; otherwise it
        // reads like the other files.
        const bool no_scale = file.file == persisted::kScaleConfigFile && !root.scale_configured();
        // The cause is appended after arg() has run, so a "%1" inside it stays as it is.
        paragraphs << (no_scale ? root.scale_file_damaged_text()
                                : root.settings_file_damaged_text())
                              .arg(QString::fromStdString(file.file)) +
                          u'\n' + QString::fromStdString(file.cause);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

void show_settings_notice(weighing::RootState& root,
                          const std::vector<persisted::SettingsFileProblem>& files) {
    if (files.empty()) return;
    const QString shown = root.settings_notice_text();
    const QString added = settings_notice_text(root, files);
    // Appending keeps an earlier notice visible; a repeated call with the same files shows them
    // twice.
    root.set_settings_notice_text(shown.isEmpty() ? added : shown + QStringLiteral("\n\n") + added);
}

const char16_t* unconfigured_printer_text(const NativeRuntime& runtime) {
    return runtime.printer_config_problem ? u"printer_config_damaged_text"
                                          : u"printer_chip_unconfigured_text";
}

}  // namespace native_runtime
