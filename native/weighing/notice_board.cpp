#include "native/weighing/notice_board.h"

#include <QVariantMap>

#include <algorithm>

namespace weighing {

namespace {

// A day of a busy line stays readable; older entries of the day go first.
constexpr qsizetype kLogLimit = 200;

}  // namespace

bool NoticeBoard::post(const QString& key, const QString& text, const QString& detail, bool lasting,
                       const QString& time, const QDate& day) {
    if (day != day_) {
        log_.clear();
        day_ = day;
    }
    const auto same =
        std::find_if(queue_.begin(), queue_.end(), [&](const Standing& n) { return n.key == key; });
    if (same != queue_.end()) {
        const bool shown = same == queue_.begin() && (same->text != text || same->detail != detail);
        same->text = text;
        same->detail = detail;
        return shown;
    }
    if (lasting && closed_lasting_.contains(key)) return false;
    Standing notice;
    notice.key = key;
    notice.text = text;
    notice.detail = detail;
    notice.lasting = lasting;
    queue_.push_back(std::move(notice));
    log_.prepend(QVariantMap{{QStringLiteral("time"), time},
                             {QStringLiteral("text"), text},
                             {QStringLiteral("detail"), detail}});
    if (log_.size() > kLogLimit) log_.removeLast();
    return queue_.size() == 1;
}

bool NoticeBoard::withdraw(const QString& key) {
    closed_lasting_.remove(key);
    const auto same =
        std::find_if(queue_.begin(), queue_.end(), [&](const Standing& n) { return n.key == key; });
    if (same == queue_.end()) return false;
    const bool front = same == queue_.begin();
    queue_.erase(same);
    return front;
}

bool NoticeBoard::close() {
    if (queue_.empty()) return false;
    if (queue_.front().lasting) closed_lasting_.insert(queue_.front().key);
    queue_.pop_front();
    return true;
}

}  // namespace weighing
