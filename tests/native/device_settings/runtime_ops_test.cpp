// The settings operations and their handlers with a real back end: what is written to the
// settings files, what the scale worker does, what the window shows once the tick has applied
// the worker's result.

#include "core/persisted/json_files.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"
#include "native/native_runtime/device_settings/device_settings_ops.h"
#include "native/native_runtime/device_settings/device_settings_view.h"
#include "native/native_runtime/frame/form_fields.h"
#include "native/native_runtime/frame/runtime.h"
#include "tests/native/device_settings/services_fixture.h"
#include "tests/support/fake_station_server.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

// A form the save accepts. Its interval of 100 and its 3 samples differ from the defaults of 250
// and 4, so finding them in the file or in an event shows that they came from this form.
native_ui::ScaleSettingsForm simulator_form() {
    return {.type = "simulator",
            .protocol_id = "simulator",
            .baud_rate = 9600,
            .port = 4001,
            .polling_interval = 100,
            .stability_count = 3};
}

class RuntimeOps : public testing::Test {
  protected:
    // Returns the raw text of the file rather than a parsed configuration, so a damaged file can
    // be compared byte for byte.
    std::string scale_file() const {
        return support::read_text(back_end.dir() / "scale-config.json");
    }
    device_settings_test::Services back_end;
};

TEST_F(RuntimeOps, SavedScaleSettingsRestartTheWorkerAndAnnounceTheFile) {
    auto model = save_scale_settings(back_end.services, simulator_form());
    ASSERT_TRUE(model) << model.error().text;
    // Reads the settings back through the loader: 100 is the form's interval, where a file without
    // one would give the default of 250.
    EXPECT_EQ(persisted::load_scale_config(back_end.persisted())["pollingInterval"], 100);
    EXPECT_TRUE(back_end.services.station->scale()->summary().worker_running);
    const auto names = back_end.event_names();
    const auto status = std::find(names.begin(), names.end(), "scale-status");
    // Both searches run over the same list, which makes the two iterators comparable as positions.
    // The first status event has to come before the first announcement of the new configuration,
    // so a listener hears of the worker's state before it hears of the file.
    const auto updated = std::find(names.begin(), names.end(), "scale-config-updated");
    ASSERT_NE(status, names.end());
    ASSERT_NE(updated, names.end());
    EXPECT_LT(status, updated);
    EXPECT_EQ(back_end.payloads("scale-config-updated")[0]["stabilityCount"], 3);
    const auto logs = back_end.log_lines();
    // The message is matched whole, with its source and level in front.
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "scale INFO scale config persisted and connected by native Native runtime"),
              logs.end());
}

TEST_F(RuntimeOps, RefusedScaleFormWritesNothing) {
    auto form = simulator_form();
    // Only the port is out of range, so the message can concern no other field. The type is still
    // simulator, which shows that the port is checked even for a connection that does not use it.
    form.port = 70000;
    auto model = save_scale_settings(back_end.services, form);
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().text, "TCP-порт должен быть в диапазоне 1–65535");
    // No earlier save ran in this test, so a missing file means the refused form wrote nothing,
    // and the worker was not started either.
    EXPECT_FALSE(std::filesystem::exists(back_end.dir() / "scale-config.json"));
    EXPECT_FALSE(back_end.services.station->scale()->summary().worker_running);
}

TEST_F(RuntimeOps, ProbeOfTheSimulatorIsLoggedAndStoresNothing) {
    auto report = probe_scale(back_end.services, simulator_form());
    ASSERT_TRUE(report) << report.error().text;
    // The simulator needs no hardware, so the probe can count on a frame. The probe reports
    // through its return value and the log and leaves the settings file uncreated.
    EXPECT_TRUE(report->frame_received);
    EXPECT_FALSE(std::filesystem::exists(back_end.dir() / "scale-config.json"));
    const auto logs = back_end.log_lines();
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "scale INFO scale settings probe: Симулятор генерирует вес без внешнего "
                        "оборудования"),
              logs.end());
    // Both sides are cut to 22 characters, which ends with the middle dot and drops the space
    // after it. What the line says behind the dot is left open.
    EXPECT_EQ(probe_result_line(*report).left(22), u"Протокол подтверждён · "_qs.left(22));
}

