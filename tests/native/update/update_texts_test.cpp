// How the update screen words sizes, progress and errors, and how a snapshot reaches the root.

#include "native/native_runtime/update/update_texts.h"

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

TEST(UpdateTexts, ErrorsBecomeAdviceAndAddressesAreHidden) {
    const std::pair<const char*, const char*> cases[] = {
        {"request update manifest: HTTP status 404",
         "На сервере пока нет опубликованного обновления."},
        {"REQUEST UPDATE MANIFEST: operation TIMED OUT after 404",
         "Сервер обновлений не ответил вовремя. Проверьте подключение и повторите попытку."},
        {"request update manifest: Could not establish connection",
         "Нет связи с сервером обновлений. Проверьте подключение к сети и повторите попытку."},
        {"download update package: HTTP status 404",
         "Не удалось загрузить пакет обновления. Проверьте подключение и повторите попытку."},
        {"download update package: read timed out",
         "Загрузка обновления прервана по тайм-ауту. Повторите попытку."},
        {"download update package: Read",
         "Не удалось загрузить пакет обновления. Проверьте подключение и повторите попытку."},
        {"request update manifest: connection timed out",
         "Сервер обновлений не ответил вовремя. Проверьте подключение и повторите попытку."},
        {"update package size or SHA-256 mismatch", "update package size or SHA-256 mismatch"},
        {"bad https://a.example/x, and (HTTP://b.example/y) then http://c.example/z",
         "bad [адрес сервера скрыт], and ([адрес сервера скрыт]) then [адрес сервера скрыт]"},
        {"tab\thttps://a/b\u00a0end", "tab\t[адрес сервера скрыт]\u00a0end"},
        {"", ""},
    };
    const weighing::RootState root;
    for (const auto& [error, advice] : cases)
        EXPECT_EQ(update_error_text(root, error), QString::fromUtf8(advice)) << error;
    // The advice and the hidden address speak the window's language.
    weighing::RootState english;
    english.set_language(u"en"_qs);
    EXPECT_EQ(update_error_text(english, "request update manifest: HTTP status 404"),
              u"The server has no published update yet."_qs);
    EXPECT_EQ(update_error_text(english, "download update package: read timed out"),
              u"The update download timed out. Try again."_qs);
    EXPECT_EQ(update_error_text(english, "bad https://a.example/x"),
              u"bad [server address hidden]"_qs);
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

}  // namespace
}  // namespace native_runtime
