# Installing the game as a desktop game, and its Debian package.
#
# `cmake --install` lays out bin/cakeshop beside share/cakeshop/content (the scenes, art and the
# rendered sounds), which the binary finds from its own location; the desktop entry, the icons
# (48, 128 and 256 px PNGs rendered from data/cakeshop.svg at build time, plus the SVG itself), the
# AppStream entry and the manual page go where the desktop looks for them. The fonts come from
# Debian's font packages, which the package depends on. `cpack -G DEB` in the build folder makes
# cakeshop_VERSION_ARCH.deb from the same build; scripts/package.sh builds and checks it.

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

# ---- the manual page and the package's documents, compressed as Debian keeps them ----
set(CAKESHOP_MAN_GZ "${CMAKE_BINARY_DIR}/man/cakeshop.6.gz")
set(CAKESHOP_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/doc/changelog.gz")
foreach(pair "data/cakeshop.6|${CAKESHOP_MAN_GZ}" "data/changelog|${CAKESHOP_CHANGELOG_GZ}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  get_filename_component(target_dir "${target}" DIRECTORY)
  # -n: no name or time stamp inside, so the same source makes the same bytes.
  add_custom_command(OUTPUT "${target}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${target_dir}"
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" "${CMAKE_SOURCE_DIR}/${source}" "${target}"
    DEPENDS "${CMAKE_SOURCE_DIR}/${source}"
    VERBATIM)
endforeach()
add_custom_target(desktop_files ALL DEPENDS ${CAKESHOP_ICON_PNGS} "${CAKESHOP_MAN_GZ}" "${CAKESHOP_CHANGELOG_GZ}")

install(FILES "${CAKESHOP_ICON_SVG}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/cakeshop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/example.cakeshop.CakeShop.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${CAKESHOP_MAN_GZ}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/copyright "${CAKESHOP_CHANGELOG_GZ}" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cakeshop)
# The administrator's switches, a conffile of the package (an upgrade keeps the family's edits).
# Only the package installs into /etc: a developer's cmake --install under a prefix leaves it alone.
option(CAKESHOP_INSTALL_SYSCONF "Install /etc/cakeshop/config.json (scripts/package.sh sets it)" OFF)
if(CAKESHOP_INSTALL_SYSCONF)
  install(FILES data/etc/config.json DESTINATION /etc/cakeshop)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_SOURCE_DIR}/data/conffiles")
endif()
# The manual page points here for the headless script commands.
install(FILES docs/automation.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cakeshop)

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cakeshop)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Cake Shop developers <maintainers@cakeshop.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cake-baking and cake-decorating game for young children")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack puts the summary above this text and indents its lines as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A customer arrives with an order; the player bakes the cake in the oven by
holding the fire button, paints cream and icing, drags on a top layer and
toppings, feeds the cake to the customer and collects hearts. Played with the
mouse or a touch screen; no reading needed.
.
The game shows adverts (banners, and full-screen adverts between orders) and
offers reward videos for extra hearts. A grown-up turns adverts off in the
settings panel: tap For grown-ups and hold the button for three seconds. The
promotion of other games and reminders switch off there too; an administrator
can switch each off for every player of the computer in
/etc/cakeshop/config.json.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://cakeshop.example/")
# The libraries come from dpkg-shlibdeps on the binary; the fonts are read by path at run time,
# so their packages are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at run time, so the shared-library scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-comfortaa, fonts-dejavu-core, libcurl4")
# notify-send shows the reminders and xdg-open opens the pictures folder and store pages; the
# game plays without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
