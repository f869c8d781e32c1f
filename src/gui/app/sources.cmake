target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CBrisvaneApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstanceServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreWatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemTray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadMailbox.cpp
)
