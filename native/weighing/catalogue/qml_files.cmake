# The product catalogue screen with its list pane and product card, and the two product
# pickers, which share their parts with the catalogue's list.
list(APPEND screen_qml_files
  catalogue/ProductCatalogScreen.qml
  catalogue/ProductListPane.qml
  catalogue/SearchKeyboardHost.qml
  catalogue/ProductListHint.qml
  catalogue/ProductListEmptyNote.qml
  catalogue/LoadMoreButton.qml
  catalogue/ProductRow.qml
  catalogue/ScrollButtonColumn.qml
  catalogue/ListScroller.qml
  catalogue/ProductCard.qml
  catalogue/CardPanel.qml
  catalogue/PickerDialog.qml
  catalogue/PickerRow.qml
  catalogue/IconButton.qml)
