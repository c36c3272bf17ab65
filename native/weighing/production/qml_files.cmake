list(APPEND screen_qml_files
  production/WeighingScreen.qml
  production/WeightTile.qml
  production/StabilityBadge.qml
  production/FilledActionButton.qml
  production/OutlineActionButton.qml
  production/SessionStatsCard.qml
  production/NavigationRail.qml
  production/NavEntry.qml
  production/NavStatusCard.qml
  production/NavCompactFooter.qml
  production/NavLogo.qml
  production/OperatorLoginScreen.qml
  production/OperatorRow.qml
  production/PinDialog.qml
  production/OwedLabelsBand.qml)
