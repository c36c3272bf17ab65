#include "webview/window/qt_window.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <cstdlib>

namespace window {

namespace {

class QtLoop final : public shell::MainLoop {
  public:
    bool post(std::function<void()> task) override {
        if (ended_.load()) return false;
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
        return true;
    }
    int run() override {
        const int code = QApplication::exec();
        ended_.store(true);
        return code;
    }
    void quit(int code) override {
        QMetaObject::invokeMethod(
            qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }
    bool ended() const override { return ended_.load(); }

  private:
    std::atomic<bool> ended_{false};
};

// Keeps the view on the shell's origin: a link or script cannot take the station's window to
// another site.
class StationPage final : public QWebEnginePage {
  public:
    StationPage(QString origin, QObject* parent)
        : QWebEnginePage(parent), origin_(std::move(origin)) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return url.toString().startsWith(origin_ + "/");
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    QString origin_;
};

class StationView final : public QWebEngineView {
  public:
    explicit StationView(std::function<void()> on_close) : on_close_(std::move(on_close)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        on_close_();
    }

  private:
    std::function<void()> on_close_;
};

class QtHost final : public shell::WindowHost {
  public:
    QtHost(int& argc, char** argv) : app_(argc, argv) {}
    shell::MainLoop& loop() override { return loop_; }

    void open(const shell::ShellConfig& config, const std::string& url,
              std::function<void()> on_close_requested) override {
        view_ = std::make_unique<StationView>(on_close_requested);
        const QUrl page_url(QString::fromStdString(url));
        auto* page = new StationPage(
            page_url.adjusted(QUrl::RemovePath | QUrl::RemoveFragment | QUrl::RemoveQuery)
                .toString(),
            view_.get());
        QObject::connect(page, &QWebEnginePage::windowCloseRequested,
                         [on_close_requested] { on_close_requested(); });
        view_->setPage(page);
        view_->setWindowTitle(QString::fromUtf8(
            config.product_name.data(), static_cast<qsizetype>(config.product_name.size())));
        view_->resize(config.window.width, config.window.height);
        view_->setMinimumSize(config.window.min_width, config.window.min_height);
        view_->setUrl(page_url);
        if (config.window.fullscreen) {
            // Maximised underneath, so leaving full screen gives a maximised window.
            view_->setWindowState(Qt::WindowMaximized | Qt::WindowFullScreen);
        }
        view_->show();
    }

    ~QtHost() override { view_.reset(); }

  private:
    QApplication app_;
    QtLoop loop_;
    std::unique_ptr<StationView> view_;
};

}  // namespace

std::unique_ptr<shell::WindowHost> make_qt_host(int& argc, char** argv) {
    // Chromium refuses its sandbox for the root user; stations run as a normal user.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    return std::make_unique<QtHost>(argc, argv);
}

}  // namespace window
