# Per-application profiles: the front window's backends and the switching.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ActiveWindowSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutoSwitcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopScriptSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PerAppProfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RulesWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WlrootsActiveWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11ActiveWindow.cpp
)

# The wlroots toplevel protocol: Debian ships no package of its XML, so the
# tree holds it; wayland-scanner writes its client code.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET GLOBAL wayland-client)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
set(T740_WLR_XML ${PROJECT_SOURCE_DIR}/data/wayland/wlr-foreign-toplevel-management-unstable-v1.xml)
set(T740_WLR_OUT ${CMAKE_CURRENT_BINARY_DIR}/wayland)
file(MAKE_DIRECTORY ${T740_WLR_OUT})
add_custom_command(
  OUTPUT ${T740_WLR_OUT}/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h
         ${T740_WLR_OUT}/wlr-foreign-toplevel-management-unstable-v1-protocol.c
  COMMAND ${WAYLAND_SCANNER} client-header ${T740_WLR_XML}
          ${T740_WLR_OUT}/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h
  COMMAND ${WAYLAND_SCANNER} private-code ${T740_WLR_XML}
          ${T740_WLR_OUT}/wlr-foreign-toplevel-management-unstable-v1-protocol.c
  DEPENDS ${T740_WLR_XML} VERBATIM)
target_sources(t740gui PRIVATE
  ${T740_WLR_OUT}/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h
  ${T740_WLR_OUT}/wlr-foreign-toplevel-management-unstable-v1-protocol.c)
target_include_directories(t740gui PRIVATE ${T740_WLR_OUT})
target_link_libraries(t740gui PRIVATE PkgConfig::WAYLAND_CLIENT)
