# The keyboard's side of the desktop program: the session, its worker and the
# hand-over between threads, the store watcher, the device jobs.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DeviceJobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreWatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadMailbox.cpp
)
