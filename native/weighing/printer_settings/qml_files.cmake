list(APPEND screen_qml_files
  printer_settings/ChoiceSegments.qml
  printer_settings/DevicePickerDialog.qml
  printer_settings/PackageAutoPrintToggle.qml
  printer_settings/PrinterConnectionEditor.qml
  printer_settings/PrinterLanguageForm.qml
  printer_settings/PrinterNetworkFields.qml
  printer_settings/PrinterRoleCard.qml
  printer_settings/PrinterSerialFields.qml
  printer_settings/PrinterSettingsScreen.qml
  printer_settings/ScrollIndicator.qml
  printer_settings/WindowsPrinterField.qml)
