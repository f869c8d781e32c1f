# Sources of core/sdk.
target_sources(t740core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SdkController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdkKeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdkPacket.cpp
)
