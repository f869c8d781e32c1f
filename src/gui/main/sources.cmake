target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ApplyProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirmwareUpdates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Flip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelpAndLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPrompts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NoKeyboardNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSwitching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowOpener.cpp
)
