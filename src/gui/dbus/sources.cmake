# The desktop program on the session bus.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DBusService.cpp
)
