// The print queue page and its confirmation dialog in the real station window: rows built by
// the runtime's own row builder, the runtime's group filter, clicks at item centres. The
// durable actions are recorded instead of run, so the tests see exactly what fires.
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/queue/print_queue.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QTest>

#include <algorithm>
#include <ostream>

// Failures show texts, not code units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace native_runtime {
namespace {

// Items of that objectName in the visual tree under `from` (repeated rows and loaded parts are
// children there, not QObject children), in tree order.
void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& out) {
    // The walk is pre-order: an item goes into `out` before its descendants, and `from` itself can
    // match. Nothing clears `out`, so the caller passes an empty list.
    if (from->objectName() == name) out << from;
    for (QQuickItem* child : from->childItems()) collect(child, name, out);
}

// Gives the first match in tree order. On an empty list `value(0)` returns a null pointer instead
// of failing, so a missing item comes back as null and the caller has to check before using it.
QQuickItem* child(QQuickItem* from, const QString& name) {
    QList<QQuickItem*> found;
    collect(from, name, found);
    return found.value(0);
}

// Builds a job whose fixed fields reappear in the expected texts: 2048 bytes show as "2.0 КБ",
// "zpl" and "tcp" as "ZPL / TCP", and attempt 2 as "Попытка 2". Change a value here and the
// id-line checks change with it.
printer::durable::DurableJobRecord record(std::string id, std::string state,
                                          std::string error = {}) {
    printer::durable::DurableJobRecord r;
    r.job_id = std::move(id);
    r.state = std::move(state);
    r.action_kind = "raw";
    r.payload_bytes = 2048;
    r.printer_id = "pack";
    r.printer_name = "Упаковочный";
    r.protocol = "zpl";
    r.connection = "tcp";
    r.attempt_count = 2;
    // An empty error leaves `last_error` as the record made it, so a job without an error differs
    // from one that stores an empty text.
    if (!error.empty()) r.last_error = std::move(error);
    return r;
}

class QueueScreen : public testing::Test {
  protected:
    // Brings the station to the queue page with recorders in place of the real actions, so a test
    // body can start with the page open and `fired` empty.
    explicit QueueScreen(int width = 1366, int height = 768) : station(width, height) {
        runtime.mode = Mode::ui_only;
        install_handlers(runtime);
        // The recorders go in after `install_handlers`, under names that stand for the durable
        // actions. In the opposite order the runtime's own handlers would be the last ones
        // installed and a click could run the real action.
        for (const char16_t* name : {u"resend_job", u"cancel_job", u"read_local_queue"}) {
            // `name` is captured by value because the loop variable changes; the literal it points
            // to lives for the whole program, so the pointer stays good when the handler runs
            // later.
            root().install(name, [this, name](const QVariantList& args) {
                // Writes a call as "name(first argument)". A call without arguments gives an
                // invalid QVariant, whose string is empty, so a refresh is recorded as
                // "read_local_queue()".
                fired << QString::fromUtf16(name) + u'(' + args.value(0).toString() + u')';
                return QVariant();
            });
        }
        root().set_current_page(1);
        station.settle();
    }

    weighing::RootState& root() { return station.root(); }

    // Columns place their rows when the window polishes before a frame; a grab draws one now.
    void polish() {
        station.settle();
        (void)station.window().grabWindow();
    }

    // Feeds jobs to the page through the runtime's `apply_print_queue`, with a summary counted
    // from their states. A state outside the four counted ones, such as "cancelled" or "sending",
    // adds to the total alone. Failed, queued, cancelled and uncertain together give total 4,
    // failed 1, uncertain 1, queued 1 and waiting 2.
    void show(std::vector<printer::durable::DurableJobRecord> jobs) {
        printer::durable::DurableSummary summary;
        for (const auto& j : jobs) {
            ++summary.total;
            if (j.state == "failed") ++summary.failed;
            if (j.state == "uncertain") ++summary.uncertain;
            if (j.state == "accepted") ++summary.accepted;
            if (j.state == "queued") ++summary.queued;
        }
        // The jobs are moved here, so the counting loop has to be finished before this line;
        // `jobs` is not read afterwards.
        QueueLoad load{summary, std::move(jobs)};
        // Jobs of no item's label wait by their state, as the queue's load counts them.
        load.waiting = summary.failed + summary.uncertain;
        apply_print_queue(root(), load, 0);
        station.settle();
    }