TEST_F(RuntimeOps, ServerAddressIsStoredNormalisedOrRefusedUntouched) {
    support::FakeStationServer server;
    back_end.set_identity("uuid-3", "3");
    // The outer spaces and the /api/v1/ path are stripped, so the file and the event both hold the
    // bare server address. Saving also contacts the server, which is why the result is online.
    auto saved = save_server_address(back_end.services, "  " + server.address() + "/api/v1/  ");
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_TRUE(saved->online);
    EXPECT_EQ(persisted::load_printer_config(back_end.persisted())["serverIp"], server.address());
    EXPECT_EQ(back_end.payloads("server-config-updated").back(),
              nlohmann::json({{"serverIp", server.address()}}));

    // The space before the colon makes the address unusable. The refusal happens before the write,
    // so the file keeps the address from the first save.
    auto refused = save_server_address(back_end.services, "10.0.0.1 :80");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Адрес сервера должен быть HTTP(S) URL, IP или host:port");
    EXPECT_EQ(persisted::load_printer_config(back_end.persisted())["serverIp"], server.address());

    // A blank entry is not an error: it trims to an empty address, which is stored and announced
    // like any other. With no server to ask, the result is simply not online.
    auto cleared = save_server_address(back_end.services, "   ");
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->online);
    EXPECT_EQ(persisted::load_printer_config(back_end.persisted())["serverIp"], "");
    EXPECT_EQ(back_end.payloads("server-config-updated").back(),
              nlohmann::json({{"serverIp", ""}}));
}

// Outer blanks are ignored and one sign is allowed, but the rest must be digits that fit 32 bits:
// 2147483647 is read, while 2147483648 is one too large and gives no value. The caption passed in
// becomes the start of the error text.
TEST(FormFields, IntegerFieldReadsDigitsWithOneSign) {
    const struct {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {" 9100 ", 9100},
        {"+9100", 9100},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"9 100", std::nullopt},
        {"9100.0", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const auto& c : cases) {
        auto value = parse_int_field(u"TCP-порт"_qs, QString::fromUtf8(c.text));
        if (c.expected) {
            // No row expects 0, so the fallback of 0 makes a failed parse show up as a mismatch.
            EXPECT_EQ(value.value_or(0), *c.expected) << c.text;
        } else {
            ASSERT_FALSE(value) << c.text;
            EXPECT_EQ(value.error().text, "TCP-порт: требуется целое число");
        }
    }
}

// The handlers on a real back end, the window state applied by the tick.
class SettingsHandlers : public RuntimeOps {
  protected:
    SettingsHandlers() : runtime(root, nullptr, Switches{}) {
        // The services are put in place before the handlers are installed, and both before a test
        // touches the window.
        runtime.services = back_end.services;
        install_handlers(runtime);
    }
    // Runs the tick until `done` holds (bounded, so a lost result fails instead of hanging).
    bool settle(const std::function<bool()>& done) {
        // Each poll runs a tick before it asks, because the worker's result reaches the window
        // only in the tick. The limit is 20000 ms; after that the wait returns false and the
        // test's assertion on it fails.
        return QTest::qWaitFor(
            [&] {
                runtime.tick();
                return done();
            },
            20000);
    }
    // The order of these two members matters: the runtime is constructed on the window, so the
    // window is built first and destroyed last. The back end sits in the base class and outlives
    // both.
    weighing::RootState root;
    NativeRuntime runtime;
};

// Text that is no integer is caught while the form is being read, before any work is handed over.
// The alert names the field by its caption so that the operator can find it.
TEST_F(SettingsHandlers, ScaleFormThatDoesNotReadShowsItsFieldAndStartsNothing) {
    const struct {
        void (weighing::RootState::*set)(const QString&);
        const char* value;
        QString alert;
    } cases[] = {
        {&weighing::RootState::set_scale_baud, "96OO",
         u"Настройки весов: Скорость Serial: требуется целое число"_qs},
        {&weighing::RootState::set_scale_port, "port",
         u"Настройки весов: TCP-порт: требуется целое число"_qs},
        {&weighing::RootState::set_scale_polling_ms, "",
         u"Настройки весов: Интервал опроса: требуется целое число"_qs},
        {&weighing::RootState::set_scale_samples, "4x",
         u"Настройки весов: Отсчёты стабильности: требуется целое число"_qs},
    };
    for (const auto& c : cases) {
        // Every row gets its own window and runtime over the shared back end, so a bad text or an
        // open alert from one row cannot influence the next.
        weighing::RootState fresh;
        NativeRuntime other(fresh, nullptr, Switches{});
        other.services = back_end.services;
        install_handlers(other);
        (fresh.*c.set)(QString::fromUtf8(c.value));
        const QString status_before = fresh.scale_settings_status();
        fresh.save_scale_settings();
        EXPECT_TRUE(fresh.alert_visible());
        EXPECT_EQ(fresh.alert_text(), c.alert);
        // No tick has run since the save was requested, so the refusal must have come within the
        // call itself and the busy flag is already down.
        EXPECT_FALSE(fresh.scale_settings_busy());
        EXPECT_EQ(fresh.scale_settings_status(), status_before);
    }
    EXPECT_FALSE(std::filesystem::exists(back_end.dir() / "scale-config.json"));
}

