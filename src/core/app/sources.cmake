target_sources(t740core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ActionList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssignmentEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Notifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Profiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerifyUpload.cpp
)
