target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CBaseDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CPngButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSkinColorBtn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinValues.cpp
)
