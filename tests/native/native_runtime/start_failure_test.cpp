// What a station whose working data did not open tells the operator, and that its buttons say
// so instead of counting packs that no database records.
#include "native/native_runtime/frame/start_failure.h"
#include "native/native_runtime/frame/runtime.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

// The text has fixed parts (headline, file, cause) and one advice chosen by whether a restore
// point exists. A fresh RootState gives the Russian wording.
TEST(StartFailureText, NamesTheFileTheCauseAndWhatToDo) {
    struct Case {
        bool restore_point;
        const char* advice;
        const char* not_said;
    };
    // Each case forbids a phrase from the other case's advice, so a text that carried both would
    // fail: without a restore point the operator must not be told to restore one.
    const Case cases[] = {
        {true, "Восстановите предыдущую версию и базу из сохранённой точки",
         "Точки восстановления нет"},
        {false, "Точки восстановления нет. Файл оставлен без изменений", "Восстановите"},
    };
    for (const auto& c : cases) {
        const QString text =
            start_failure_text(weighing::RootState(), "/srv/station/client_data.db",
                               "file is not a database", c.restore_point);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Рабочая база данных не открылась.")))
            << c.advice;
        EXPECT_TRUE(text.contains(QStringLiteral("Файл: /srv/station/client_data.db"))) << c.advice;
        EXPECT_TRUE(text.contains(QStringLiteral("Причина: file is not a database"))) << c.advice;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.advice))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(c.not_said))) << text.toStdString();
    }
    // An English station says it in English.
    weighing::RootState english;
    // The whole text is compared here, which also fixes the order of the parts and the line breaks
    // between them.
    english.set_language(u"en"_qs);
    EXPECT_EQ(start_failure_text(english, "/d/client_data.db", "file is not a database", false),
              u"The working database did not open.\nFile: /d/client_data.db\nCause: file is not a "
              u"database\nThere is no restore point. The file was left as it is: close the "
              u"station, keep a copy of the file and call the administrator."_qs);
}

// Runs the real handlers on a runtime in recovery mode and triggers the pack and box actions as
// the window would, through the signals of RootState.
TEST(StartFailure, ActionsWithoutTheDataSayWhyInsteadOfCounting) {
    weighing::RootState root;
    NativeRuntime runtime(root, nullptr, Switches{});
    runtime.mode = Mode::recovery;
    runtime.start_failure =
        start_failure_text(root, "/d/client_data.db", "file is not a database", false);
    install_handlers(runtime);
    // Starts from a count other than zero, so that closing the box or deleting a pack would have
    // something to change.
    root.set_box_package_count(2);
    for (auto action : {&weighing::RootState::print_pack, &weighing::RootState::close_box,
                        &weighing::RootState::delete_last_pack}) {
        // The alert is lowered before each action; otherwise the one raised by the previous action
        // would satisfy the check.
        root.set_alert_visible(false);
        (root.*action)();
        EXPECT_TRUE(root.alert_visible());
        EXPECT_EQ(root.alert_text(), runtime.start_failure);
    }
    // The box still holds its 2 packs and the session has none, so the refused actions counted
    // nothing up or down.
    EXPECT_EQ(root.box_package_count(), 2);
    EXPECT_EQ(root.session_package_count(), 0);
}

}  // namespace
}  // namespace native_runtime
