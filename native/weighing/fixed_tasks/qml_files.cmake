# The fixed-weight and print tasks screens.
list(APPEND screen_qml_files
  fixed_tasks/BatchQuickPick.qml
  fixed_tasks/FixedWeightBatchPanel.qml
  fixed_tasks/FixedWeightScreen.qml
  fixed_tasks/FixedWeightVerifyPanel.qml
  fixed_tasks/LargePrintButton.qml
  fixed_tasks/PrintTasksHeader.qml
  fixed_tasks/PrintTasksScreen.qml
  fixed_tasks/TaskCard.qml
  fixed_tasks/TaskDeleteDialog.qml
  fixed_tasks/TaskDetail.qml
  fixed_tasks/TaskDetailHeader.qml
  fixed_tasks/TaskDetailPlaceholder.qml
  fixed_tasks/TaskList.qml
  fixed_tasks/TaskListEmptyNote.qml)
