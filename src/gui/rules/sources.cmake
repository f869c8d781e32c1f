# Per-application profiles: the front window's backends and the switching.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ActiveWindowSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutoSwitcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopScriptSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PerAppProfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RulesWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11ActiveWindow.cpp
)
