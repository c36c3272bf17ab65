#pragma once
// The warnings the operator has nothing to answer (the network, the scale, a file), as the
// window keeps them: one stands until its cause ends (withdrawn by its key) or the operator
// closes it; one that comes while another stands waits behind it, never replacing it unread,
// even when it has the same cause (two files not written are two notices, each with its own
// file). The same warning again (same cause, same words) while it stands or waits is counted on
// it instead of queued. A lasting warning (the scale's, a condition that stays until it ends and
// is tried again every second) is one notice for the whole condition that only brings its
// newest words; once closed it is not shown again before that end. Each new warning also goes
// into the day's list, which stays readable after the banner is gone; a counted one counts there
// too. UI thread.

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <deque>

namespace weighing {

class NoticeBoard {
  public:
    struct Notice {
        QString key;
        QString text;
        QString detail;
        int count = 1;      // how often it came while it stood or waited
        QString last_time;  // when it came last
    };

    // True when the standing notice changed (the window shows the new front).
    bool post(const QString& key, const QString& text, const QString& detail, bool lasting,
              const QString& time, const QDate& day);
    bool withdraw(const QString& key);
    // The operator closed the standing notice: the next one stands.
    bool close();

    const Notice* front() const { return queue_.empty() ? nullptr : &queue_.front(); }
    int waiting() const { return queue_.empty() ? 0 : static_cast<int>(queue_.size()) - 1; }
    // The day's notices, newest first: {time, text, detail, count, last}.
    const QVariantList& log() const { return log_; }

  private:
    struct Standing : Notice {
        bool lasting = false;
        std::uint64_t entry = 0;  // its row of the day's list
    };
    void count_in_log(const Standing& notice);

    std::deque<Standing> queue_;
    QSet<QString> closed_lasting_;
    QVariantList log_;
    QDate day_;
    std::uint64_t next_entry_ = 1;
};

}  // namespace weighing
