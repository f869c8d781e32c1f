# The SDK server: its socket side on a thread of its own, and the service
# that runs it in the desktop program.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SdkServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdkService.cpp
)
