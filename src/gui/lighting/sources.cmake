target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BitmapSlider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureButton.cpp
)
