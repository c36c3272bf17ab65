list(APPEND screen_qml_files
  device_settings/DiagnosticsScreen.qml
  device_settings/DiscardChangesDialog.qml
  device_settings/OnScreenInputDialog.qml
  device_settings/ScaleConnectionEditor.qml
  device_settings/ScaleSettingsScreen.qml
  device_settings/ScaleStabilityPanel.qml
  device_settings/StationSettingsScreen.qml)
