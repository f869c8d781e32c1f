# The desktop's side: the application and its command line, the tray, one
# instance per user.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstanceServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguageMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemTray.cpp
)
