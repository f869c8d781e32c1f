target_sources(t740core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Notifications.cpp
)
