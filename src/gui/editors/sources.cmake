# Sources of gui/editors: the assignment editor, its action list and key picker.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ActionListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Placement.cpp
)