    // Every item of that objectName that is shown, in tree order.
    QList<QQuickItem*> shown(const QString& name) {
        // The sort below compares scene positions, which are stale until the columns have placed
        // their rows.
        polish();
        QList<QQuickItem*> all, out;
        collect(station.window().contentItem(), name, all);
        for (auto* item : all) {
            // `isVisible` is also false when a parent is hidden. Being scrolled out of the list
            // does not hide a row in this sense: the scrolling test gets cards on both sides of
            // the list's edge from here.
            if (item->isVisible()) out << item;
        }
        // Top to bottom as on screen: the repeater adds new items wherever it likes in the tree.
        std::stable_sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF(0, 0)).y() < b->mapToScene(QPointF(0, 0)).y();
        });
        return out;
    }

    // An absent item yields "<missing>", which makes a comparison fail with a readable text
    // instead of a crash. An item that exists without a `text` property yields an empty string.
    QString text_of(QQuickItem* row, const char* name) {
        auto* item = child(row, QString::fromUtf8(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    // Sends a real click to a point in the window, not to the item: whatever lies on top at that
    // point receives it. The dialog test relies on this to show that the rows beneath are covered.
    // The item must not be null and its centre must be within the window.
    void click(QQuickItem* item) {
        station.click_at(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
        station.settle();
    }

    // Declared before `runtime`, whose initialiser takes the station's root. Members are built in
    // declaration order and destroyed in reverse, so the root exists for as long as the runtime
    // does.
    native_test::StationWindow station;
    NativeRuntime runtime{station.root(), nullptr, Switches{}};
    // Recorded calls in the order they happened. Nothing empties it between steps, so a test with
    // several cases clears it itself.
    QStringList fired;
};

// Starts with the page before any load, then runs the groups over four jobs and ends with the busy
// state.
TEST_F(QueueScreen, GroupsCountFilterAndShowTheEmptyNote) {
    EXPECT_EQ(station.item(u"PrintQueueStatus"_qs)->property("text").toString(),
              u"Очередь ещё не загружена"_qs);
    EXPECT_EQ(station.item(u"PrintQueueGroupAll"_qs)->property("text").toString(), u"Все · 0"_qs);
    ASSERT_NE(station.item(u"PrintQueueEmptyNote"_qs), nullptr);

    // The cancelled job belongs to no group but "Все": the problem group holds failed and
    // uncertain, the active one holds queued, and 2 + 1 + 0 leaves one job that shows up only in
    // the full count of 4.
    show({record("a1111111-0000", "failed", "connection refused"), record("b2222222", "queued"),
          record("c3333333", "cancelled"), record("d4444444", "uncertain")});
    EXPECT_EQ(station.item(u"PrintQueueEmptyNote"_qs), nullptr);
    EXPECT_EQ(shown(u"PrintJobRow"_qs).size(), 4);
    struct Group {
        const char16_t* button;
        const char16_t* caption;
        int rows;
    };
    // "Все" comes last so that its 4 rows prove the filter is lifted again after the empty group.
    for (const auto& g : {Group{u"PrintQueueGroupProblems", u"Требуют решения · 2", 2},
                          Group{u"PrintQueueGroupActive", u"В работе · 1", 1},
                          Group{u"PrintQueueGroupAccepted", u"Принято · 0", 0},
                          Group{u"PrintQueueGroupAll", u"Все · 4", 4}}) {
        const QString name = QString::fromUtf16(g.button);
        EXPECT_EQ(station.item(name)->property("text").toString(), QString::fromUtf16(g.caption));
        // A non-zero scroll is set before the click; without it the check for 0 below would pass
        // even if choosing a group left the scroll alone.
        root().set_queue_scroll(-40);
        station.click(name);
        EXPECT_EQ(root().queue_scroll(), 0) << name.toStdString();
        EXPECT_EQ(shown(u"PrintJobRow"_qs).size(), g.rows) << name.toStdString();
        // The note must follow the filtered rows, not the whole queue: with 4 jobs loaded it still
        // appears for "Принято", which has none.
        EXPECT_EQ(station.item(u"PrintQueueEmptyNote"_qs) != nullptr, g.rows == 0);
    }
    root().set_language(u"en"_qs);
    // The group is set directly here, and it stays "accepted" for the busy checks below.
    root().set_queue_group(u"accepted"_qs);
    station.settle();
    EXPECT_EQ(station.item(u"PrintQueueEmptyTitle"_qs)->property("text").toString(),
              u"No jobs in this group"_qs);

    // While busy the refresh and group buttons take no click and say so.
    root().set_queue_busy(true);
    station.settle();
    EXPECT_EQ(station.item(u"PrintQueueRefresh"_qs)->property("caption").toString(),
              u"Working…"_qs);
    station.click(u"PrintQueueRefresh"_qs);
    station.click(u"PrintQueueGroupAll"_qs);
    // Still the group set before the busy flag, so the click on "Все" was ignored; the empty
    // `fired` shows the same for the refresh button.
    EXPECT_EQ(root().queue_group(), u"accepted"_qs);
    EXPECT_TRUE(fired.isEmpty());
    root().set_queue_busy(false);
    station.settle();
    // The same click works once the flag is cleared. This shows that the silence above came from
    // the busy state and not from a click that missed the button.
    station.click(u"PrintQueueRefresh"_qs);
    EXPECT_EQ(fired, QStringList{u"read_local_queue()"_qs});
}

// One job per state, in the same order as the table of cases, since rows and cases are matched by
// index.
TEST_F(QueueScreen, RowsShowTheirStateAndOnlyTheActionsThatApply) {
    show({record("f0000000-failed", "failed", "connection refused"),
          record("u0000000", "uncertain"), record("q0000000", "queued"),
          record("c0000000", "cancelled"), record("s0000000", "sending"),
          record("a0000000", "accepted")});
    struct Case {
        const char16_t* state;
        const char* border;
        const char* pill;
        // `retry_primary` says whether the retry button is the emphasised one and is compared only
        // where a retry is expected. The unconfirmed job has a retry that is not primary; its
        // question, checked in another test, warns of a duplicate label.
        bool retry, retry_primary, cancel, badge;
    };
    const Case cases[] = {
        {u"ОШИБКА", "#fca5a5", "#fef2f2", true, true, true, true},
        // An unconfirmed job says why even without a stored error.
        {u"НЕЯСНО", "#fcd34d", "#fffbeb", true, false, true, true},
        {u"ОЖИДАЕТ", "#e5e5e5", "#f5f5f5", false, false, true, false},
        {u"ОТМЕНЕНО", "#e5e5e5", "#f5f5f5", true, true, false, false},
        {u"ОТПРАВКА", "#e5e5e5", "#f5f5f5", false, false, false, false},
        {u"ПРИНЯТО", "#e5e5e5", "#ecfdf5", false, false, false, false},
    };
    const auto rows = shown(u"PrintJobRow"_qs);
    // Stops the test if a row is absent, because the loop indexes `rows` by the number of cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        QQuickItem* row = rows[static_cast<qsizetype>(i)];
        SCOPED_TRACE(QString::fromUtf16(c.state).toStdString());
        // Scrolled to the list's top: a card out of its view draws nothing.
        root().set_queue_scroll(-row->y());
        polish();
        EXPECT_EQ(text_of(row, "PrintJobStateText"), QString::fromUtf16(c.state));
        // `border` is a grouped property, so the colour has to be read from the object it returns.
        EXPECT_EQ(row->property("border").value<QObject*>()->property("color").value<QColor>(),
                  QColor(c.border));
        EXPECT_EQ(child(row, u"PrintJobStatePill"_qs)->property("color").value<QColor>(),
                  QColor(c.pill));
        auto* retry = child(row, u"PrintJobRetryButton"_qs);
        auto* cancel = child(row, u"PrintJobCancelButton"_qs);
        // A button that was never created and one that is hidden both count as not offered, hence
        // the null test before `isVisible`.
        EXPECT_EQ(retry && retry->isVisible(), c.retry);
        EXPECT_EQ(cancel && cancel->isVisible(), c.cancel);
        if (c.retry) {
            EXPECT_EQ(retry->property("primary").toBool(), c.retry_primary);
        }
        // Stricter than the buttons: where no badge is expected the item must not exist at all, so
        // a hidden one would fail.
        auto* badge = child(row, u"PrintJobStateBadge"_qs);
        EXPECT_EQ(badge != nullptr, c.badge);
    }
    QQuickItem* failed = rows[0];
    EXPECT_EQ(text_of(failed, "PrintJobTitle"), u"Упаковочный"_qs);
    EXPECT_EQ(text_of(failed, "PrintJobDetail"), u"Этикетка"_qs);
    // The id "f0000000-failed" is cut to the part before its dash, while the action handlers
    // receive the full id, as the confirmation test checks.
    EXPECT_EQ(text_of(failed, "PrintJobIdLine"),
              u"#f0000000 · ZPL / TCP · 2.0 КБ · Попытка 2 · нет данных"_qs);
    EXPECT_EQ(text_of(failed, "PrintJobStateBadgeText"),
              u"Принтер отказал в соединении: проверьте, что он включён, и его адрес в "
              u"настройках"_qs);
    // The stored error appears word for word on its own line, while the badge above carries the
    // explanation in the window's language.
    EXPECT_EQ(text_of(failed, "PrintJobError"), u"connection refused"_qs);
    // Retry left of cancel, 8 px apart, both flush right in the row.
    auto* retry = child(failed, u"PrintJobRetryButton"_qs);
    auto* cancel = child(failed, u"PrintJobCancelButton"_qs);
    const QPointF r = retry->mapToItem(failed, QPointF(0, 0));
    const QPointF k = cancel->mapToItem(failed, QPointF(0, 0));
    // Each button is 156 px wide, so the left edges lie 156 + 8 = 164 px apart. With the 16 px
    // margin, in a row 1000 px wide cancel starts at 828 and retry at 664.
    EXPECT_EQ(k.x() - r.x(), 156 + 8);
    EXPECT_EQ(k.x() + 156, failed->width() - 16);
    // Only the language changes; the jobs are not applied again. The existing row must follow by
    // itself: the button caption and the word for the attempt turn German, while the size and the
    // closing text stay as they were.
    root().set_language(u"de"_qs);
    station.settle();
    EXPECT_EQ(retry->property("caption").toString(), u"Wiederholen"_qs);
    EXPECT_EQ(text_of(failed, "PrintJobIdLine"),
              u"#f0000000 · ZPL / TCP · 2.0 КБ · Versuch 2 · нет данных"_qs);
}

TEST_F(QueueScreen, ARowAsksFirstAndOnlyTheConfirmationActs) {
    // Full-length ids matter here: the question shows the part before the first dash, but the
    // recorded call must carry the whole id, or the action would name a job that does not exist.
    show({record("u0000000-0000-4000-8000-000000000001", "uncertain", "no answer"),
          record("f0000000-0000-4000-8000-000000000002", "failed", "refused")});
    auto rows = shown(u"PrintJobRow"_qs);
    ASSERT_EQ(rows.size(), 2);

    struct Case {
        int row;
        const char* button;
        const char16_t* title;
        const char16_t* body;
        const char16_t* confirm;
        const char16_t* fired;
    };
    // Both buttons are tried on both states because the wording depends on the pair. For the
    // uncertain job the question warns that the printer may already have the label; for the failed
    // one it promises only the change in the queue.
    const Case cases[] = {
        {0, "PrintJobRetryButton", u"Повторить печать?",
         u"Принтер мог уже принять задание «Этикетка #u0000000». Повтор может создать дубликат "
         u"этикетки.",
         u"ПОВТОРИТЬ", u"resend_job(u0000000-0000-4000-8000-000000000001)"},
        {1, "PrintJobRetryButton", u"Повторить печать?",
         u"Задание «Этикетка #f0000000» будет поставлено в очередь повторно.", u"ПОВТОРИТЬ",
         u"resend_job(f0000000-0000-4000-8000-000000000002)"},
        {0, "PrintJobCancelButton", u"Отменить задание?",
         u"Задание «Этикетка #u0000000» будет удалено из очереди станции. Принтер мог уже "
         u"получить этикетку: забрать её оттуда станция не может.",
         u"ОТМЕНИТЬ", u"cancel_job(u0000000-0000-4000-8000-000000000001)"},
        {1, "PrintJobCancelButton", u"Отменить задание?",
         u"Задание «Этикетка #f0000000» будет удалено из активной очереди.", u"ОТМЕНИТЬ",
         u"cancel_job(f0000000-0000-4000-8000-000000000002)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Without this the calls of earlier cases would remain, and the comparison with a list of
        // exactly one entry would fail from the second case on.
        fired.clear();
        // Looked up anew in each pass, so the click goes to items that are in the tree now and not
        // to pointers kept from before the last dialog.
        rows = shown(u"PrintJobRow"_qs);
        click(child(rows[c.row], QString::fromUtf8(c.button)));
        // Fatal, because the lines below dereference the dialog's items, which cannot be found
        // while it is closed.
        ASSERT_TRUE(root().queue_confirm_visible());
        EXPECT_TRUE(fired.isEmpty());
        EXPECT_EQ(station.item(u"PrintJobConfirmTitle"_qs)->property("text").toString(),
                  QString::fromUtf16(c.title));
        EXPECT_EQ(station.item(u"PrintJobConfirmBody"_qs)->property("text").toString(),
                  QString::fromUtf16(c.body));
        EXPECT_EQ(station.item(u"PrintJobConfirmButton"_qs)->property("text").toString(),
                  QString::fromUtf16(c.confirm));

        // Neither the backdrop nor the rows beneath it take a tap while it is open.
        station.click_at(QPointF(20, 20));
        // Aims at the second row's cancel button through the open dialog. A tap that got through
        // could swap the job being asked about, and the exact call compared after the confirmation
        // would then differ.
        click(child(rows[1], u"PrintJobCancelButton"_qs));
        EXPECT_TRUE(root().queue_confirm_visible());
        EXPECT_TRUE(fired.isEmpty());

        station.click(u"PrintJobConfirmButton"_qs);
        EXPECT_FALSE(root().queue_confirm_visible());
        // Compares the whole list, so a second call, a wrong action or a shortened id each fail
        // here.
        EXPECT_EQ(fired, QStringList{QString::fromUtf16(c.fired)});
        EXPECT_EQ(station.item(u"PrintJobConfirmDialog"_qs), nullptr);
    }

    // Back closes without acting.
    fired.clear();
    click(child(shown(u"PrintJobRow"_qs)[1], u"PrintJobRetryButton"_qs));
    station.click(u"PrintJobConfirmBack"_qs);
    EXPECT_FALSE(root().queue_confirm_visible());
    EXPECT_TRUE(fired.isEmpty());

    // While the queue is busy the row buttons open nothing.
    root().set_queue_busy(true);
    station.settle();
    click(child(shown(u"PrintJobRow"_qs)[1], u"PrintJobRetryButton"_qs));
    EXPECT_FALSE(root().queue_confirm_visible());
}

// Three cards stand whole in a window of full-HD height.
class TallQueueScreen : public QueueScreen {
  protected:
    // Rows are clicked at their centres without scrolling first, so the buttons of the lowest card
    // must be on screen too.
    TallQueueScreen() : QueueScreen(1920, 1080) {}
};

// ПОВТОР on a label the paused printer holds leaves two held jobs of one pack: the repeat's
// card says it is the repeat, the second copy, in the window's language, and neither card
// repeats the printer's English words beneath its reason.
TEST_F(TallQueueScreen, TheRepeatOfAHeldLabelSaysItIsTheSecondCopy) {
    const std::string first = "a0000000-0000-4000-8000-000000000001";
    const std::string repeat = "b0000000-0000-4000-8000-000000000002";
    const char* held = "the printer is paused: the label will print when it is ready";
    // Built by hand instead of through `show()`, because the cards need idempotency keys and label
    // facts, which `show()` does not fill. The repeat is listed first and is therefore expected as
    // row 0.
    QueueLoad load{{}, {record(repeat, "uncertain", held), record(first, "uncertain", held)}};
    // The two records share state, error, printer and label facts, so besides id and position this
    // key is what tells them apart. The "native-repeat:" form must lead to the second-copy
    // wording, the "native-pack:" form to the plain one.
    load.jobs[0].idempotency_key = "native-repeat:5:0b6d2a52-0d39-4b59-9f7e-3a4f0c1d2e3f";
    load.jobs[1].idempotency_key = "native-pack:5";
    load.summary.total = 2;
    load.summary.uncertain = 2;
    // Both jobs get equal facts, as both print pack 5; any difference between the cards then has
    // to come from the key.
    for (const auto& id : {first, repeat}) {
        load.packs[id] = PackLabelFacts{"Колбаса Докторская", "5", 0.718};
        load.labels[id] = LabelFacts{"pack", "5", "Колбаса Докторская"};
    }
    struct Case {
        const char* language;
        const char16_t* repeat_detail;
        const char16_t* first_detail;
        const char16_t* repeat_question;
    };
    // The product name stays as stored in each language. What changes is the kind of label, the
    // number sign ("№5" or "Nr. 5"), the unit and the quotation marks.
    const Case cases[] = {
        {"ru", u"Повтор этикетки (вторая копия) · Колбаса Докторская · упаковка №5 · 0.718 кг",
         u"Этикетка · Колбаса Докторская · упаковка №5 · 0.718 кг",
         u"«Повтор (вторая копия): упаковка №5 · Колбаса Докторская»"},
        {"en", u"Label repeat (second copy) · Колбаса Докторская · pack №5 · 0.718 kg",
         u"Label · Колбаса Докторская · pack №5 · 0.718 kg",
         u"“Repeat (second copy): pack №5 · Колбаса Докторская”"},
        {"de",
         u"Etikettwiederholung (zweite Kopie) · Колбаса Докторская · Packung Nr. 5 · 0.718 kg",
         u"Etikett · Колбаса Докторская · Packung Nr. 5 · 0.718 kg",
         u"„Wiederholung (zweite Kopie): Packung Nr. 5 · Колбаса Докторская“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before the load is applied, so the rows are built with it already in
        // force.
        root().set_language(QString::fromUtf8(c.language));
        apply_print_queue(root(), load, 0);
        station.settle();
        auto rows = shown(u"PrintJobRow"_qs);
        ASSERT_EQ(rows.size(), 2);
        const auto detail = [&](QQuickItem* row) {
            return child(row, u"PrintJobDetail"_qs)->property("text").toString();
        };
        // Compares the beginning alone, since the detail may go on after the weight. The two
        // expected beginnings differ from the first word, so swapped rows would fail.
        EXPECT_TRUE(detail(rows[0]).startsWith(QString::fromUtf16(c.repeat_detail)))
            << detail(rows[0]).toStdString();
        EXPECT_TRUE(detail(rows[1]).startsWith(QString::fromUtf16(c.first_detail)))
            << detail(rows[1]).toStdString();
        for (QQuickItem* row : rows) {
            // A held job has the state "uncertain" but shows its own state text, taken from the
            // root so that it is in the current language.
            EXPECT_EQ(child(row, u"PrintJobStateText"_qs)->property("text").toString(),
                      root().queue_state_held_text());
            // The error item still exists, so it is checked for being hidden, not for being
            // absent.
            EXPECT_FALSE(child(row, u"PrintJobError"_qs)->isVisible())
                << child(row, u"PrintJobError"_qs)->property("text").toString().toStdString();
        }
        click(child(rows[0], u"PrintJobCancelButton"_qs));
        ASSERT_TRUE(root().queue_confirm_visible());
        // Looks for the quoted name inside the question; the full sentences are compared in the
        // next test.
        EXPECT_TRUE(station.item(u"PrintJobConfirmBody"_qs)
                        ->property("text")
                        .toString()
                        .contains(QString::fromUtf16(c.repeat_question)))
            << station.item(u"PrintJobConfirmBody"_qs)->property("text").toString().toStdString();
        click(station.item(u"PrintJobConfirmBack"_qs));
        ASSERT_FALSE(root().queue_confirm_visible());
    }
}

// The questions name the label as its row does, by kind, number and product, and speak the
// window's language: an English station asks in English about "pack №3".
TEST_F(TallQueueScreen, TheQuestionsNameTheLabelInTheWindowsLanguage) {
    // Three jobs for three wordings: one unconfirmed, one failed and one held by the printer. The
    // first and the last share the state "uncertain" and differ in their error text, so the page
    // has to read that text to choose the question.
    const std::string pack = "a0000000-0000-4000-8000-000000000001";
    const std::string box = "b0000000-0000-4000-8000-000000000002";
    const std::string held = "c0000000-0000-4000-8000-000000000003";
    // A label a stopped printer answered it holds: neither a retry nor a cancel takes it back.
    QueueLoad load{{},
                   {record(pack, "uncertain", "DELIVERY_UNCERTAIN: TCP printer write: reset"),
                    record(box, "failed", "Connection refused (os error 111)"),
                    record(held, "uncertain",
                           "the printer is paused: the label will print when it is ready")}};
    load.summary.total = 3;
    load.summary.uncertain = 2;
    load.summary.failed = 1;
    // Only the first job has pack facts. The other two must be named from their label facts alone,
    // which is why the questions give kind, number and product but no weight.
    load.packs[pack] = PackLabelFacts{"Milk 3.2%", "3", 0.718};
    load.labels[pack] = LabelFacts{"pack", "3", "Milk 3.2%"};
    // Kind, number and product: this one reads "box №2 · Milk 3.2%" in English and "Karton Nr. 2 ·
    // Milk 3.2%" in German.
    load.labels[box] = LabelFacts{"box", "2", "Milk 3.2%"};
    load.labels[held] = LabelFacts{"pack", "4", "Milk 3.2%"};
    struct Case {
        const char* language;
        int row;
        const char* button;
        const char16_t* title;
        const char16_t* body;
        const char16_t* confirm;
        const char16_t* back;
    };
    // The strength of the warning is part of the check: an unconfirmed retry "may" print a
    // duplicate, a held one "gives" a second copy, and a failed one mentions no copy at all.
    const Case cases[] = {
        {"en", 0, "PrintJobRetryButton", u"Print again?",
         u"The printer may already have accepted the job “pack №3 · Milk 3.2%”. A retry may "
         u"print a duplicate label.",
         u"RETRY", u"BACK"},
        {"en", 1, "PrintJobRetryButton", u"Print again?",
         u"The job “box №2 · Milk 3.2%” will be queued again.", u"RETRY", u"BACK"},
        {"de", 1, "PrintJobCancelButton", u"Auftrag abbrechen?",
         u"Der Auftrag „Karton Nr. 2 · Milk 3.2%“ wird aus der aktiven Warteschlange entfernt.",
         u"ABBRECHEN", u"ZURÜCK"},
        // The label may already be in the TCP printer: the cancel cannot take it back.
        {"ru", 0, "PrintJobCancelButton", u"Отменить задание?",
         u"Задание «упаковка №3 · Milk 3.2%» будет удалено из очереди станции. Принтер мог уже "
         u"получить этикетку: забрать её оттуда станция не может.",
         u"ОТМЕНИТЬ", u"НАЗАД"},
        {"en", 2, "PrintJobRetryButton", u"Print again?",
         u"The printer holds the job “pack №4 · Milk 3.2%” and prints it once it is ready. A "
         u"retry gives a second copy of the label.",
         u"RETRY", u"BACK"},
        {"de", 2, "PrintJobCancelButton", u"Auftrag abbrechen?",
         u"Der Drucker hält den Auftrag „Packung Nr. 4 · Milk 3.2%“ und druckt ihn, sobald er "
         u"bereit ist. Ein Abbruch entfernt ihn nur aus der Warteschlange der Station: Das "
         u"Etikett kann die Station nicht aus dem Drucker zurückholen.",
         u"ABBRECHEN", u"ZURÜCK"},
    };
    for (const auto& c : cases) {
        // Language and button together, since neither alone identifies a case in a failure
        // message.
        SCOPED_TRACE(std::string(c.language) + " " + c.button);
        root().set_language(QString::fromUtf8(c.language));
        apply_print_queue(root(), load, 0);
        station.settle();
        auto rows = shown(u"PrintJobRow"_qs);
        // The cases index rows up to 2, so a missing card has to stop the test here.
        ASSERT_EQ(rows.size(), 3);
        click(child(rows[c.row], QString::fromUtf8(c.button)));
        ASSERT_TRUE(root().queue_confirm_visible());
        EXPECT_EQ(station.item(u"PrintJobConfirmTitle"_qs)->property("text").toString(),
                  QString::fromUtf16(c.title));
        EXPECT_EQ(station.item(u"PrintJobConfirmBody"_qs)->property("text").toString(),
                  QString::fromUtf16(c.body));
        EXPECT_EQ(station.item(u"PrintJobConfirmButton"_qs)->property("text").toString(),
                  QString::fromUtf16(c.confirm));
        EXPECT_EQ(station.item(u"PrintJobConfirmBack"_qs)->property("text").toString(),
                  QString::fromUtf16(c.back));
        // Leaves through the back button, so the next case starts without a dialog covering the
        // rows.
        station.click(u"PrintJobConfirmBack"_qs);
        ASSERT_FALSE(root().queue_confirm_visible());
    }
    // `fired` is not cleared in the loop, so this one check covers the six questions: asking and
    // going back called no action.
    EXPECT_TRUE(fired.isEmpty());
}

// A card that waits for the operator says why in the window's language on its badge; the
// printer's own words stand beneath in smaller type and never on the badge.
TEST_F(QueueScreen, CardsScrolledOutOfTheListAreNeitherDrawnNorRead) {
    // Twelve cards are more than the list can show at this window height, which gives both kinds
    // of card to check at either end of the scroll.
    std::vector<printer::durable::DurableJobRecord> jobs;
    for (int i = 0; i < 12; ++i)
        jobs.push_back(record("e" + std::to_string(1000000 + i), "failed", "connection refused"));
    show(std::move(jobs));
    QQuickItem* list = station.item(u"PrintQueueList"_qs);
    ASSERT_NE(list, nullptr);
    // A screen reader hears a card's texts and buttons only while some of it is in the list.
    const auto check = [&](const char* where) {
        // List and cards are both mapped to the scene, because their own coordinates have
        // different origins once the list is scrolled.
        const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        int in = 0, out = 0;
        for (QQuickItem* row : shown(u"PrintJobRow"_qs)) {
            const QRectF card = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            // Partial overlap counts as seen, so a card cut by the list's edge must stay readable.
            // Rectangles that merely touch do not intersect, so a card starting exactly at the
            // edge counts as out.
            const bool seen = card.intersects(view);
            (seen ? in : out) += 1;
            for (const char* name : {"PrintJobTitle", "PrintJobRetryButton"}) {
                QAccessibleInterface* item =
                    QAccessible::queryAccessibleInterface(child(row, QString::fromUtf8(name)));
                ASSERT_NE(item, nullptr) << where << " " << name;
                EXPECT_EQ(item->state().invisible, !seen)
                    << where << " " << name << " of the card at " << card.y();
            }
        }
        // Without both counts the loop could pass having met only visible cards, or none.
        EXPECT_GT(in, 0) << where;
        EXPECT_GT(out, 0) << where;
    };
    check("at the top");
    // The furthest offset is the content height less the list's own height: content of 1500 in a
    // list of 600 scrolls by 900. The root takes it as -900 and the list must then report
    // `contentY` 900.
    const qreal height = list->property("contentHeight").toReal() - list->height();
    root().set_queue_scroll(-height);
    polish();
    EXPECT_EQ(list->property("contentY").toReal(), height);
    check("at the foot");
}

TEST_F(QueueScreen, CardsSayWhyInTheWindowsLanguageWithTheCauseBeneath) {
    // Raw printer errors full of technical words, so that any leak onto the badge is easy to
    // recognise.
    const std::string refused_text =
        "TCP printer connect 127.0.0.1:52103: Connection refused (os error 111)";
    const std::string uncertain_text =
        "DELIVERY_UNCERTAIN: TCP printer write: Broken pipe (2671 bytes written, phase=flush); "
        "automatic replay suppressed";
    for (const char* language : {"ru", "en", "de"}) {
        SCOPED_TRACE(language);
        root().set_language(QString::fromUtf8(language));
        // Applied anew for each language, after it is set, in the order uncertain then failed; the
        // two arrays below use the same order.
        show({record("u0000000-0000-4000-8000-000000000001", "uncertain", uncertain_text),
              record("f0000000-0000-4000-8000-000000000002", "failed", refused_text)});
        auto rows = shown(u"PrintJobRow"_qs);
        ASSERT_EQ(rows.size(), 2);
        // The expected reasons are read from the root inside the loop, because they change with
        // the language.
        const QString reasons[] = {root().print_reason_unconfirmed_text(),
                                   root().print_reason_refused_text()};
        const std::string causes[] = {uncertain_text, refused_text};
        for (int i = 0; i < 2; ++i) {
            const QString badge = text_of(rows[i], "PrintJobStateBadge");
            EXPECT_EQ(badge, reasons[i]);
            // Fragments of the two raw errors. The badge must contain none of them in any of the
            // three languages.
            for (const char* word : {"DELIVERY", "TCP", "os error", "Connection"})
                EXPECT_FALSE(badge.contains(QString::fromUtf8(word))) << badge.toStdString();
            auto* error = child(rows[i], u"PrintJobError"_qs);
            ASSERT_NE(error, nullptr);
            // The cause is not translated: the same stored text is expected whatever the language.
            EXPECT_EQ(error->property("text").toString(), QString::fromStdString(causes[i]));
            auto* badge_item = child(rows[i], u"PrintJobStateBadge"_qs);
            // Scene positions are compared because the two items may have different parents; a
            // larger y is lower on screen.
            EXPECT_GT(error->mapToScene(QPointF(0, 0)).y(),
                      badge_item->mapToScene(QPointF(0, 0)).y());
        }
    }
}

TEST_F(QueueScreen, TheDialogPanelFollowsTheWindowSize) {
    struct Case {
        int width, height;
        QRectF panel;
    };
    // The panel is centred: at 1366 x 768 a panel of 620 x 410 starts at (1366 - 620) / 2 = 373
    // and (768 - 410) / 2 = 179. The lower window shrinks its height to 380, giving y (700 - 380)
    // / 2 = 160, and the wider one widens it to 760, giving x (1700 - 760) / 2 = 470.
    const Case cases[] = {
        {1366, 768, {373, 179, 620, 410}},
        {1366, 700, {373, 160, 620, 380}},
        {1700, 950, {470, 270, 760, 410}},
    };
    for (const auto& c : cases) {
        // Both the real window and the root's idea of its size are changed, so the scene and the
        // page's layout agree before the dialog is measured.
        station.window().resize(c.width, c.height);
        root().apply_window_size(c.width, c.height, 1.0);
        // Opened through the flag with no job chosen, since only the panel's geometry is measured
        // here.
        root().set_queue_confirm_visible(true);
        station.settle();
        QQuickItem* card = station.item(u"PrintJobConfirmDialogCard"_qs);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(QRectF(card->mapToScene(QPointF(0, 0)), QSizeF(card->width(), card->height())),
                  c.panel)
            << c.width << "x" << c.height;
        // Closed before the next resize, so each case opens the dialog at its own window size.
        root().set_queue_confirm_visible(false);
        station.settle();
    }
}

}  // namespace
}  // namespace native_runtime