// These texts can be read, so the save does start and the rule refuses it in the worker. The
// refusal comes back through the tick as a status and an alert.
TEST_F(SettingsHandlers, RangeErrorsComeBackFromTheSaveAndNothingIsWritten) {
    const struct {
        void (weighing::RootState::*set)(const QString&);
        const char* value;
        const char* message;
    } cases[] = {
        {&weighing::RootState::set_scale_port, "0", "TCP-порт должен быть в диапазоне 1–65535"},
        {&weighing::RootState::set_scale_port, "70000", "TCP-порт должен быть в диапазоне 1–65535"},
        {&weighing::RootState::set_scale_baud, "299",
         "скорость Serial должна быть в диапазоне 300–3000000"},
        {&weighing::RootState::set_scale_host, "", "укажите IP-адрес или имя весов"},
    };
    for (const auto& c : cases) {
        // The window is shared by the rows, so the fields the rows change are set back to good
        // values first. Otherwise the port 70000 of the second row would still be there when the
        // baud rate of 299 is tried.
        root.set_scale_connection(u"tcp"_qs);
        root.set_scale_protocol(u"mertech"_qs);
        root.set_scale_host(u"127.0.0.1"_qs);
        root.set_scale_port(u"4001"_qs);
        root.set_scale_baud(u"9600"_qs);
        root.set_alert_visible(false);
        (root.*c.set)(QString::fromUtf8(c.value));
        root.save_scale_settings();
        // The flag is up as soon as the call returns, before any tick, which tells a started save
        // from the unreadable form of the previous test.
        EXPECT_TRUE(root.scale_settings_busy());
        ASSERT_TRUE(settle([&] { return !root.scale_settings_busy(); })) << c.message;
        EXPECT_EQ(root.scale_settings_status(), u"Сохранение отклонено"_qs);
        EXPECT_EQ(root.alert_text(), u"Настройки весов: "_qs + QString::fromUtf8(c.message));
    }
    EXPECT_FALSE(std::filesystem::exists(back_end.dir() / "scale-config.json"));
}

