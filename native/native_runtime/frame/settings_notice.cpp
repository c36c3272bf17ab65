#include "native/native_runtime/frame/settings_notice.h"

namespace native_runtime {

QString settings_notice_text(const weighing::RootState& root,
                             const std::vector<persisted::SettingsFileProblem>& files) {
    QStringList paragraphs;
    for (const auto& file : files)
        paragraphs << root.settings_file_damaged_text().arg(QString::fromStdString(file.file),
                                                            QString::fromStdString(file.cause));
    return paragraphs.join(QStringLiteral("\n\n"));
}

void show_settings_notice(weighing::RootState& root,
                          const std::vector<persisted::SettingsFileProblem>& files) {
    if (files.empty()) return;
    const QString shown = root.settings_notice_text();
    const QString added = settings_notice_text(root, files);
    root.set_settings_notice_text(shown.isEmpty() ? added : shown + QStringLiteral("\n\n") + added);
}

const char16_t* unconfigured_printer_text(const NativeRuntime& runtime) {
    return runtime.printer_config_problem ? u"printer_config_damaged_text"
                                          : u"printer_chip_unconfigured_text";
}

}  // namespace native_runtime
