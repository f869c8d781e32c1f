# Sources of core/model.
target_sources(t740core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Assignment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Macro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextConvert.cpp
)