TEST_F(SettingsHandlers, LoadSaveAndProbeReachTheWindow) {
    root.set_scale_settings_dirty(true);
    // The toast about the dropped edits appears at once, but the dirty flag and the fields are
    // checked only after the load has been applied by the tick.
    root.reset_scale_settings();
    EXPECT_EQ(root.toast_text(), u"Несохранённые настройки весов сброшены"_qs);
    ASSERT_TRUE(settle([&] { return !root.scale_settings_busy(); }));
    EXPECT_FALSE(root.scale_settings_dirty());
    EXPECT_EQ(root.scale_protocol_rows().size(), 20);
    // Nothing has been stored yet, so the interval shown is the default.
    EXPECT_EQ(root.scale_polling_ms(), u"250"_qs);

    // One field is changed on the loaded form and the rest is saved as shown, so the values the
    // load fills in must themselves pass the save's rules.
    root.set_scale_samples(u"5"_qs);
    root.save_scale_settings();
    ASSERT_TRUE(settle([&] { return !root.scale_settings_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.toast_text(), u"Настройки весов сохранены, подключение перезапущено"_qs);
    EXPECT_EQ(persisted::load_scale_config(back_end.persisted())["stabilityCount"], 5);

    root.probe_scale();
    ASSERT_TRUE(settle([&] { return !root.scale_settings_busy(); }));
    // The test never picks a connection. The simulator in this line is what the page chose when it
    // was loaded without a settings file.
    EXPECT_TRUE(root.scale_probe_result().startsWith(u"Протокол подтверждён · Симулятор"_qs))
        << root.scale_probe_result().toStdString();
    EXPECT_EQ(root.toast_text(), u"Получен корректный кадр весов"_qs);
}

// A scale file that cannot be used opens the page as the card sends the operator there: the
// file's damage is shown and no connection is chosen for the operator, so a save of the page as
// it opened is refused, the file stays as it was and the station stays without a scale.
TEST_F(SettingsHandlers, ADamagedScaleFileOpensThePageWithNothingChosen) {
    // The first two contents are not complete JSON, while the last two parse but have a type that
    // is absent or unknown. The page treats the four alike.
    const struct {
        const char* what;
        const char* bytes;
    } cases[] = {
        {"cut short", R"({"type": "tcp", "protocolId": "generic", "host": "10.0.0.5", "po)"},
        {"empty", ""},
        {"no type", R"({"host": "10.0.0.7", "port": 4001})"},
        {"an unknown type", R"({"type": "usb"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::write_text(back_end.dir() / "scale-config.json", c.bytes);
        root.set_alert_visible(false);
        root.reset_scale_settings();
        ASSERT_TRUE(settle([&] { return !root.scale_settings_busy(); }));
        // A damaged file leaves the connection empty, unlike a missing file, for which the page
        // offers the simulator. A preset choice here would let one press of save replace the
        // station's real settings.
        EXPECT_EQ(root.scale_connection(), QString());
        EXPECT_FALSE(root.scale_file_damage().isEmpty());
        EXPECT_EQ(root.scale_device_caption(), u"Подключение не выбрано"_qs);

        root.save_scale_settings();
        ASSERT_TRUE(settle([&] { return !root.scale_settings_busy(); }));
        EXPECT_TRUE(root.alert_visible());
        EXPECT_EQ(root.alert_text(), u"Настройки весов: выберите Serial, TCP или симулятор"_qs);
        // The comparison is on the exact bytes, so even rewriting the same values in another
        // layout would fail.
        EXPECT_EQ(scale_file(), c.bytes);
        EXPECT_FALSE(back_end.services.station->scale()->summary().worker_running);
    }
    // Choosing the connection and saving mends the file.
    root.set_alert_visible(false);
    // Only the connection is chosen; the other fields keep what the damaged load left in them, and
    // that is enough for the save to be accepted.
    root.set_scale_connection(u"simulator"_qs);
    root.save_scale_settings();
    ASSERT_TRUE(settle([&] { return !root.scale_settings_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    // The page was not loaded again after the save, so the save's own result has to clear the
    // damage notice. The file is then read once more to confirm that it no longer has a problem.
    EXPECT_EQ(root.scale_file_damage(), QString());
    EXPECT_EQ(persisted::read_scale_config(back_end.persisted()).problem, std::nullopt);
    EXPECT_TRUE(back_end.services.station->scale()->summary().worker_running);
}

// The scale form's status line says what became of the port list in the window's language,
// with no word of another script in it.
TEST(ScaleSettingsView, ThePortListLineFollowsTheLanguage) {
    // An empty error stands for a port list that was read. A text in it is carried into the status
    // line, as no /dev is in the German row.
    struct Case {
        const char* language;
        std::optional<std::string> error;
        const char16_t* line;
    };
    const Case cases[] = {
        {"ru", std::nullopt, u"Список COM-портов обновлён · "},
        {"en", std::nullopt, u"COM port list updated · "},
        {"de", "no /dev", u"COM-Anschlüsse nicht gelesen: no /dev · "},
        {"uk", std::nullopt, u"Список COM-портів оновлено · "},
    };
    for (const Case& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        // The model is applied to the window directly, without a back end or a tick, so the line
        // depends only on the language and on the error set here.
        native_ui::ScaleSettingsModel model;
        model.serial_ports_error = c.error;
        apply_scale_settings(root, model);
        // The expected text ends after the middle dot, and what follows it is not compared.
        EXPECT_TRUE(root.scale_settings_status().startsWith(QString::fromUtf16(c.line)))
            << c.language << ": " << root.scale_settings_status().toStdString();
        // This holds for the English and German rows too, so the word may not come in through the
        // part of the line behind the dot either.
        EXPECT_FALSE(root.scale_settings_status().contains(u"Serial"_qs));
    }
}

TEST_F(SettingsHandlers, ServerCheckAndAddressSaveFillTheStationCard) {
    support::FakeStationServer server;
    // The identity is set before the first request, and the card later shows its number, 9.
    back_end.set_identity("uuid-9", "9");
    root.save_server_address(QString::fromStdString(server.address()));
    EXPECT_TRUE(root.server_check_busy());
    ASSERT_TRUE(settle([&] { return !root.server_check_busy(); }));
    EXPECT_EQ(root.toast_text(), u"Адрес сервера сохранён"_qs);
    EXPECT_TRUE(root.server_reachable());
    EXPECT_EQ(root.station_info_number(), u"9"_qs);
    EXPECT_TRUE(root.server_settings_status().startsWith(u"Связь установлена · проверено "_qs));

    // The space makes the address invalid. The refusal sets its own status line and an alert, and
    // the busy flag still has to come down or the settle would time out.
    root.save_server_address(u"bad host"_qs);
    ASSERT_TRUE(settle([&] { return !root.server_check_busy(); }));
    EXPECT_EQ(root.server_settings_status(), u"Адрес сервера отклонён"_qs);
    EXPECT_EQ(root.alert_text(),
              u"Адрес сервера: Адрес сервера должен быть HTTP(S) URL, IP или host:port"_qs);

    root.check_server();
    ASSERT_TRUE(settle([&] { return !root.server_check_busy(); }));
    // The check works with the stored address, so the card shows the good one again after the
    // refused entry.
    EXPECT_EQ(root.server_address(), QString::fromStdString(server.address()));
    // The total of two fits one request for the first save and one for the check, with none sent
    // for the refused address.
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace native_runtime
