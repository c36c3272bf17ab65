#include "webview/window/qt_window.h"

#include "webview/window/qt_file_dialog.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

// The page's renderer may end while the window stays: the memory killer takes it, or it
// crashes. The view then stays grey and the page's work (the pan, its labels) stops; so the
// window opens the page again by itself, at once the first time and a little later each time
// it ends again soon after, so that a renderer that cannot live does not take the processor.
class PageRevival {
  public:
    using Clock = std::chrono::steady_clock;

    // How long to wait before the page is opened again after an end at `now`.
    std::chrono::milliseconds next_wait(Clock::time_point now) {
        if (ends_ == 0 || now - last_end_ > kCalm) {
            wait_ = std::chrono::milliseconds(0);
        } else {
            wait_ = std::clamp(wait_ * 2, kFirstRepeat, kLongest);
        }
        last_end_ = now;
        ++ends_;
        return wait_;
    }

  private:
    static constexpr std::chrono::milliseconds kFirstRepeat{1000};
    static constexpr std::chrono::milliseconds kLongest{15'000};
    // An end this long after the last one counts as a first end again.
    static constexpr std::chrono::minutes kCalm{2};
    std::chrono::milliseconds wait_{0};
    Clock::time_point last_end_{};
    unsigned ends_ = 0;
};

const char* termination_text(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
        case QWebEnginePage::NormalTerminationStatus:
            return "ended";
        case QWebEnginePage::AbnormalTerminationStatus:
            return "ended abnormally";
        case QWebEnginePage::CrashedTerminationStatus:
            return "crashed";
        case QWebEnginePage::KilledTerminationStatus:
            return "was killed";
    }
    return "ended";
}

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
        QObject::connect(
            page, &QWebEnginePage::renderProcessTerminated, view_.get(),
            [this, page_url](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
                renderer_ended(page_url, status, exit_code);
            });
        view_->setPage(page);
        view_->setWindowTitle(QString::fromUtf8(
            config.product_name.data(), static_cast<qsizetype>(config.product_name.size())));
        view_->resize(config.window.width, config.window.height);
        view_->setUrl(page_url);
        QScreen* screen = view_->screen();
        const QRect screen_area = screen ? screen->geometry() : QRect();
        // A screen smaller than the usual minimum (a 1024×600 panel) still gets a whole
        // window: the page lays itself out down to that size.
        view_->setMinimumSize(
            screen_area.isEmpty() ? config.window.min_width
                                  : std::min(config.window.min_width, screen_area.width()),
            screen_area.isEmpty() ? config.window.min_height
                                  : std::min(config.window.min_height, screen_area.height()));
        if (config.window.fullscreen) {
            // Full screen is the window manager's doing; a kiosk station often has none, and
            // the X server then keeps the window at the size it asked for. Asking for the
            // screen's own area fills it either way.
            if (!screen_area.isEmpty()) view_->setGeometry(screen_area);
            // Maximised underneath, so leaving full screen gives a maximised window.
            view_->setWindowState(Qt::WindowMaximized | Qt::WindowFullScreen);
            if (screen) {
                QObject::connect(screen, &QScreen::geometryChanged, view_.get(),
                                 [view = view_.get()](const QRect& area) {
                                     if (view->isFullScreen()) view->setGeometry(area);
                                 });
            }
        }
        view_->show();
    }

    std::shared_ptr<shell::FileDialog> file_dialog() override {
        return make_qt_file_dialog(view_.get());
    }

    ~QtHost() override { view_.reset(); }

  private:
    // Opens the page again on its first address (the one with the launch token), so it starts
    // as at the window's opening: the page itself sees to what it owes (the load on the pan,
    // its labels).
    void renderer_ended(const QUrl& page_url, QWebEnginePage::RenderProcessTerminationStatus status,
                        int exit_code) {
        if (QCoreApplication::closingDown() || loop_.ended()) return;
        const auto wait = revival_.next_wait(PageRevival::Clock::now());
        std::fprintf(stderr,
                     "morvenkast: the window's page renderer %s (exit code %d); the page opens "
                     "again in %lld ms\n",
                     termination_text(status), exit_code, static_cast<long long>(wait.count()));
        std::fflush(stderr);
        QTimer::singleShot(wait, view_.get(), [view = view_.get(), page_url] {
            if (!QCoreApplication::closingDown()) view->setUrl(page_url);
        });
    }

    QApplication app_;
    QtLoop loop_;
    std::unique_ptr<StationView> view_;
    PageRevival revival_;
};

// Adds a flag to those Qt WebEngine hands to Chromium, after any the environment gives; a
// flag the environment already gives (`name`, "--log-level" of "--log-level=3") is left as
// given there.
void add_chromium_flag(std::string_view flag, std::string_view name = {}) {
    std::string flags;
    if (const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"); given && *given) {
        flags = given;
        if (flags.find(name.empty() ? flag : name) != std::string::npos) return;
        flags += ' ';
    }
    flags += flag;
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

std::unique_ptr<shell::WindowHost> make_qt_host(int& argc, char** argv) {
    // Chromium refuses its sandbox for the root user; stations run as a normal user. The
    // switch goes to the engine as its own command-line flag: Qt's environment variable for it
    // also printed "Sandboxing disabled by user." at every start, which no user chose.
    if (::geteuid() == 0) add_chromium_flag("--no-sandbox");
    // Chromium's own error lines are notes for its developers, such as the GPU process's
    // "Failed to send GpuControl.CreateCommandBuffer" when it starts again on a machine without
    // a GPU and the engine draws on in software: only its fatal ones reach the terminal. The
    // page's own console messages ("js: ...") are Qt's and stay. QTWEBENGINE_CHROMIUM_FLAGS
    // with a --log-level of its own decides instead.
    add_chromium_flag("--log-level=3", "--log-level");
    // The engine's account of its graphics set-up at every start is for Qt's developers, not
    // for operators or integrators; QT_LOGGING_RULES="qt.webenginecontext.info=true" brings it
    // back, as that variable overrides these rules.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    return std::make_unique<QtHost>(argc, argv);
}

}  // namespace window
