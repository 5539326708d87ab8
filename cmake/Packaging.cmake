# Installing the game as a desktop game, and its Debian package.
#
# `cmake --install` lays out bin/cakeshop beside share/cakeshop/content (the scenes, art and the
# rendered sounds), which the binary finds from its own location; the desktop entry, the icons
# (48, 128 and 256 px PNGs rendered from data/cakeshop.svg at build time, plus the SVG itself), the
# AppStream entry and the manual page go where the desktop looks for them. The fonts come from
# Debian's font packages, which the package depends on. The Debian package (debian/, built by
# dpkg-buildpackage: scripts/package.sh) holds what `cmake --install` lays out, and adds the
# copyright file and the changelog from debian/.

# ---- icons: rendered with the game's own SVG rasteriser ----
add_executable(render_icon tools/icons/render_icon.cpp)
target_link_libraries(render_icon PRIVATE cakeshop_platform)
set(CAKESHOP_ICON_SVG "${CMAKE_SOURCE_DIR}/data/cakeshop.svg")
set(CAKESHOP_ICON_PNGS "")
foreach(size 48 128 256)
  set(png "${CMAKE_BINARY_DIR}/icons/${size}x${size}/cakeshop.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}x${size}"
    COMMAND render_icon "${CAKESHOP_ICON_SVG}" ${size} "${png}"
    DEPENDS render_icon "${CAKESHOP_ICON_SVG}"
    COMMENT "Rendering the ${size} px desktop icon"
    VERBATIM)
  list(APPEND CAKESHOP_ICON_PNGS "${png}")
  install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# ---- the manual page, compressed as Debian keeps it ----
set(CAKESHOP_MAN_GZ "${CMAKE_BINARY_DIR}/man/cakeshop.6.gz")
# -n: no name or time stamp inside, so the same source makes the same bytes.
add_custom_command(OUTPUT "${CAKESHOP_MAN_GZ}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" "${CMAKE_SOURCE_DIR}/data/cakeshop.6" "${CAKESHOP_MAN_GZ}"
  DEPENDS "${CMAKE_SOURCE_DIR}/data/cakeshop.6"
  VERBATIM)
add_custom_target(desktop_files ALL DEPENDS ${CAKESHOP_ICON_PNGS} "${CAKESHOP_MAN_GZ}")

install(FILES "${CAKESHOP_ICON_SVG}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/cakeshop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/example.cakeshop.CakeShop.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${CAKESHOP_MAN_GZ}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The administrator's switches, a conffile of the package (an upgrade keeps the family's edits).
# Only the package installs into /etc (debian/rules sets the switch; dh makes every file there a
# conffile): a developer's cmake --install under a prefix leaves it alone.
option(CAKESHOP_INSTALL_SYSCONF "Install /etc/cakeshop/config.json (debian/rules sets it)" OFF)
if(CAKESHOP_INSTALL_SYSCONF)
  install(FILES data/etc/config.json DESTINATION /etc/cakeshop)
endif()
# The manual page points here for the headless script commands.
install(FILES docs/automation.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cakeshop)
