// The update screen's handlers and the tick with the real update client against a loopback
// release feed: what the operator sees while an action runs and when it ends.

#include "native/native_runtime/update/update_actions.h"
#include "native/native_runtime/frame/runtime.h"
#include "tests/native/native_update/updater_fixture.h"
#include "tests/support/stuck_stick.h"
#include "tests/support/temp_dir.h"
#include "tests/support/write_lock.h"

#include <QCoreApplication>

#include <thread>

#include <unistd.h>

namespace native_runtime {
namespace {

// Fires the update callbacks on a root state as the screen would, ticks the runtime until the busy
// flag drops, and compares the status, error, toast and dialog the operator is left with. A
// callback starts its work and sets the opening status within the call itself; the outcome arrives
// through tick(), so the tests read the opening text before finish() and the result after it. The
// base fixture supplies the update context, the feed and the temporary folder. Two tests differ:
// one hands a finished action straight to apply_update_finished, and one uses a bare runtime with
// no update client.
class UpdateActions : public native_update::UpdaterTest {
  protected:
    // The context is set and the handlers are installed here, before a test body can fire a
    // callback.
    UpdateActions() : runtime(root_state, nullptr, Switches{}) {
        runtime.update_context = context;
        install_handlers(runtime);
    }

    // Ticks until the running action's result has been applied.
    void finish() {
        // 4000 passes with a pause of 5 ms each give an action at least 20 seconds before it
        // counts as stuck. The flag is read again after the tick, so the pass that ends the action
        // does not sleep. With nothing running the loop is skipped and no tick happens.
        for (int i = 0; i < 4000 && root_state.update_busy(); ++i) {
            runtime.tick();
            if (root_state.update_busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // An ASSERT in a helper leaves only the helper: the calling test goes on, and its own
        // checks may then fail as well.
        ASSERT_FALSE(root_state.update_busy()) << "the update action never finished";
    }

    // Failed actions append to the selector log under the application-data folder.
    support::ScopedEnv data_home{"XDG_DATA_HOME", (root / "share").c_str()};
    // Must stay declared before `runtime`, which is built on it. Members are destroyed in reverse
    // order, so the runtime goes first and the state and the XDG_DATA_HOME setting outlive it.
    weighing::RootState root_state;
    NativeRuntime runtime;
};

// Two actions in a row on one station: the check ends in "available" without a toast, and the
// download continues from there to "ready" with one.
TEST_F(UpdateActions, CheckThenDownloadWithProgressOnScreen) {
    auto package = make_package("2.0.5", std::string(400'000, 'z'));
    publish("2.0.5", package);
    // A stale error is planted so that the empty error below proves that starting a check clears
    // it.
    root_state.set_update_error(u"old error"_qs);
    // No tick runs between this call and the next three checks, so busy, the cleared error and the
    // status text must come from the handler itself.
    root_state.check_update();
    EXPECT_TRUE(root_state.update_busy());
    EXPECT_EQ(root_state.update_error(), QString());
    EXPECT_EQ(root_state.update_status(), u"Проверка канала обновлений…"_qs);
    finish();
    EXPECT_EQ(root_state.update_state(), u"available"_qs);
    EXPECT_EQ(root_state.update_status(), u"Доступна версия 2.0.5"_qs);
    EXPECT_EQ(root_state.update_latest_version(), u"2.0.5"_qs);
    EXPECT_EQ(root_state.update_release_notes(), u"Новые весы"_qs);
    EXPECT_TRUE(root_state.update_available());
    EXPECT_FALSE(root_state.toast_visible());  // a channel check is shown on the screen only

    // Progress shows while the package streams in; the tick ends on "ready" at 100 %.
    std::vector<int> seen;
    // Connected before the download starts, or its first steps would be lost. Each change signal
    // appends the value the property holds at that moment.
    QObject::connect(&root_state, &weighing::RootState::update_progressChanged,
                     [&] { seen.push_back(root_state.update_progress()); });
    root_state.download_update();
    EXPECT_TRUE(root_state.update_busy());
    finish();
    EXPECT_EQ(root_state.update_state(), u"ready"_qs);
    EXPECT_TRUE(root_state.update_ready());
    EXPECT_EQ(root_state.update_progress(), 100);
    EXPECT_EQ(root_state.update_status(), u"Пакет проверен и готов к установке"_qs);
    EXPECT_TRUE(root_state.toast_visible());
    EXPECT_EQ(root_state.toast_text(), u"Пакет обновления проверен"_qs);
    // An empty list counts as sorted, so the order check below needs at least one value to mean
    // something. Equal neighbours pass: 40, 40, 100 is accepted, while 40, 10, 100 is not, for
    // progress must not run backwards.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FALSE(root_state.alert_visible());
}

// Three failures follow one another on the same station: check, install, rollback. Each step
// starts from what the last one left on screen, which is why the dialog is hidden by hand in
// between.
TEST_F(UpdateActions, AFailedCheckShowsAdviceAndTheAttentionDialog) {
    feed->serve("/native-latest.json", {.status = 404});
    root_state.check_update();
    finish();
    EXPECT_EQ(root_state.update_state(), u"error"_qs);
    EXPECT_EQ(root_state.update_status(), u"Обновление завершилось с ошибкой"_qs);
    EXPECT_EQ(root_state.update_error(), u"На сервере пока нет опубликованного обновления."_qs);
    EXPECT_TRUE(root_state.alert_visible());
    EXPECT_EQ(root_state.alert_text(),
              u"Обновление: На сервере пока нет опубликованного обновления."_qs);

    // On the update screen itself its banner says it, and no dialog says it again.
    root_state.set_alert_visible(false);
    // The page is switched before the check starts, so the station is on the update page when the
    // failure is applied.
    root_state.set_current_page(9);
    root_state.check_update();
    finish();
    EXPECT_EQ(root_state.update_error(), u"На сервере пока нет опубликованного обновления."_qs);
    EXPECT_FALSE(root_state.alert_visible());
    // Back to a page where a failure does open the dialog, since the rollback below is checked
    // through the dialog's texts.
    root_state.set_current_page(0);

    // The install keeps the error line while it runs; the refusal then replaces it.
    root_state.set_alert_visible(false);
    root_state.install_update();
    EXPECT_EQ(root_state.update_error(), u"На сервере пока нет опубликованного обновления."_qs);
    EXPECT_EQ(root_state.update_status(), u"Создание точки восстановления…"_qs);
    finish();
    EXPECT_EQ(root_state.update_error(),
              u"Нет проверенного пакета обновления: проверьте и загрузите обновление снова."_qs);
    // The error line holds the advice for the operator, the detail line just the cause.
    EXPECT_EQ(root_state.update_error_detail(), u"Нет проверенного пакета обновления"_qs);

    // Unlike the install, a rollback clears the error line as it starts: the empty error is read
    // before the first tick.
    root_state.restore_previous_version();
    EXPECT_EQ(root_state.update_error(), QString());
    EXPECT_EQ(root_state.update_status(), u"Подготовка ручного восстановления…"_qs);
    finish();
    EXPECT_EQ(root_state.update_status(), u"Восстановление завершилось с ошибкой"_qs);
    EXPECT_EQ(root_state.alert_text(),
              u"Восстановление: Точка восстановления предыдущей версии не найдена или относится к "
              u"другой установке."_qs);
    EXPECT_EQ(root_state.alert_detail_text(),
              u"Точка восстановления предыдущей версии не найдена"_qs);

    // Each failure leaves its line in the selector log, which outlives the station's output.
    const std::string log =
        support::read_text(root / "share/morvenkast-desktop/logs/runtime-selector.log");
    // The search covers only the middle of the line, for example " native updater action=check
    // failed: ", and leaves open what stands before it and which reason follows. The restore
    // action is logged under the name "rollback".
    for (const char* action : {"check", "install", "rollback"}) {
        EXPECT_NE(log.find(std::string(" native updater action=") + action + " failed: "),
                  std::string::npos)
            << action << " in:\n"
            << log;
    }
}

// A refused download, on an English screen: what was refused and why, the client's words
// beneath, in the banner and in the attention dialog alike.
TEST_F(UpdateActions, ARefusedDownloadSaysWhatWasRefusedInTheWindowsLanguage) {
    // The dialog's prefix follows the language too: "Update: " here, "Обновление: " in the Russian
    // test above.
    root_state.set_language(u"en"_qs);
    // Signed with a newly generated key, so the refusal must be about whose key it is.
    auto foreign = make_package("2.0.5", "v2", support::generate_minisign_key(root.path()));
    auto damaged = make_package("2.0.5");
    // The digest in the manifest is changed, not the package. It keeps the length of 64 hex
    // digits, so the check still ends in "available" and the mismatch comes out at the download.
    damaged.artifact.sha256 = std::string(64, '0');
    const struct {
        native_update::SignedPackage package;
        const char16_t* text;
        const char16_t* cause;
    } cases[] = {
        {foreign,
         u"Package refused: it is signed with a key other than this station's release key.",
         u"signature verification failed: signature key id does not match the public key"},
        {damaged,
         u"Package refused: its size or SHA-256 checksum differs from the manifest, so it is "
         u"damaged or incomplete.",
         u"update package size or SHA-256 mismatch"},
    };
    // Both cases share one station: the second is published over the first and starts from the
    // error the first one left, yet must reach "available" again.
    for (const auto& c : cases) {
        publish("2.0.5", c.package);
        root_state.check_update();
        finish();
        // Without an offer the texts below would describe some other failure, so the round stops
        // here.
        ASSERT_EQ(root_state.update_state(), u"available"_qs);
        root_state.set_alert_visible(false);
        root_state.download_update();
        finish();
        EXPECT_EQ(root_state.update_status(), u"The update failed"_qs);
        EXPECT_EQ(root_state.update_error(), QString::fromUtf16(c.text));
        EXPECT_EQ(root_state.update_error_detail(), QString::fromUtf16(c.cause));
        EXPECT_EQ(root_state.alert_text(), u"Update: "_qs + QString::fromUtf16(c.text));
        EXPECT_EQ(root_state.alert_detail_text(), QString::fromUtf16(c.cause));
    }
}

// Neither an install nor a rollback is run: the result is built by hand and applied, and each
// action must announce its own restart in a toast.
TEST_F(UpdateActions, AHandOverSaysTheStationRestarts) {
    struct Case {
        const char* action;
        const char16_t* text;
    };
    for (const Case& c : {Case{"install", u"Перезапуск для установки…"},
                          Case{"rollback", u"Перезапуск для восстановления…"}}) {
        SCOPED_TRACE(c.action);
        // Hidden before each round, so the second cannot pass on the toast of the first.
        root_state.set_toast_visible(false);
        UpdateFinished finished{c.action, native_update::updater_state(context)};
        apply_update_finished(runtime, finished);
        EXPECT_TRUE(root_state.toast_visible());
        EXPECT_EQ(root_state.toast_text(), QString::fromUtf16(c.text));
    }
}

// Three paths in turn: a blank one, one to a manifest with an unusable package name, and a good
// one with spaces around it.
TEST_F(UpdateActions, OfflineCheckTrimsThePathAndRefusesABlankOne) {
    root_state.set_update_status(u"unchanged"_qs);
    // Two spaces, a tab and a space trim to nothing. The refusal comes within the call: busy stays
    // false, the planted status is untouched, and no finish() is needed.
    root_state.check_offline_package(u"  \t "_qs);
    EXPECT_EQ(root_state.update_error(), u"Укажите путь к native-latest.json"_qs);
    EXPECT_FALSE(root_state.update_busy());
    EXPECT_EQ(root_state.update_status(), u"unchanged"_qs);

    // A package whose name carries a path is refused with the operator seeing why.
    auto package = make_package("2.0.5");
    package.artifact.url = "https://updates.example/dl/..\\evil.mkupdate";
    // Only the manifest is written, with no package beside it. The cause expected below is about
    // the name, so the name has to be judged before a package file is looked for.
    support::write_text(root / "usb/native-latest.json", manifest_json("2.0.5", package.artifact));
    root_state.check_offline_package(
        QString::fromStdString((root / "usb/native-latest.json").string()));
    finish();
    EXPECT_EQ(root_state.update_error(),
              u"Манифест обновления отклонён: он повреждён или составлен не для этой станции."_qs);
    // The cause keeps the client's English words although the line above it is Russian.
    EXPECT_EQ(root_state.update_error_detail(), u"expected a single file name"_qs);
    EXPECT_TRUE(root_state.alert_visible());
    EXPECT_FALSE(std::filesystem::exists(data / "updates/staged"));

    package.artifact.url = "https://updates.example/dl/2.0.5.mkupdate";
    // The manifest's own name is free, here good.json. The package lies beside it under the last
    // part of its url, 2.0.5.mkupdate.
    support::write_text(root / "usb/good.json", manifest_json("2.0.5", package.artifact));
    support::write_text(root / "usb/2.0.5.mkupdate", package.bytes);

    // Two spaces in front and one behind: left in place, they would make a path that names no
    // file.
    root_state.check_offline_package(
        QString::fromStdString("  " + (root / "usb/good.json").string() + " "));
    EXPECT_EQ(root_state.update_status(), u"Проверка офлайн-пакета…"_qs);
    finish();
    EXPECT_EQ(root_state.update_state(), u"ready"_qs);
    // The state is "ready" as after an online download, but the status and toast have wording of
    // their own for a stick.
    EXPECT_EQ(root_state.update_status(), u"Офлайн-пакет проверен и готов"_qs);
    EXPECT_TRUE(root_state.toast_visible());
    EXPECT_EQ(root_state.toast_text(), u"Офлайн-пакет проверен"_qs);
    EXPECT_TRUE(root_state.update_ready());
}

// A station that cannot replace its own files says so on the update screen in its language,
// on the USB and the online road alike, and nothing is staged.
TEST_F(UpdateActions, AFolderItCannotWriteIsRefusedInTheStationsLanguage) {
    const std::filesystem::path install = root / "install";
    support::write_text(install / "morvenkast-native", "#!/bin/sh\n");
    // The client takes this as the station's program, so `install` is the folder it would have to
    // replace files in and the one the refusal must name.
    runtime.update_context->program = install / "morvenkast-native";
    // Taken after the program file is written, for nothing can be created in the folder
    // afterwards. The object lives to the end of the test, so it covers all three languages.
    support::WriteLock lock(install);
    if (!lock.locked())
        GTEST_SKIP() << "no way to make the install folder unwritable here: " << lock.why_not();
    auto package = make_package("2.0.5");
    // Published with the address make_package gave it; the url set next is for the copy on the
    // stick, whose manifest must name the file beside it.
    publish("2.0.5", package);
    package.artifact.url = "https://updates.example/dl/2.0.5.mkupdate";
    support::write_text(root / "usb/native-latest.json", manifest_json("2.0.5", package.artifact));
    support::write_text(root / "usb/2.0.5.mkupdate", package.bytes);
    // Permission bits do not hold back root, so root meets EPERM where an ordinary user meets
    // EACCES, and the expected cause depends on who runs the test.
    const std::string cause = ::geteuid() == 0 ? "Operation not permitted" : "Permission denied";
    struct Case {
        const char* language;
        QString refusal;
    } cases[] = {
        {"ru", u"Обновление не может быть установлено: станция не может заменить свои файлы в "_qs},
        {"en", u"The update cannot be installed: the station cannot replace its own files in "_qs},
        {"de",
         u"Das Update kann nicht installiert werden: Die Station kann ihre eigenen Dateien in "_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root_state.set_language(QString::fromUtf8(c.language));
        const QString expected = root_state.update_not_writable_text().arg(
            QString::fromStdString(install.string()), QString::fromStdString(cause));
        // `expected` comes from the station's own template, so comparing the error with it would
        // pass in the wrong language too. The fixed opening words tie the template to the language
        // of the round.
        EXPECT_TRUE(expected.startsWith(c.refusal)) << expected.toStdString();
        root_state.check_offline_package(
            QString::fromStdString((root / "usb/native-latest.json").string()));
        finish();
        EXPECT_EQ(root_state.update_error(), expected);
        // Looking for an update still works with a locked folder; it is the download that is
        // refused. The check also replaces the error of the USB attempt, so the last comparison
        // sees a new one.
        root_state.check_update();
        finish();
        EXPECT_EQ(root_state.update_state(), u"available"_qs);
        root_state.download_update();
        finish();
        EXPECT_EQ(root_state.update_error(), expected);
        EXPECT_FALSE(std::filesystem::exists(data / "updates/staged"));
    }
}

// Every update action writes the same staged package and state record: while one runs, another
// (Enter in the USB path field, a button) waits for it and starts nothing.
TEST_F(UpdateActions, AnActionWaitsForTheOneRunning) {
    auto package = make_package("2.0.5");
    publish("2.0.5", package);
    // No package is put beside the manifest: the USB check at the end of the test only has to
    // start, and its outcome is not compared.
    support::write_text(root / "usb/native-latest.json", manifest_json("2.0.5", package.artifact));
    const QString usb = QString::fromStdString((root / "usb/native-latest.json").string());
    const std::function<void()> others[] = {
        [&] { root_state.check_offline_package(usb); }, [&] { root_state.check_update(); },
        [&] { root_state.download_update(); },          [&] { root_state.install_update(); },
        [&] { root_state.restore_previous_version(); },
    };
    root_state.check_update();
    ASSERT_TRUE(root_state.update_busy());
    // No tick runs inside this loop, so the check's result cannot be applied and the station stays
    // busy for all five attempts, a second check among them.
    for (const auto& other : others) {
        root_state.set_toast_visible(false);
        other();
        // An action that had started would have put its own opening text here, as the install does
        // with "Создание точки восстановления…".
        EXPECT_EQ(root_state.update_status(), u"Проверка канала обновлений…"_qs);
        EXPECT_TRUE(root_state.toast_visible());
        EXPECT_EQ(root_state.toast_text(), root_state.wait_operation_text());
    }
    finish();
    EXPECT_EQ(root_state.update_status(), u"Доступна версия 2.0.5"_qs);
    // Had a refused press been remembered, these extra ticks would give it the chance to start.
    // Still idle and "available" means it was dropped.
    for (int i = 0; i < 20; ++i) runtime.tick();
    EXPECT_FALSE(root_state.update_busy());
    EXPECT_EQ(root_state.update_state(), u"available"_qs);

    // Once it has ended, the next one starts.
    root_state.check_offline_package(usb);
    EXPECT_EQ(root_state.update_status(), u"Проверка офлайн-пакета…"_qs);
    finish();
}

// A USB check waiting on a stick whose read never returns (a failing one retries for minutes):
// the station's stop ends the check within the workers' bound, so the window closes on time.
TEST_F(UpdateActions, TheStopEndsACheckWaitingOnAStickThatNeverAnswers) {
    support::StuckStick stick(root / "fuse", {"native-latest.json"});
    if (!stick.made()) GTEST_SKIP() << stick.why_not();
    auto package = make_package("2.0.5");
    // Written through files(), while the station is given the path under path(), where the read
    // hangs.
    support::write_text(stick.files() / "native-latest.json",
                        manifest_json("2.0.5", package.artifact));
    root_state.check_offline_package(
        QString::fromStdString((stick.path() / "native-latest.json").string()));
    // Timing starts only once the read is known to hang; a stop before that would not show that a
    // blocked worker can be ended.
    ASSERT_TRUE(stick.wait_for_hang("native-latest.json", std::chrono::seconds(60)));
    const auto started = std::chrono::steady_clock::now();
    runtime.stop_workers();
    // A check still in its read holds the stop for the whole bound, and the close after it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kWorkerShutdownBound)
        << "the stop waited for the stick";
}

// No fixture, feed or tick: each callback must answer within its own call and leave the station
// idle.
TEST(UpdateActionsWithoutClient, EveryActionSaysTheUpdaterIsNotAttached) {
    weighing::RootState root;
    NativeRuntime runtime(root, nullptr, Switches{});
    runtime.mode = Mode::ui_only;
    install_handlers(runtime);
    const std::function<void()> actions[] = {
        [&] { root.check_update(); },
        [&] { root.download_update(); },
        [&] { root.install_update(); },
        [&] { root.restore_previous_version(); },
        [&] { root.check_offline_package(u"/media/usb/native-latest.json"_qs); },
    };
    for (const auto& action : actions) {
        // Cleared each round, so every action has to write the message itself.
        root.set_update_error(QString());
        action();
        EXPECT_EQ(root.update_error(), u"Нативный updater не подключен"_qs);
        EXPECT_FALSE(root.update_busy());
    }
}

}  // namespace
}  // namespace native_runtime
