# Sources of gui/editors: the assignment editor (the dialog, its choice pages
# and macro page), its action list and key picker.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ActionListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChoicePages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Placement.cpp
)
