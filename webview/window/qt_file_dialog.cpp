/*
 * Turns a shell request into a modal Qt save or open dialog, and the URL it answers into a
 * cancelled, not-local or chosen outcome, with text passed as UTF-8 both ways.
 */
#include "webview/window/qt_file_dialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace window {

namespace {

QString qtext(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Morvenkast Report (*.mkr)"
QString filter_of(const shell::FileDialogRequest& request) {
    QStringList patterns;
    // Extensions come without the dot: "mkr" and "txt" give "(*.mkr *.txt)".
    for (const auto& extension : request.extensions) patterns << "*." + qtext(extension);
    return qtext(request.filter_name) + " (" + patterns.join(' ') + ")";
}

class QtFileDialog final : public shell::FileDialog {
  public:
    explicit QtFileDialog(QWidget* parent) : parent_(parent) {}

    shell::FileDialogOutcome show(const shell::FileDialogRequest& request) override {
        const QString filter = filter_of(request);
        QUrl chosen;
        if (request.kind == shell::FileDialogRequest::Kind::save) {
            chosen = QFileDialog::getSaveFileUrl(parent_, qtext(request.title),
                                                 QUrl::fromLocalFile(qtext(request.suggested_name)),
                                                 filter);
        } else {
            chosen = QFileDialog::getOpenFileUrl(parent_, qtext(request.title), QUrl(), filter);
        }
        // A dismissed dialog answers an empty URL, which is not a local file either, so this test
        // has to come first.
        if (chosen.isEmpty()) return {shell::FileDialogOutcome::Kind::cancelled, {}};
        if (!chosen.isLocalFile()) {
            return {shell::FileDialogOutcome::Kind::not_local, chosen.toString().toStdString()};
        }
        return {shell::FileDialogOutcome::Kind::chosen, chosen.toLocalFile().toStdString()};
    }

  private:
    // Turns null when the widget is destroyed, so a dialog object that outlives the window opens
    // without a parent rather than on a dangling pointer.
    QPointer<QWidget> parent_;
};

}  // namespace

std::shared_ptr<shell::FileDialog> make_qt_file_dialog(QWidget* parent) {
    return std::make_shared<QtFileDialog>(parent);
}

}  // namespace window
