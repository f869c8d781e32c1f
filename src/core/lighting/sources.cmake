target_sources(t740core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ColorSetFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InfoBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lighting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preview.cpp
)
