list(APPEND screen_qml_files
  update/UpdateScreen.qml
  update/UpdateErrorBanner.qml
  update/UpdateReleaseNotes.qml
  update/UpdateProgress.qml
  update/UsbUpdatePanel.qml
  update/RestoreConfirmDialog.qml
  update/Toast.qml)
