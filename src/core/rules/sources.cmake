# Sources of core/rules.
target_sources(t740core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AutoSwitch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Glob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RulesFile.cpp
)
