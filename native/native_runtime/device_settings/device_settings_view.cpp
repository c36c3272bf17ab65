
/*
 * Moves scale and server settings between the text properties of the root state and typed models.
 * Reading the scale form parses its numeric fields and gives up at the first one refused; applying
 * a loaded model writes the fields back and ends by clearing the probe result and the dirty and
 * busy flags. A server check is spread over the station and server properties in the same direct
 * way. The selected protocol and the protocol list take their descriptions from one shared lookup,
 * so both show the same wording.
 */
#include "native/native_runtime/device_settings/device_settings_view.h"
#include "native/native_runtime/frame/form_fields.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/ui_feedback.h"

#include <QVariantMap>

#include <algorithm>
#include <tuple>

namespace native_runtime {

namespace {

QString number(std::int64_t value) {
    return QString::number(value);
}

}  // namespace

// The numeric fields are parsed whatever connection type is chosen, so an unreadable TCP port
// refuses the form for a serial scale too. With several bad fields the error is that of the first
// in the order speed, port, polling interval, samples.
common::Result<native_ui::ScaleSettingsForm> read_scale_form(const weighing::RootState& root) {
    native_ui::ScaleSettingsForm form;
    // The label goes to the parser along with the value. On failure `into` keeps what it held.
    auto read = [](const char* label, const QString& value, std::int64_t& into) {
        auto number = parse_int_field(QString::fromUtf8(label), value);
        if (number) into = *number;
        // The explicit Status gives both arms of the conditional one type.
        return number.has_value() ? common::ok() : common::Status(std::unexpected(number.error()));
    };
    form.type = root.scale_connection().toStdString();
    form.protocol_id = root.scale_protocol().toStdString();
    form.path = root.scale_serial_port().toStdString();
    if (auto r = read("Скорость Serial", root.scale_baud(), form.baud_rate); !r) {
        return std::unexpected(r.error());
    }
    form.host = root.scale_host().toStdString();
    // The first entry fixes the tuple type for the braced ones after it. Each holds a pointer into
    // `form`, so the loop fills the form itself although the tuples are copies.
    for (auto [label, value, into] :
         {std::tuple{"TCP-порт", root.scale_port(), &form.port},
          {"Интервал опроса", root.scale_polling_ms(), &form.polling_interval},
          {"Отсчёты стабильности", root.scale_samples(), &form.stability_count}}) {
        if (auto r = read(label, value, *into); !r) return std::unexpected(r.error());
    }
    return form;
}

void apply_scale_settings(weighing::RootState& root, const native_ui::ScaleSettingsModel& model) {
    root.set_scale_protocol_rows(scale_protocol_rows(root, model.protocols));
    root.set_scale_port_rows(device_option_rows(model.serial_ports));
    root.set_scale_connection(qs(model.type));
    // A model without damage writes an empty string, which clears a message left by an earlier
    // load.
    root.set_scale_file_damage(qs(model.file_damage.value_or("")));
    root.set_scale_protocol(qs(model.protocol_id));
    root.set_scale_protocol_name(qs(model.protocol_name));
    root.set_scale_protocol_description(
        scale_protocol_description(root, model.protocol_id, model.protocol_description));
    // An empty summary takes the simulator caption from the text table; otherwise the summary is
    // shown as the model gives it.
    if (model.transport_summary.empty())
        root.show_text("scale_device_caption", u"scale_simulator_caption");
    else
        root.set_scale_device_caption(qs(model.transport_summary));
    root.set_scale_serial_port(qs(model.path.value_or("")));
    root.set_scale_baud(number(model.baud_rate));
    root.set_scale_host(qs(model.host.value_or("")));
    root.set_scale_port(number(model.port));
    root.set_scale_polling_ms(number(model.polling_interval));
    root.set_scale_samples(number(model.stability_count));
    root.set_scale_state(qs(model.scale_status));
    // A failed port listing affects only this status text; the other settings are still applied.
    const QString ports =
        model.serial_ports_error
            ? root.table_text(u"scale_ports_failed_text", {qs(*model.serial_ports_error)})
            : root.scale_ports_listed_text();
    root.set_scale_settings_status(ports + u" · "_qs + local_time_of_day());
    // An earlier probe result need not describe the values just loaded. The flags come after the
    // field writes, so the form ends up unedited and idle.
    root.set_scale_probe_result(QString());
    root.set_scale_settings_dirty(false);
    root.set_scale_settings_busy(false);
}

// A received frame decides first; whether the transport opened matters only without one. With
// neither, the message "timeout" and 1500 ms, the line reads "Весы недоступны · timeout · 1500
// мс".
QString probe_result_line(const scale::ScaleProbeReport& report) {
    const QString headline = report.frame_received ? u"Протокол подтверждён"_qs
                             : report.transport_opened ? u"Транспорт доступен, кадр не распознан"_qs
                                                       : u"Весы недоступны"_qs;
    return headline + u" · "_qs + first_chars(qs(report.message), 190) + u" · "_qs +
           QString::number(report.elapsed_ms) + u" мс"_qs;
}

void sync_status_texts(weighing::RootState& root, const native_ui::ServerCheck& check) {
    const auto& station = check.station;
    const bool configured = !check.server_address.empty();
    // Only an absent name counts as not set up; a name that is present but empty is shown empty.
    if (station.station_name)
        root.set_station_info_title(qs(*station.station_name));
    else
        root.show_text("station_info_title", u"station_not_set_up_text");
    // The dash replaces an absent value, not an empty one, unlike the server versions below, where
    // an empty string gives the dash.
    root.set_station_info_uuid(qs(station.station_uuid.value_or("—")));
    root.set_station_info_number(qs(station.station_number.value_or("—")));
    // When the station received its data; a station synchronised before that was kept shows
    // the data's own time.
    if (const auto& when =
            station.sync_received_time ? station.sync_received_time : station.last_sync_time)
        root.set_last_sync_text(stored_time_text(*when));
    else
        root.show_text("last_sync_text", u"no_sync_text");
    root.set_server_address(qs(check.server_address));
    root.set_server_configured(configured);
    root.set_server_reachable(check.online);
    root.set_client_version_ok(check.compatible);
    root.set_server_version(check.server_version.empty() ? u"—"_qs : qs(check.server_version));
    root.set_server_min_client_version(
        check.min_client_version.empty() ? u"—"_qs : qs(check.min_client_version));
    root.set_server_compat_message(qs(check.message));
    root.set_server_online(check.online);
    // Online is tested first, so the stored address only decides between "unavailable" and "not
    // configured" when the server did not answer as online.
    root.set_sync_status_text(check.online ? u"Сервер доступен"_qs
                              : configured ? u"Сервер недоступен"_qs
                                           : u"Не настроен"_qs);
    // The same three-way choice as above, here as a table key, with the local time passed as
    // argument in all three cases.
    root.show_text("server_settings_status",
                   check.online ? u"server_state_online_text"
                   : configured ? u"server_state_offline_text"
                                : u"server_state_unset_text",
                   {local_time_of_day()});
}

QString scale_protocol_description(const weighing::RootState& root, std::string_view id,
                                   std::string_view fallback) {
    // Only a plain protocol id names a text; anything else from a settings file reads no
    // other property of the window.
    const bool plain = !id.empty() && std::ranges::all_of(id, [](char c) {
        // Explicit ASCII ranges keep the test independent of the locale. An id such as "abc_1"
        // passes; "Abc" and "a-b" go to the fallback.
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (plain) {
        const std::string name = "scale_protocol_" + std::string(id) + "_text";
        // A name without a property yields an invalid QVariant, whose string is empty, so an
        // unknown protocol also ends at the fallback.
        const QString text = root.property(name.c_str()).toString();
        if (!text.isEmpty()) return text;
    }
    return qs(fallback);
}

QVariantList scale_protocol_rows(const weighing::RootState& root,
                                 const std::vector<scale::ScaleProtocolInfo>& protocols) {
    QVariantList rows;
    for (const auto& p : protocols) {
        // The keys are plain strings: renaming one here still compiles, but a reader of the old
        // key then finds no value.
        rows.append(
            QVariantMap{{u"id"_qs, qs(p.id)},
                        {u"name"_qs, qs(p.name)},
                        {u"description"_qs, scale_protocol_description(root, p.id, p.description)},
                        {u"framing"_qs, qs(p.serial_format)},
                        {u"default_baud"_qs, static_cast<int>(p.default_baud_rate)},
                        {u"polling"_qs, p.polling_required}});
    }
    return rows;
}

}  // namespace native_runtime
