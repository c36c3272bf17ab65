// The diagnostics cards' rows and status line from printer role statuses.

#include "native/native_runtime/device_settings/diagnostics_rows.h"
#include "core/scale/protocols.h"
#include "native/native_runtime/device_settings/device_settings_view.h"
#include "native/native_runtime/production/device_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>

namespace native_runtime {
namespace {

// Checks the words that the device settings show for printers, scale protocols and the station
// card, without a window or a device. Most tests pass a RootState, which supplies the language,
// and a status or record to one function and compare the text or row it returns. The station card
// tests work the other way: sync_status_texts writes into the root, and the root's properties are
// read back, also after a later change of language. One test changes the time zone of the whole
// process and has to put it back.
TEST(DiagnosticsRows, StateWordsByExactStatus) {
    // The match is exact and case-sensitive: "Ready" is not "ready" and gets the general word for
    // an answer received, as the empty status does. Two statuses, "error" and "unreachable", share
    // one word.
    const std::pair<const char*, const char*> cases[] = {
        {"ready", "ГОТОВ"},
        {"error", "НЕДОСТУПЕН"},
        {"unreachable", "НЕДОСТУПЕН"},
        {"unconfigured", "НЕ НАСТРОЕН"},
        {"paper-out", "НЕТ БУМАГИ"},
        {"Ready", "ОТВЕТ ПОЛУЧЕН"},
        {"", "ОТВЕТ ПОЛУЧЕН"},
    };
    // No language is set, so these Russian words are also what a fresh root gives by default.
    weighing::RootState root;
    for (const auto& [status, word] : cases)
        EXPECT_EQ(printer_state_word(root, status), QString::fromUtf8(word)) << status;
}

// The card's cause line keeps what the printer found and leaves out the protocol's own words
// for a state the card already names.
TEST(DiagnosticsRows, TheCauseLineLeavesOutTheProtocolsRestatedState) {
    // The details are parts joined by " · ", judged one by one. In the fourth case the protocol's
    // sentence goes and takes its separator with it, leaving "paper out"; in the third both parts
    // are findings and stay.
    const std::pair<const char*, const char*> cases[] = {
        {"complete ZPL host-status response reports ready", ""},
        {"TSC real-time status reports ready", ""},
        {"paper out · head open", "paper out · head open"},
        {"paper out · complete ZPL host-status response reports paper-out", "paper out"},
        {"connection refused", "connection refused"},
    };
    weighing::RootState root;
    for (const auto& [details, shown] : cases) {
        // The status is "ready" for every case, even where the sentence reports paper-out, so a
        // part is dropped for its wording and not for agreeing with the record.
        const DeviceStatusRecord record{
            .role = "pack", .printer_name = "Zebra", .status = "ready", .details = details};
        EXPECT_EQ(device_status_row(root, record, 0)[u"details"_qs].toString(),
                  QString::fromUtf8(shown))
            << details;
    }
}

// A printer whose status answers cannot confirm a label is told so in the window's language,
// in place of the back end's own words for it.
TEST(DiagnosticsRows, APrinterWhoseAnswersCannotConfirmALabelIsToldSo) {
    weighing::RootState root;
    // The details hold the back end's sentence and a finding. Only the first part is to be
    // replaced by the root's text; "paper out" must survive after it.
    const DeviceStatusRecord record{
        .role = "pack",
        .printer_name = "Zebra",
        .status = "ready",
        .details =
            "status answers cannot confirm a label: 1 answers to 2 queries asked together; "
            "its labels are judged by the network's acknowledgement · paper out",
        .status_answers = "cannot-prove"};
    EXPECT_EQ(device_status_row(root, record, 0)[u"details"_qs].toString(),
              root.printer_answers_unconfirmable_text() + u" · paper out"_qs);
    // The same printer with answers of another kind: no sentence about confirming labels may be
    // added, and the details come through unchanged.
    DeviceStatusRecord answering = record;
    answering.status_answers = "each-query";
    answering.details = "paper out";
    EXPECT_EQ(device_status_row(root, answering, 0)[u"details"_qs].toString(), u"paper out"_qs);
    // Guards the first check, which builds its expected value from this very text and would accept
    // an empty one.
    EXPECT_FALSE(root.printer_answers_unconfirmable_text().isEmpty());
}

TEST(DiagnosticsRows, RowCarriesTheCardsTextsAndTheSettingsKeyOfItsRole) {
    // The record contradicts itself on purpose: its status is "ready" but reachable is false. The
    // row's state word follows the status, while the count of ready printers further down must
    // leave it out.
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
    weighing::RootState root;
    // The current time is passed in, so the age is fixed: 60,000 ms after the check reads as one
    // minute ago.
    const QVariantMap row = device_status_row(root, ready, 1'000'000 + 60'000);
    EXPECT_EQ(row[u"role"_qs], u"boxPrinter"_qs);
    EXPECT_EQ(row[u"state_word"_qs], u"ГОТОВ"_qs);  // the word follows the status alone
    EXPECT_EQ(row[u"transport"_qs], u"zpl / tcp"_qs);
    EXPECT_EQ(row[u"checked_text"_qs], u"1 мин назад"_qs);
    // Long details are cut: 5000 characters go in and 4096 come out.
    EXPECT_EQ(row[u"details"_qs].toString().size(), 4096);
    EXPECT_TRUE(row[u"configured"_qs].toBool());
    EXPECT_FALSE(row[u"reachable"_qs].toBool());

    // reachable is true here to show that it does not make a role configured. No check time is
    // given, and that reads as never checked.
    DeviceStatusRecord none{.role = "pallet", .status = "unconfigured", .reachable = true};
    const QVariantMap empty = device_status_row(root, none, 5);
    EXPECT_EQ(empty[u"checked_text"_qs], u"не проверялся"_qs);
    EXPECT_FALSE(empty[u"configured"_qs].toBool());
    EXPECT_EQ(empty[u"state_word"_qs], u"НЕ НАСТРОЕН"_qs);

    // The unconfigured role is not counted, and a printer that did not answer is no ready one.
    const QString line = diagnostics_status_line(root, {ready, none}, 1'000'000);
    // One of the two records is set up and it did not answer, hence 0 of 1. Only the start of the
    // line is compared.
    EXPECT_TRUE(line.startsWith(u"Готовы к печати 0 из 1 настроенных · "_qs)) << line.toStdString();

    // Three set up, all answering: one ready, one paused, one silent. Only the first can take
    // the next label.
    DeviceStatusRecord answering = ready;
    answering.reachable = true;
    DeviceStatusRecord paused = answering;
    paused.status = "paused";
    DeviceStatusRecord silent = answering;
    // "reachable" alone is summed up elsewhere as ready to print, so it is the silent flag that
    // must keep this printer out of the count.
    silent.status = "reachable";
    silent.silent = true;
    EXPECT_TRUE(diagnostics_status_line(root, {answering, paused, silent}, 1'000'000)
                    .startsWith(u"Готовы к печати 1 из 3 настроенных · "_qs));
}

TEST(DiagnosticsRows, CardsSayThePrinterStateInTheLanguageOfTheWindow) {
    struct Case {
        const char* language;
        const char* status;
        bool reachable;
        const char16_t* summary;
    };
    // A printer that did not answer is reported as such even if its status says "ready", while
    // "offline" gives the same message although reachable is true. "reachable" reads as ready, and
    // "Ready" with a capital is an unknown state.
    const Case cases[] = {
        {"ru", "ready", true, u"Принтер готов к печати"},
        {"ru", "reachable", true, u"Принтер готов к печати"},
        {"ru", "ready", false, u"Принтер не отвечает: проверьте питание и кабель"},
        {"ru", "paper-out", true, u"В принтере кончились этикетки"},
        {"ru", "unconfigured", true, u"Принтер не настроен"},
        {"ru", "Ready", true, u"Принтер ответил, состояние неизвестно"},
        {"en", "ready", true, u"The printer is ready to print"},
        {"en", "head-open", true, u"The printer cover is open: close it"},
        {"en", "offline", true, u"The printer does not answer: check its power and cable"},
        {"uk", "paper-jam", true, u"Заминання етикеток у принтері"},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(printer_status_summary(root, c.status, c.reachable),
                  QString::fromUtf16(c.summary))
            << c.language << " " << c.status;
    }
}

// Russian and Ukrainian screens carry no English description of a printer state or a scale
// protocol: each text has a Cyrillic letter.
TEST(DiagnosticsRows, NoEnglishTechnicalTextOnCyrillicScreens) {
    // One Cyrillic letter is enough, so a text may still contain Latin model or protocol names; a
    // text wholly in English fails.
    const auto cyrillic = [](const QString& text) {
        return std::ranges::any_of(text,
                                   [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    };
    for (const char* language : {"ru", "uk"}) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(language));
        // The last entry is no known status: the fallback sentence has to be translated as well.
        for (const char* status :
             {"ready", "reachable", "printing", "busy", "paused", "offline", "error", "unreachable",
              "unconfigured", "unknown", "head-open", "paper-out", "paper-jam", "ribbon-out",
              "buffer-full", "something new"}) {
            // reachable stays true throughout, so that the sentence comes from the status and not
            // from the message for a printer that does not answer.
            EXPECT_TRUE(cyrillic(printer_status_summary(root, status, true))) << status;
        }
        const QVariantList rows = scale_protocol_rows(root, scale::protocol_infos());
        // The sizes must agree before the loop; otherwise a protocol missing from the rows would
        // pass unnoticed.
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(scale::protocol_infos().size()));
        for (const auto& row : rows) {
            const QVariantMap map = row.toMap();
            EXPECT_TRUE(cyrillic(map.value(u"description"_qs).toString()))
                << language << " " << map.value(u"id"_qs).toString().toStdString();
        }
    }
    weighing::RootState english;
    english.set_language(u"en"_qs);
    // The last argument is the description to fall back on. For a known id it must be ignored, so
    // "x" may not come back.
    EXPECT_EQ(scale_protocol_description(english, "cas_simple", "x"),
              u"Standard CAS protocol (AD-1, ER, SW models)"_qs);
    EXPECT_EQ(scale_protocol_description(english, "massak_j", "x"),
              u"Massa-K binary protocol: request J, 4800 baud, even parity"_qs);
    // An id that names no protocol keeps its own description and reads no other property.
    for (const char* id : {"nope", "", "language", "../cas_simple"})
        EXPECT_EQ(scale_protocol_description(english, id, "as given"), u"as given"_qs) << id;
}

// The station card's last synchronisation is stored with nanoseconds in UTC; the operator reads
// it in local time, to the second, as the window's language writes dates.
TEST(StationCard, LastSyncShowsLocalTimeToTheSecond) {
    // The old value is kept as bytes because qgetenv tells an unset variable, which is null, from
    // an empty one; the restore at the end depends on that difference.
    const QByteArray zone_before = qgetenv("TZ");
    qputenv("TZ", "Asia/Yekaterinburg");
    // The C library keeps the zone it has read, so a new TZ counts for local time only after
    // tzset.
    tzset();
    struct Case {
        const char* language;
        std::optional<std::string> stored;
        std::optional<std::string> received;
        const char16_t* shown;
    };
    // The zone is five hours ahead of UTC, so 20:07:41 on the 17th becomes 01:07:41 on the 18th
    // and the date must move too. The fraction .603 is cut off, not rounded up to 42. When both
    // times are given the received one wins, and with neither the card says there was no
    // synchronisation.
    const Case cases[] = {
        {"ru", "2026-12-17T20:07:41.603032337Z", std::nullopt, u"18.12.2026 01:07:41"},
        {"en", "2026-12-17T20:07:41.603032337Z", std::nullopt, u"18.12.2026 01:07:41"},
        // The station's receipt, not the time the server wrote the data.
        {"ru", "2026-01-05T06:00:00Z", "2026-12-17T20:07:41Z", u"18.12.2026 01:07:41"},
        {"ru", std::nullopt, std::nullopt, u"Нет синхронизации"},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        native_ui::ServerCheck check;
        check.station.last_sync_time = c.stored;
        check.station.sync_received_time = c.received;
        sync_status_texts(root, check);
        EXPECT_EQ(root.last_sync_text(), QString::fromUtf16(c.shown)) << c.language;
    }
    // Restores the zone for the tests that follow, removing the variable if it was not set before.
    // The checks above are EXPECTs, which do not leave the function; a failing ASSERT would return
    // before this line and leave the changed zone behind.
    zone_before.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone_before);
    tzset();
}

// The station card's own words follow the window's language, also once shown; the station's
// name from the server stays as it came.
TEST(StationCard, OwnWordsFollowTheLanguage) {
    weighing::RootState root;
    // Two states of the card are compared: this check has neither address nor name and asks for a
    // server, while the other has both and reads as offline.
    native_ui::ServerCheck unset;
    sync_status_texts(root, unset);
    native_ui::ServerCheck offline;
    offline.server_address = "http://127.0.0.1:1";
    offline.station.station_name = "Линия 2";
    weighing::RootState named;
    sync_status_texts(named, offline);
    struct Case {
        const char* language;
        const char16_t* title;
        const char16_t* last_sync;
        const char16_t* unset_state;
        const char16_t* offline_state;
    };
    const Case cases[] = {
        {"ru", u"Станция не настроена", u"Нет синхронизации", u"Укажите сервер · проверено ",
         u"Офлайн · проверено "},
        {"en", u"Station not set up", u"Not synchronised yet", u"Enter the server · checked ",
         u"Offline · checked "},
        {"de", u"Station nicht eingerichtet", u"Noch nicht synchronisiert",
         u"Server angeben · geprüft ", u"Offline · geprüft "},
        {"uk", u"Станцію не налаштовано", u"Немає синхронізації", u"Вкажіть сервер · перевірено ",
         u"Офлайн · перевірено "},
    };
    // The last eight characters hold the time of the check. They are taken once, before any
    // language change, so the comparisons below also require that a new language rewords the line
    // but keeps the original time.
    const QString checked_at = root.server_settings_status().right(8);
    // sync_status_texts is not called again in this loop: a changed language alone has to renew
    // the texts already shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        named.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(root.station_info_title(), QString::fromUtf16(c.title));
        EXPECT_EQ(root.last_sync_text(), QString::fromUtf16(c.last_sync));
        EXPECT_EQ(root.server_settings_status(), QString::fromUtf16(c.unset_state) + checked_at);
        EXPECT_EQ(named.station_info_title(), u"Линия 2"_qs);
        // Only the beginning is compared, since the time that ends this root's line was not saved.
        EXPECT_TRUE(named.server_settings_status().startsWith(QString::fromUtf16(c.offline_state)))
            << named.server_settings_status().toStdString();
    }
}

}  // namespace
}  // namespace native_runtime
