#pragma once
// The warnings the operator has nothing to answer (the network, the scale, a file), as the
// window keeps them: one stands until its cause ends (withdrawn by its key) or the operator
// closes it; one that comes while another stands waits behind it, never replacing it unread; a
// warning whose key already stands or waits only brings its newer words. Each new one also goes
// into the day's list, which stays readable after the banner is gone. A closed warning that
// lasts until its cause ends (the scale's, which tries again every second) is not shown again
// before that end. UI thread.

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <deque>

namespace weighing {

class NoticeBoard {
  public:
    struct Notice {
        QString key;
        QString text;
        QString detail;
    };

    // True when the standing notice changed (the window shows the new front).
    bool post(const QString& key, const QString& text, const QString& detail, bool lasting,
              const QString& time, const QDate& day);
    bool withdraw(const QString& key);
    // The operator closed the standing notice: the next one stands.
    bool close();

    const Notice* front() const { return queue_.empty() ? nullptr : &queue_.front(); }
    int waiting() const { return queue_.empty() ? 0 : static_cast<int>(queue_.size()) - 1; }
    // The day's notices, newest first: {time, text, detail}.
    const QVariantList& log() const { return log_; }

  private:
    struct Standing : Notice {
        bool lasting = false;
    };
    std::deque<Standing> queue_;
    QSet<QString> closed_lasting_;
    QVariantList log_;
    QDate day_;
};

}  // namespace weighing
