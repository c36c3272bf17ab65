// Warnings reach the operator's attention dialog; a product the catalogue leaves out is met on
// every catalogue read, and is told once a run rather than at every page the operator opens.
#include "native/native_runtime/frame/log_sink.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(LogSink, ASkippedProductIsToldOnceAndOtherWarningsEveryTime) {
    std::unordered_set<std::string> told;
    const native_ui::LogRecord skipped_a{"runtime", "WARN", "product skipped: product #7: bad"};
    const native_ui::LogRecord skipped_b{"runtime", "WARN", "product skipped: product #8: bad"};
    const native_ui::LogRecord printer{"printer", "ERROR", "printer unreachable"};
    struct Step {
        const native_ui::LogRecord& record;
        bool shown;
    };
    const Step steps[] = {{skipped_a, true}, {skipped_a, false}, {skipped_b, true},
                          {printer, true},   {printer, true},    {skipped_b, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.record.message);
        EXPECT_EQ(first_telling(told, step.record), step.shown);
    }
}

// A printer's warning is a failed print to the operator: what failed and why in the window's
// language, the printer's own line as the detail only. Another part's warning is a notice in the
// window's language, with its line beneath, and no dialog.
TEST(LogSink, APrintersWarningIsToldInTheWindowsLanguageWithItsLineAsTheDetail) {
    const native_ui::LogRecord recovery{
        "printer", "WARN",
        "durable print recovery failed: job=1ac47b09 error=TCP printer connect "
        "127.0.0.1:46183: Connection refused (os error 111)"};
    struct Case {
        const char* language;
        const char16_t* text;
    };
    const Case cases[] = {
        {"ru",
         u"Печать не выполнена\nПринтер отказал в соединении: проверьте, что он включён, и "
         u"его адрес в настройках"},
        {"en",
         u"Printing failed\nThe printer refused the connection: check that it is switched "
         u"on and its address in the settings"},
        {"de",
         u"Druck fehlgeschlagen\nDer Drucker hat die Verbindung abgelehnt: Prüfen Sie, ob "
         u"er eingeschaltet ist, und seine Adresse in den Einstellungen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        ASSERT_TRUE(apply_log_record(root, recovery));
        EXPECT_TRUE(root.alert_visible());
        EXPECT_EQ(root.alert_text(), QString::fromUtf16(c.text));
        EXPECT_EQ(root.alert_detail_text(), QString::fromStdString(recovery.message));
    }
    weighing::RootState root;
    root.set_language(QStringLiteral("de"));
    EXPECT_FALSE(apply_log_record(root, {"runtime", "ERROR", "scale port gone"}));
    EXPECT_FALSE(root.alert_visible());
    EXPECT_EQ(root.notice_text(),
              QStringLiteral("Warnung der Station: Die Station arbeitet weiter"));
    EXPECT_EQ(root.notice_detail_text(), QStringLiteral("runtime: scale port gone"));
    EXPECT_FALSE(apply_log_record(root, {"printer", "INFO", "sent"}));
}

// A scale that dropped is connected to again, and its notice says so; a settings file that
// cannot be used leaves no scale to connect to, and its notice says that instead.
TEST(LogSink, AScaleNoticeSaysReconnectingOnlyWhereThereIsAScale) {
    struct Case {
        const char* message;
        const char16_t* text;
    };
    const Case cases[] = {
        {"TCP connect 10.0.0.7:4001: Connection refused",
         u"Связь с весами прервалась: станция подключается к ним снова"},
        {"scale auto-connect failed: scale-config.json cannot be used, the station has no "
         "scale: type must be a string",
         u"Весы не настроены: файл их настроек нельзя использовать, станция работает без весов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        weighing::RootState root;
        EXPECT_FALSE(apply_log_record(root, {"scale", "ERROR", c.message}));
        EXPECT_EQ(root.notice_text(), QString::fromUtf16(c.text));
    }
}

}  // namespace
}  // namespace native_runtime
