# The print queue page and its confirmation dialog.
list(APPEND screen_qml_files
  queue/PrintQueueScreen.qml
  queue/PrintQueueEmptyNote.qml
  queue/PrintJobRow.qml
  queue/PrintJobActions.qml
  queue/PrintJobConfirmDialog.qml)
