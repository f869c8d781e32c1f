# Sources of gui/editors: the assignment editor (the dialog, its choice pages
# and macro page), its action list and key picker.
target_sources(t740gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ActionListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChoicePages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroActionEdits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroMemoryGauge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutsNotice.cpp
)

# The compositor's keyboard-shortcuts-inhibit protocol for the key capture on
# Wayland, where Qt's private headers, wayland-client and the protocol's
# description are there; without them the editor says where the desktop
# keeps its shortcuts.
target_sources(t740gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ShortcutsInhibitor.cpp)
pkg_check_modules(T740_WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
pkg_get_variable(T740_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
find_program(T740_WAYLAND_SCANNER wayland-scanner)
set(t740_inhibit_xml
    ${T740_WAYLAND_PROTOCOLS}/unstable/keyboard-shortcuts-inhibit/keyboard-shortcuts-inhibit-unstable-v1.xml)
if(TARGET Qt6::GuiPrivate AND T740_WAYLAND_CLIENT_FOUND AND T740_WAYLAND_SCANNER
   AND EXISTS ${t740_inhibit_xml})
  set(t740_gen ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  file(MAKE_DIRECTORY ${t740_gen})
  add_custom_command(
    OUTPUT ${t740_gen}/keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h
           ${t740_gen}/keyboard-shortcuts-inhibit-unstable-v1-protocol.c
    COMMAND ${T740_WAYLAND_SCANNER} client-header ${t740_inhibit_xml}
            ${t740_gen}/keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h
    COMMAND ${T740_WAYLAND_SCANNER} private-code ${t740_inhibit_xml}
            ${t740_gen}/keyboard-shortcuts-inhibit-unstable-v1-protocol.c
    DEPENDS ${t740_inhibit_xml})
  target_sources(t740gui PRIVATE ${t740_gen}/keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h
                                 ${t740_gen}/keyboard-shortcuts-inhibit-unstable-v1-protocol.c)
  target_include_directories(t740gui PRIVATE ${t740_gen})
  target_link_libraries(t740gui PRIVATE Qt6::GuiPrivate PkgConfig::T740_WAYLAND_CLIENT)
  target_compile_definitions(t740gui PRIVATE T740_HAVE_SHORTCUTS_INHIBIT)
else()
  message(STATUS "no keyboard-shortcuts-inhibit: qt6-base-private-dev, libwayland-dev or "
                 "wayland-protocols missing")
endif()
