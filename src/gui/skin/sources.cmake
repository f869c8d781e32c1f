target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Accessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinWords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinnedDialog.cpp
)
