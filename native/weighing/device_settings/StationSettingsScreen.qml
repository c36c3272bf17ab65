import QtQuick
import Morvenkast.Weighing

// Page 8: this station's identity and its station server. The header shows the last check and
// starts a new one; the card shows the station's name, number, UUID and last synchronisation,
// and below them the server address with its check, its save and the server's state.
Rectangle {
    id: page
    required property RootState root
    readonly property real padding: root.narrow_window ? 16 : 22
    readonly property real card_width: root.narrow_window ? 440 : 520
    readonly property real card_padding: root.narrow_window ? 14 : 18
    readonly property real card_inner: card_width - 2 * card_padding
    readonly property bool busy: root.server_check_busy
    // Worst state first: nothing configured, no answer, a client too old, else ready.
    readonly property int server_state: !root.server_configured ? 0 : !root.server_reachable ? 1
                                        : !root.client_version_ok ? 2 : 3

    color: "#fafafa"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        objectName: "StationHeaderRow"
        x: page.padding
        y: page.padding
        width: page.width - 2 * page.padding
        height: 58
        Column {
            width: parent.width - 152 - indicator.width - 24
            spacing: 4
            TextLabel {
                objectName: "StationPageTitle"
                width: parent.width
                text: "Настройки рабочей станции"
                color: "#171717"
                font.pixelSize: 26
                font.weight: 750
            }
            TextLabel {
                objectName: "StationStatusLine"
                width: parent.width
                text: page.root.server_settings_status
                color: page.root.server_reachable ? "#047857" : "#737373"
                font.pixelSize: 12
            }
        }
        StatusIndicator {
            id: indicator
            objectName: "StationServerIndicator"
            x: parent.width - 152 - 12 - width
            width: implicitWidth > 0 ? implicitWidth : 190
            height: 38
            ok: page.root.server_reachable
            text: page.root.server_reachable ? "Сервер доступен" : "Сервер недоступен"
        }
        ActionButton {
            objectName: "StationRefreshButton"
            x: parent.width - 152
            width: 152
            height: 48
            enabled_flag: !page.busy
            caption: page.busy ? "ПРОВЕРКА…" : "ОБНОВИТЬ"
            onClicked: page.root.check_server()
        }
    }

    // A page shorter than the card (the band of a warning that stands takes the foot of a 600 px
    // window) scrolls it rather than drawing it past its foot. (The card keeps its indentation.)
    Flickable {
        objectName: "StationCardScroll"
        y: page.padding + 58 + 16
        width: page.width
        height: page.height - y
        contentHeight: card.height + page.padding
        interactive: contentHeight > height + 0.5
        boundsBehavior: Flickable.StopAtBounds
        clip: true

    Rectangle {
        id: card
        objectName: "StationCard"
        x: page.padding
        width: page.card_width
        height: cardColumn.height + 2 * page.card_padding
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        radius: 20
        Column {
            id: cardColumn
            x: page.card_padding
            y: page.card_padding
            width: page.card_inner
            spacing: 10
            TextLabel {
                text: "РАБОЧАЯ СТАНЦИЯ"
                color: "#737373"
                font.pixelSize: 10
                font.weight: 750
                font.letterSpacing: 0.9
            }
            TextLabel {
                objectName: "StationNameText"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: page.root.station_info_title
                color: "#171717"
                font.pixelSize: 21
                font.weight: 800
            }
            ValueTile {
                objectName: "StationNumberTile"
                width: parent.width
                height: page.root.short_window ? 24 : 28
                compact: page.root.short_window
                label: "Номер"
                value: page.root.station_info_number
            }
            ValueTile {
                objectName: "StationUuidTile"
                width: parent.width
                height: page.root.short_window ? 24 : 28
                compact: page.root.short_window
                label: "UUID"
                value: page.root.station_info_uuid
            }
            ValueTile {
                objectName: "StationSyncTile"
                width: parent.width
                height: page.root.short_window ? 24 : 28
                compact: page.root.short_window
                label: "Последняя синхронизация"
                value: page.root.last_sync_text
            }
            Rectangle {
                width: parent.width
                height: 1
                color: "#e5e5e5"
            }
            TextLabel {
                text: "СЕРВЕР"
                color: "#737373"
                font.pixelSize: 10
                font.weight: 750
                font.letterSpacing: 0.9
            }
            TextLabel {
                text: "IP, host:port или URL"
                color: "#737373"
                font.pixelSize: 11
            }
            TextField {
                objectName: "ServerAddressField"
                width: parent.width
                height: 50
                placeholder: "192.168.1.10:8000 или https://server.local"
                text: page.root.server_address
                onTyped: value => page.root.server_address = value
                onAccepted: page.root.save_server_address(text)
            }
            Row {
                objectName: "ServerButtonRow"
                width: parent.width
                height: 48
                spacing: 9
                ActionButton {
                    objectName: "ServerCheckButton"
                    width: (parent.width - 9) / 2
                    height: 48
                    style: "secondary"
                    enabled_flag: !page.busy
                    caption: "ПРОВЕРИТЬ"
                    onClicked: page.root.check_server()
                }
                ActionButton {
                    objectName: "ServerSaveButton"
                    width: (parent.width - 9) / 2
                    height: 48
                    enabled_flag: !page.busy
                    caption: "СОХРАНИТЬ"
                    onClicked: page.root.save_server_address(page.root.server_address)
                }
            }
            Rectangle {
                objectName: "ServerStatusBox"
                width: parent.width
                height: statusColumn.height + 24
                radius: 14
                border.width: 1
                color: ["#fafafa", "#fef2f2", "#fffbeb", "#ecfdf5"][page.server_state]
                border.color: ["#d4d4d4", "#fca5a5", "#fcd34d", "#6ee7b7"][page.server_state]
                Column {
                    id: statusColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 4
                    TextLabel {
                        objectName: "ServerStatusWord"
                        width: parent.width
                        text: ["СЕРВЕР НЕ НАСТРОЕН", "НЕТ СОЕДИНЕНИЯ", "ТРЕБУЕТСЯ ОБНОВЛЕНИЕ КЛИЕНТА",
                               "СЕРВЕР ГОТОВ"][page.server_state]
                        color: ["#525252", "#dc2626", "#b45309", "#047857"][page.server_state]
                        font.pixelSize: 13
                        font.weight: 750
                    }
                    TextLabel {
                        objectName: "ServerStatusDetail"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        elide: Text.ElideNone
                        text: page.root.server_compat_message !== ""
                              ? page.root.server_compat_message
                              : "Версия сервера " + page.root.server_version + " · минимум клиента "
                                + page.root.server_min_client_version
                        color: "#525252"
                        font.pixelSize: 12
                    }
                }
            }
            TextLabel {
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: "Синхронизацию данных запускает сервер. Кнопка «Проверить» только проверяет "
                      + "связь и не блокирует рабочий экран."
                color: "#737373"
                font.pixelSize: 11
            }
        }
    }
    }
}
