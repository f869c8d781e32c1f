target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AboutDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileChooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirmwarePrompt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirmwareUpdateDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileManagerDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserPrompts.cpp
)
