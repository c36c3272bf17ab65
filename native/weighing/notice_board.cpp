/*
 * Keeps a queue of warnings whose front is the one on display, beside a list of the day's warnings
 * with the newest row first. A post either updates a notice already queued or adds a new one to
 * both; post, withdraw and close return true when the caller has to redraw the front. The entry
 * number ties a queued notice to its list row, so a counted repeat reaches both. Closing a lasting
 * notice keeps its key, which mutes that cause until withdraw removes it.
 */
#include "native/weighing/notice_board.h"

#include <QVariantMap>

#include <algorithm>

namespace weighing {

namespace {

// A day of a busy line stays readable; older entries of the day go first.
constexpr qsizetype kLogLimit = 200;

const QString kEntry = QStringLiteral("entry");

}  // namespace

// QVariant gives its map by value, so the edited copy is stored back into the row. The row may be
// gone, cleared with an earlier day or cut by the limit; then nothing changes.
void NoticeBoard::count_in_log(const Standing& notice) {
    for (QVariant& row : log_) {
        QVariantMap entry = row.toMap();
        if (entry.value(kEntry).toULongLong() != notice.entry) continue;
        entry[QStringLiteral("count")] = notice.count;
        entry[QStringLiteral("last")] = notice.last_time;
        row = entry;
        return;
    }
}

bool NoticeBoard::post(const QString& key, const QString& text, const QString& detail, bool lasting,
                       const QString& time, const QDate& day) {
    // A new date empties the list but leaves the queue, whose notices are still unread.
    if (day != day_) {
        log_.clear();
        day_ = day;
    }
    if (lasting) {
        const auto same = std::find_if(queue_.begin(), queue_.end(),
                                       [&](const Standing& n) { return n.key == key; });
        if (same != queue_.end()) {
            // Compared before the new words are stored, or the difference would be lost.
            const bool shown =
                same == queue_.begin() && (same->text != text || same->detail != detail);
            same->text = text;
            same->detail = detail;
            return shown;
        }
        if (closed_lasting_.contains(key)) return false;
    } else {
        const auto again = std::find_if(queue_.begin(), queue_.end(), [&](const Standing& n) {
            return n.key == key && n.text == text && n.detail == detail;
        });
        if (again != queue_.end()) {
            ++again->count;
            again->last_time = time;
            count_in_log(*again);
            return again == queue_.begin();
        }
    }
    Standing notice;
    notice.key = key;
    notice.text = text;
    notice.detail = detail;
    notice.last_time = time;
    notice.lasting = lasting;
    notice.entry = next_entry_++;
    log_.prepend(QVariantMap{{QStringLiteral("time"), time},
                             {QStringLiteral("text"), text},
                             {QStringLiteral("detail"), detail},
                             {QStringLiteral("count"), 1},
                             {QStringLiteral("last"), time},
                             {kEntry, QVariant::fromValue(notice.entry)}});
    if (log_.size() > kLogLimit) log_.removeLast();
    queue_.push_back(std::move(notice));
    // Size one means the queue was empty, so this notice is the front.
    return queue_.size() == 1;
}

bool NoticeBoard::withdraw(const QString& key) {
    closed_lasting_.remove(key);
    // Every notice of the cause that ended goes, the standing one and those waiting.
    const bool front = !queue_.empty() && queue_.front().key == key;
    std::erase_if(queue_, [&](const Standing& n) { return n.key == key; });
    return front;
}

bool NoticeBoard::close() {
    if (queue_.empty()) return false;
    if (queue_.front().lasting) closed_lasting_.insert(queue_.front().key);
    queue_.pop_front();
    return true;
}

}  // namespace weighing
