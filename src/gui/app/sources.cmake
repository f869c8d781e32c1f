target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CBrisvaneApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstanceServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
)
