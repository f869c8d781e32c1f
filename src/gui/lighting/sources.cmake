target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BitmapSlider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyColoring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewLayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewPainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportRateButtons.cpp
)
