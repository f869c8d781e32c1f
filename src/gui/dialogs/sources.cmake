target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBrisvane_DlgProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBrisvane_DlgUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileChooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirmwarePrompt.cpp
)
