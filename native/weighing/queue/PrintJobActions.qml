import QtQuick
import Morvenkast.Weighing

// The retry and cancel buttons of one row, flush right. A tap only asks: it copies the job
// into the root's confirmation state and opens the confirmation dialog, which alone acts.
Item {
    id: actions
    objectName: "PrintJobActions"
    required property RootState root
    property var job: ({})
    readonly property bool can_retry: job.failedCancelledOrUncertain === true
    readonly property bool can_cancel: job.queuedFailedOrUncertain === true

    height: 44

    function ask(action, uncertain) {
        root.queue_confirm_action = action
        root.queue_confirm_job_id = job.jobId ?? ""
        root.queue_confirm_job_title = job.nameText ?? job.shortId ?? ""
        root.queue_confirm_uncertain = uncertain
        // A label a stopped printer holds, or one that may be in its printer: neither a retry
        // nor a cancel takes it back, and the question says so.
        root.queue_confirm_held = job.held === true
        root.queue_confirm_at_printer = job.atPrinter === true
        // A label still owed stays owed through a cancel of its job.
        root.queue_confirm_owed = job.owed === true
        // Last, once everything the dialog shows is in place.
        root.queue_confirm_visible = true
    }

    PillButton {
        objectName: "PrintJobRetryButton"
        visible: actions.can_retry
        x: actions.width - 156 - (actions.can_cancel ? 156 + 8 : 0)
        width: 156
        caption: actions.root.queue_retry_text
        primary: actions.job.confirmRetry !== true
        enabled_flag: !actions.root.queue_busy
        onClicked: actions.ask("retry", actions.job.confirmRetry === true)
    }
    PillButton {
        objectName: "PrintJobCancelButton"
        visible: actions.can_cancel
        x: actions.width - 156
        width: 156
        caption: actions.root.queue_cancel_text
        danger: true
        enabled_flag: !actions.root.queue_busy
        onClicked: actions.ask("cancel", false)
    }
}
