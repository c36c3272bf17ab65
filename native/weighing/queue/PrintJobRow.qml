import QtQuick
import Morvenkast.Weighing

// One durable print job: printer and state pill, kind · route · size, id · attempt · age, why it
// waits for the operator in the window's language with the last error smaller beneath it, and
// the retry/cancel line while either applies. An uncertain
// job is drawn amber, a failed one red.
Rectangle {
    id: row
    objectName: "PrintJobRow"
    required property RootState root
    // One row of the runtime's queue rows (fields as the row builder names them).
    property var job: ({})
    readonly property bool highlighted: job.uncertain === true
    readonly property bool failed: job.state === "failed"
    readonly property real inner_width: width - 32
    // False while the card lies wholly outside its list's view: clipped away there, it is not
    // read to a screen reader either. The card keeps its height, so the list does not move.
    property bool in_view: true

    height: column.height + 32
    color: "#ffffff"
    radius: 14
    border.width: 1
    border.color: highlighted ? "#fcd34d" : failed ? "#fca5a5" : "#e5e5e5"

    Column {
        id: column
        x: 16
        y: 16
        width: row.inner_width
        visible: row.in_view
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(title.height, 32)
            TextLabel {
                id: title
                objectName: "PrintJobTitle"
                width: parent.width - 12 - 156
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: row.job.printerText ?? ""
                color: "#171717"
                font.pixelSize: 15
                font.bold: true
            }
            Rectangle {
                objectName: "PrintJobStatePill"
                x: parent.width - 156
                width: 156
                height: 32
                radius: 8
                color: row.highlighted ? "#fffbeb" : row.job.accepted === true ? "#ecfdf5"
                     : row.failed ? "#fef2f2" : "#f5f5f5"
                TextLabel {
                    objectName: "PrintJobStateText"
                    x: 8
                    width: 140
                    y: (32 - height) / 2
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    elide: Text.ElideNone
                    text: row.job.stateText ?? ""
                    color: row.highlighted ? "#b45309" : row.job.accepted === true ? "#047857"
                         : row.failed ? "#b91c1c" : "#525252"
                    font.pixelSize: 12
                    font.weight: 650
                }
            }
        }
        TextLabel {
            objectName: "PrintJobDetail"
            width: parent.width
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: (row.job.title ?? "")
                  + ((row.job.labelText ?? "") !== "" ? " · " + row.job.labelText : "")
                  + ((row.job.timeText ?? "") !== "" ? " · " + row.job.timeText : "")
            color: "#525252"
            font.pixelSize: 12
        }
        TextLabel {
            objectName: "PrintJobIdLine"
            width: parent.width
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: "#" + (row.job.shortId ?? "") + " · " + (row.job.routeText ?? "") + " · "
                  + (row.job.sizeText ?? "") + " · " + row.root.queue_attempt_text + " "
                  + (row.job.attempts ?? 0) + " · " + (row.job.ageText ?? "")
            color: "#737373"
            font.pixelSize: 12
        }
        Loader {
            width: parent.width
            active: (row.job.reasonText ?? "") !== ""
            visible: active
            sourceComponent: StatusBadge {
                objectName: "PrintJobStateBadge"
                width: row.inner_width
                height: implicitHeight
                warning: true
                text: row.job.reasonText ?? ""
            }
        }
        // The cause as the printer or the database reported it, for whoever looks further.
        TextLabel {
            objectName: "PrintJobError"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideNone
            text: row.job.errorText ?? ""
            color: "#737373"
            font.pixelSize: 11
        }
        Loader {
            width: parent.width
            active: row.job.failedCancelledOrUncertain === true
                    || row.job.queuedFailedOrUncertain === true
            visible: active
            sourceComponent: PrintJobActions {
                width: row.inner_width
                root: row.root
                job: row.job
            }
        }
    }
}
