// The diagnostics cards' rows and status line from printer role statuses.

#include "native/native_runtime/diagnostics_rows.h"
#include "native/native_runtime/device_status.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(DiagnosticsRows, StateWordsByExactStatus) {
    const std::pair<const char*, const char*> cases[] = {
        {"ready", "ГОТОВ"},
        {"error", "НЕДОСТУПЕН"},
        {"unreachable", "НЕДОСТУПЕН"},
        {"unconfigured", "НЕ НАСТРОЕН"},
        {"paper-out", "НЕТ БУМАГИ"},
        {"Ready", "ОТВЕТ ПОЛУЧЕН"},
        {"", "ОТВЕТ ПОЛУЧЕН"},
    };
    for (const auto& [status, word] : cases)
        EXPECT_EQ(printer_state_word(status), QString::fromUtf8(word)) << status;
}

TEST(DiagnosticsRows, RowCarriesTheCardsTextsAndTheSettingsKeyOfItsRole) {
    DeviceStatusRecord ready{.role = "box",
                             .role_title = "Этикетка короба",
                             .printer_name = "Zebra",
                             .endpoint = "tcp:10.0.0.5:9100",
                             .protocol = "zpl",
                             .connection = "tcp",
                             .status = "ready",
                             .details = std::string(5000, 'x'),
                             .checked_at_ms = 1'000'000,
                             .reachable = false};
    const QVariantMap row = device_status_row(ready, 1'000'000 + 60'000);
    EXPECT_EQ(row[u"role"_qs], u"boxPrinter"_qs);
    EXPECT_EQ(row[u"state_word"_qs], u"ГОТОВ"_qs);  // the word follows the status alone
    EXPECT_EQ(row[u"transport"_qs], u"zpl / tcp"_qs);
    EXPECT_EQ(row[u"checked_text"_qs], u"1 мин назад"_qs);
    EXPECT_EQ(row[u"details"_qs].toString().size(), 4096);
    EXPECT_TRUE(row[u"configured"_qs].toBool());
    EXPECT_FALSE(row[u"reachable"_qs].toBool());

    DeviceStatusRecord none{.role = "pallet", .status = "unconfigured", .reachable = true};
    const QVariantMap empty = device_status_row(none, 5);
    EXPECT_EQ(empty[u"checked_text"_qs], u"не проверялся"_qs);
    EXPECT_FALSE(empty[u"configured"_qs].toBool());
    EXPECT_EQ(empty[u"state_word"_qs], u"НЕ НАСТРОЕН"_qs);

    const QString line = diagnostics_status_line({ready, none});
    EXPECT_TRUE(line.startsWith(u"Доступно 1 из 1 настроенных · "_qs)) << line.toStdString();
}

}  // namespace
}  // namespace native_runtime
