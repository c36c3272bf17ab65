// How the update screen words sizes, progress and errors, and how a snapshot reaches the root.

#include "native/native_runtime/update/update_texts.h"
#include "native/native_update/install_access.h"

#include <gtest/gtest.h>

#include <limits>

namespace native_runtime {
namespace {

TEST(UpdateTexts, SizesInKilobytesThenMegabytes) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "—"},
        {1023, "1 КБ"},
        {2048, "2 КБ"},
        {1048575, "1024 КБ"},
        {1048576, "1.0 МБ"},
        {5767168, "5.5 МБ"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

TEST(UpdateTexts, ProgressIsCappedAndSafeFromOverflow) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(progress_percent(50, 200), 25);
    EXPECT_EQ(progress_percent(300, 200), 100);
    EXPECT_EQ(progress_percent(10, 0), 0);
    EXPECT_EQ(progress_percent(kMax / 2, kMax), 49);
    EXPECT_EQ(progress_percent(kMax, kMax), 100);
}

// Each refusal of the update client, as the screen tells it in Russian, English and German:
// what was refused and why, with the client's words beneath.
TEST(UpdateTexts, RefusalsSayWhatWasRefusedAndWhyInTheWindowsLanguage) {
    struct Case {
        const char* error;
        const char16_t* ru;
        const char16_t* en;
        const char16_t* de;
    };
    const Case cases[] = {
        {"request update manifest: HTTP status 404",
         u"На сервере пока нет опубликованного обновления.",
         u"No update has been published on the server yet.",
         u"Auf dem Server ist noch kein Update veröffentlicht."},
        {"REQUEST UPDATE MANIFEST: operation TIMED OUT after 404",
         u"Сервер обновлений не ответил вовремя. Проверьте подключение и повторите попытку.",
         u"The update server did not answer in time. Check the connection and try again.",
         u"Der Update-Server hat nicht rechtzeitig geantwortet. Prüfen Sie die Verbindung und "
         u"versuchen Sie es erneut."},
        {"request update manifest: Could not establish connection",
         u"Нет связи с сервером обновлений. Проверьте подключение к сети и повторите попытку.",
         u"The update server cannot be reached. Check the network connection and try again.",
         u"Keine Verbindung zum Update-Server. Prüfen Sie die Netzwerkverbindung und versuchen "
         u"Sie es erneut."},
        {"download update package: HTTP status 404",
         u"Не удалось загрузить пакет обновления. Проверьте подключение и повторите попытку.",
         u"The update package could not be downloaded. Check the connection and try again.",
         u"Das Update-Paket konnte nicht heruntergeladen werden. Prüfen Sie die Verbindung und "
         u"versuchen Sie es erneut."},
        {"download update package: read timed out",
         u"Загрузка обновления прервана по тайм-ауту. Повторите попытку.",
         u"The update download timed out. Try again.",
         u"Das Herunterladen des Updates wurde wegen Zeitüberschreitung abgebrochen. Versuchen "
         u"Sie es erneut."},
        {"download update package: Read",
         u"Загрузка обновления оборвалась: связь с сервером прервалась до конца пакета. "
         u"Проверьте подключение и повторите попытку.",
         u"The update download broke off: the connection to the server was lost before the "
         u"whole package arrived. Check the connection and try again.",
         u"Das Herunterladen des Updates brach ab: Die Verbindung zum Server ging verloren, "
         u"bevor das ganze Paket ankam. Prüfen Sie die Verbindung und versuchen Sie es erneut."},
        {"signature verification failed: signature key id does not match the public key",
         u"Пакет отклонён: он подписан не ключом выпуска этой станции.",
         u"Package refused: it is signed with a key other than this station's release key.",
         u"Paket abgelehnt: Es ist nicht mit dem Freigabeschlüssel dieser Station signiert."},
        {"signature verification failed: signature does not match the data",
         u"Пакет отклонён: он изменён после подписи.",
         u"Package refused: it was changed after it was signed.",
         u"Paket abgelehnt: Es wurde nach dem Signieren verändert."},
        {"signature verification failed: legacy signatures are not accepted",
         u"Пакет отклонён: его подпись повреждена или имеет вид, который станция не принимает.",
         u"Package refused: its signature is damaged or of a kind the station does not accept.",
         u"Paket abgelehnt: Seine Signatur ist beschädigt oder von einer Art, die die Station "
         u"nicht annimmt."},
        {"no release key was built in: this build refuses every update package",
         u"Пакет отклонён: станция собрана без ключа выпуска и не устанавливает ни одного "
         u"пакета.",
         u"Package refused: this station was built without a release key and installs no "
         u"package.",
         u"Paket abgelehnt: Diese Station wurde ohne Freigabeschlüssel gebaut und installiert "
         u"kein Paket."},
        {"update package size or SHA-256 mismatch",
         u"Пакет отклонён: его размер или контрольная сумма SHA-256 не совпадают с манифестом — "
         u"пакет повреждён или загружен не полностью.",
         u"Package refused: its size or SHA-256 checksum differs from the manifest, so it is "
         u"damaged or incomplete.",
         u"Paket abgelehnt: Größe oder SHA-256-Prüfsumme weichen vom Manifest ab; es ist "
         u"beschädigt oder unvollständig."},
        {"offline package is not newer than this client",
         u"Пакет отклонён: его версия не новее установленной.",
         u"Package refused: its version is not newer than the installed one.",
         u"Paket abgelehnt: Seine Version ist nicht neuer als die installierte."},
        {"package exceeds verification limit", u"Пакет отклонён: он больше, чем принимает станция.",
         u"Package refused: it is larger than the station accepts.",
         u"Paket abgelehnt: Es ist größer, als die Station annimmt."},
        // The USB road's own: a mistyped path, a manifest that is none, a package not beside it
        // or damaged, a signed package under an edited manifest.
        {"read offline manifest /media/usb/native-latest.jsn: No such file or directory",
         u"Файл манифеста обновления на USB-носителе не найден или не читается. Проверьте путь к "
         u"файлу.",
         u"The update manifest on the USB drive cannot be found or read. Check the file path.",
         u"Das Update-Manifest auf dem USB-Laufwerk wurde nicht gefunden oder ist nicht lesbar. "
         u"Prüfen Sie den Dateipfad."},
        // A failing stick that stopped answering, under the manifest or the package.
        {"read offline manifest /media/usb/native-latest.json: the stick does not answer",
         u"USB-носитель не отвечает: файл обновления не прочитан. Извлеките носитель, вставьте его "
         u"снова и повторите проверку.",
         u"The USB drive does not answer: the update file was not read. Remove the drive, insert "
         u"it again and check once more.",
         u"Das USB-Laufwerk antwortet nicht: Die Update-Datei wurde nicht gelesen. Ziehen Sie das "
         u"Laufwerk ab, stecken Sie es wieder ein und prüfen Sie erneut."},
        {"inspect package /media/usb/2.0.5.mkupdate: the stick does not answer",
         u"USB-носитель не отвечает: файл обновления не прочитан. Извлеките носитель, вставьте его "
         u"снова и повторите проверку.",
         u"The USB drive does not answer: the update file was not read. Remove the drive, insert "
         u"it again and check once more.",
         u"Das USB-Laufwerk antwortet nicht: Die Update-Datei wurde nicht gelesen. Ziehen Sie das "
         u"Laufwerk ab, stecken Sie es wieder ein und prüfen Sie erneut."},
        // The station's own folder on a drive that stopped answering the check that it can
        // take the update.
        {"INSTALL_NOT_ANSWERING: /media/usb/morvenkast",
         u"Папка программы не отвечает: проверка обновления прервана. Если станция запущена с "
         u"USB-носителя или из сетевой папки, проверьте их и повторите попытку.",
         u"The program folder does not answer: the update check was stopped. If the station runs "
         u"from a USB drive or a network folder, check it and try again.",
         u"Der Programmordner antwortet nicht: Die Update-Prüfung wurde abgebrochen. Läuft die "
         u"Station von einem USB-Laufwerk oder aus einem Netzwerkordner, prüfen Sie diesen und "
         u"versuchen Sie es erneut."},
        {"parse manifest: syntax error at line 1 column 2",
         u"Манифест обновления отклонён: он повреждён или составлен не для этой станции.",
         u"Update manifest refused: it is damaged or not made for this station.",
         u"Update-Manifest abgelehnt: Es ist beschädigt oder nicht für diese Station erstellt."},
        {"offline manifest exceeds the size limit",
         u"Манифест обновления отклонён: он повреждён или составлен не для этой станции.",
         u"Update manifest refused: it is damaged or not made for this station.",
         u"Update-Manifest abgelehnt: Es ist beschädigt oder nicht für diese Station erstellt."},
        {"expected a single file name",
         u"Манифест обновления отклонён: он повреждён или составлен не для этой станции.",
         u"Update manifest refused: it is damaged or not made for this station.",
         u"Update-Manifest abgelehnt: Es ist beschädigt oder nicht für diese Station erstellt."},
        {"manifest has no windows-x86_64 package",
         u"Манифест обновления отклонён: он повреждён или составлен не для этой станции.",
         u"Update manifest refused: it is damaged or not made for this station.",
         u"Update-Manifest abgelehnt: Es ist beschädigt oder nicht für diese Station erstellt."},
        {"inspect package /media/usb/2.0.5.mkupdate: No such file or directory",
         u"Файл пакета обновления рядом с манифестом не найден или не читается.",
         u"The update package file next to the manifest cannot be found or read.",
         u"Die Update-Paketdatei neben dem Manifest wurde nicht gefunden oder ist nicht lesbar."},
        {"signed package metadata does not match the update manifest",
         u"Пакет отклонён: манифест не совпадает с подписанным пакетом — манифест изменён или "
         u"относится к другому пакету.",
         u"Package refused: the manifest does not match the signed package, so the manifest was "
         u"changed or belongs to another package.",
         u"Paket abgelehnt: Das Manifest passt nicht zum signierten Paket; es wurde verändert oder "
         u"gehört zu einem anderen Paket."},
        {"open package ZIP: Not a zip archive",
         u"Пакет отклонён: он повреждён, его содержимое не читается.",
         u"Package refused: it is damaged and its contents cannot be read.",
         u"Paket abgelehnt: Es ist beschädigt, sein Inhalt ist nicht lesbar."},
        // The online road's answer cut short, and the client's own Russian refusals.
        {"read update manifest: Read",
         u"Ответ сервера обновлений оборвался. Проверьте подключение и повторите попытку.",
         u"The update server's answer broke off. Check the connection and try again.",
         u"Die Antwort des Update-Servers brach ab. Prüfen Sie die Verbindung und versuchen Sie es "
         u"erneut."},
        {"Сначала выполните проверку обновлений", u"Сначала выполните проверку обновлений.",
         u"Check for updates first.", u"Suchen Sie zuerst nach Updates."},
        {"Нет проверенного пакета обновления",
         u"Нет проверенного пакета обновления: проверьте и загрузите обновление снова.",
         u"There is no verified update package: check for the update and download it again.",
         u"Es gibt kein geprüftes Update-Paket: Suchen Sie erneut nach dem Update und laden Sie es "
         u"herunter."},
        {"Точка восстановления относится к другой установке",
         u"Точка восстановления предыдущей версии не найдена или относится к другой установке.",
         u"The restore point of the previous version is missing or belongs to another "
         u"installation.",
         u"Der Wiederherstellungspunkt der vorherigen Version fehlt oder gehört zu einer anderen "
         u"Installation."},
    };
    weighing::RootState root;
    for (const Case& c : cases) {
        for (const auto& [language, text] :
             {std::pair{u"ru", c.ru}, std::pair{u"en", c.en}, std::pair{u"de", c.de}}) {
            root.set_language(QString::fromUtf16(language));
            const AttentionText told = update_error_text(root, c.error);
            EXPECT_EQ(told.text, QString::fromUtf16(text)) << c.error;
            EXPECT_EQ(told.detail, QString::fromUtf8(c.error)) << c.error;
        }
        EXPECT_NE(update_refusal(c.error), UpdateRefusal::other) << c.error;
    }
}

TEST(UpdateTexts, OtherWordsStandAsTheyAreAndAddressesAreHidden) {
    const std::pair<const char*, const char16_t*> cases[] = {
        {"Обновление прервано оператором", u"Обновление прервано оператором"},
        {"bad https://a.example/x, and (HTTP://b.example/y) then http://c.example/z",
         u"bad [адрес сервера скрыт], and ([адрес сервера скрыт]) then [адрес сервера скрыт]"},
        {"tab\thttps://a/b\u00a0end", u"tab\t[адрес сервера скрыт]\u00a0end"},
        {"", u""},
    };
    weighing::RootState root;
    for (const auto& [error, shown] : cases) {
        const AttentionText told = update_error_text(root, error);
        EXPECT_EQ(told.text, QString::fromUtf16(shown)) << error;
        EXPECT_EQ(told.detail, QString()) << error;
    }
    // The client's words beneath a refusal hide addresses too.
    EXPECT_EQ(
        update_error_text(root, "download update package: redirect to http://a/b refused").detail,
        u"download update package: redirect to [адрес сервера скрыт] refused"_qs);
    // The hidden address speaks the window's language.
    weighing::RootState english;
    english.set_language(u"en"_qs);
    EXPECT_EQ(update_error_text(english, "bad https://a.example/x").text,
              u"bad [server address hidden]"_qs);
}

// The banner's refusal follows a change of language; its words beneath stay as they were.
TEST(UpdateTexts, TheBannersRefusalFollowsTheLanguage) {
    weighing::RootState root;
    show_update_error(root, "offline package is not newer than this client");
    EXPECT_EQ(root.update_error(), u"Пакет отклонён: его версия не новее установленной."_qs);
    EXPECT_EQ(root.update_error_detail(), u"offline package is not newer than this client"_qs);
    root.set_language(u"de"_qs);
    EXPECT_EQ(root.update_error(),
              u"Paket abgelehnt: Seine Version ist nicht neuer als die installierte."_qs);
    show_update_error(root, {});
    EXPECT_EQ(root.update_error(), QString());
    EXPECT_EQ(root.update_error_detail(), QString());
}

TEST(UpdateTexts, ASnapshotFillsTheUpdateProperties) {
    weighing::RootState root;
    native_update::UpdaterSnapshot s;
    s.current_version = "2.0.4";
    s.state = "downloading";
    s.available_version = "2.0.5";
    s.release_notes = "  \n ";
    s.message = "Загрузка подписанного пакета…";
    s.downloaded_bytes = 50;
    s.total_bytes = 200;
    s.last_error = "request update manifest: HTTP status 404";
    s.rollback_available = true;
    update_screen_texts(root, s);
    EXPECT_EQ(root.update_state(), u"downloading"_qs);
    EXPECT_EQ(root.update_latest_version(), u"2.0.5"_qs);
    EXPECT_EQ(root.update_release_notes(), u"Описание изменений не опубликовано"_qs);
    EXPECT_EQ(root.update_status(), u"Загрузка подписанного пакета…"_qs);
    EXPECT_EQ(root.update_package_size(), u"0 КБ"_qs);
    EXPECT_EQ(root.update_progress(), 25);
    EXPECT_TRUE(root.update_available());
    EXPECT_FALSE(root.update_ready());
    EXPECT_TRUE(root.update_busy());
    EXPECT_TRUE(root.update_rollback_available());
    EXPECT_EQ(root.update_error(), u"На сервере пока нет опубликованного обновления."_qs);

    struct Case {
        const char* state;
        const char* available;
        bool offered, ready, busy;
        int progress;
    } cases[] = {
        {"ready", "2.0.5", true, true, false, 100},
        {"available", "", false, false, false, 25},
        {"checking", "", false, false, true, 25},
        {"installing", "2.0.5", false, false, true, 25},
        {"Ready", "2.0.5", false, false, false, 25},
        {"current", "", false, false, false, 25},
    };
    for (const auto& c : cases) {
        s.state = c.state;
        s.available_version = c.available;
        s.last_error.clear();
        update_screen_texts(root, s);
        EXPECT_EQ(root.update_available(), c.offered) << c.state;
        EXPECT_EQ(root.update_ready(), c.ready) << c.state;
        EXPECT_EQ(root.update_busy(), c.busy) << c.state;
        EXPECT_EQ(root.update_progress(), c.progress) << c.state;
        EXPECT_EQ(root.update_error(), QString()) << c.state;
        EXPECT_EQ(root.update_latest_version(), *c.available ? u"2.0.5"_qs : u"—"_qs);
    }
}

// A folder the station cannot write and an update the helper could not install are told in
// the window's language; the path and the system's or helper's cause stand as they came.
TEST(UpdateTexts, UnwritableFolderAndFailedUpdateInTheWindowsLanguage) {
    weighing::RootState root;
    const std::string refusal = std::string(native_update::kInstallNotWritable) +
                                " /opt/a: b/morvenkast-native: Permission denied";
    const native_update::FailedUpdate failed{"2.1.0", "apply-failed",
                                             "atomically publish update file: Permission denied"};
    struct Case {
        const char* language;
        QString refused, headline;
    } cases[] = {
        {"ru",
         u"Обновление не может быть установлено: станция не может заменить свои файлы в "
         u"/opt/a: b/morvenkast-native (Permission denied). Папка программы и её файлы должны "
         u"принадлежать пользователю, от имени которого работает станция."_qs,
         u"Обновление до версии 2.1.0 не установлено, работает прежняя версия."_qs},
        {"en",
         u"The update cannot be installed: the station cannot replace its own files in "
         u"/opt/a: b/morvenkast-native (Permission denied). The program folder and its files "
         u"must belong to the user the station runs as."_qs,
         u"The update to version 2.1.0 was not installed; the previous version is running."_qs},
        {"de",
         u"Das Update kann nicht installiert werden: Die Station kann ihre eigenen Dateien in "
         u"/opt/a: b/morvenkast-native nicht ersetzen (Permission denied). Der Programmordner und "
         u"seine Dateien müssen dem Benutzer gehören, unter dem die Station läuft."_qs,
         u"Das Update auf Version 2.1.0 wurde nicht installiert; die bisherige Version läuft."_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(not_writable_text(root, refusal), c.refused);
        const AttentionText told = failed_update_text(root, failed);
        EXPECT_EQ(told.text, c.headline);
        EXPECT_EQ(told.detail, u"atomically publish update file: Permission denied"_qs);
    }
    EXPECT_EQ(not_writable_text(root, "request update manifest: HTTP status 404"), std::nullopt);
}

}  // namespace
}  // namespace native_runtime
