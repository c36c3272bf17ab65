#pragma once
// One tap, one copy: a repeat (Повтор) of a label is let through only when no repeat of the
// same label is on its way and none ended within the quiet window before. A double tap, or a
// tap that a loaded renderer delivers twice, reaches the station as two requests well inside
// the window, so the second makes no second copy whatever the page's buttons showed; a
// deliberate further copy a moment later is a repeat like the first.
//
// Labels are named by the caller ("pack:<id>"). Any thread; the table sits behind its own
// mutex. Times come from the caller so tests can walk the clock.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace printer {

class RepeatWindow : public std::enable_shared_from_this<RepeatWindow> {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kQuiet{1000};

    explicit RepeatWindow(std::chrono::milliseconds quiet = kQuiet) : quiet_(quiet) {}

    // Held while a repeat is on its way; ends it (and starts the quiet window) when destroyed.
    class Claim {
      public:
        Claim(std::shared_ptr<RepeatWindow> window, std::string label)
            : window_(std::move(window)), label_(std::move(label)) {}
        Claim(Claim&&) = default;
        Claim& operator=(Claim&&) = delete;
        ~Claim() {
            if (!window_) return;
            if (sent_)
                window_->end(label_, Clock::now());
            else
                window_->forget(label_);
        }
        // The repeat was refused before any byte of it left: no copy is on its way, so the
        // next tap is not told of one, and may send at once.
        void nothing_sent() { sent_ = false; }

      private:
        std::shared_ptr<RepeatWindow> window_;
        std::string label_;
        bool sent_ = true;
    };

    // Whether a repeat of `label` may start at `now`; on true it is on its way until end().
    bool begin(const std::string& label, Clock::time_point now);
    // The repeat of `label` ended at `now`: the next one is let through `quiet` later.
    void end(const std::string& label, Clock::time_point now);

    // The repeat of `label` sent nothing: the next one may start at once.
    void forget(const std::string& label);

    // begin() at the present time, with the claim that ends it; none when it may not start.
    std::optional<Claim> claim(const std::string& label);

  private:
    struct Entry {
        bool on_its_way = false;
        Clock::time_point ended;
    };
    const std::chrono::milliseconds quiet_;
    std::mutex labels_mutex_;
    std::map<std::string, Entry> labels_;
};

}  // namespace printer
