# The Android configuration (CMakePresets.json's "android" preset, docs/android.md).
#
# With the NDK's toolchain the desktop's pkg-config packages, tests, tools and Debian packaging
# do not apply. The game becomes libmain.so, the library SDL2's Android project loads, built from
# the same sources as the desktop game. SDL2, SDL2_image and SDL2_ttf come from their
# source trees and SQLite from its amalgamation; until CAKESHOP_ANDROID_DEPS names a folder holding
# them (SDL2/, SDL2_image/, SDL2_ttf/, sqlite/sqlite3.c), the configuration stops
# after saying so, with nothing to build.
set(CAKESHOP_ANDROID_DEPS "" CACHE PATH "Folder with the SDL2 source trees and the SQLite amalgamation for Android")
message(STATUS "Cake Shop for Android: ABI ${ANDROID_ABI}, platform ${ANDROID_PLATFORM}")
if(NOT CAKESHOP_ANDROID_DEPS)
  message(STATUS "Cake Shop for Android: configured; give -DCAKESHOP_ANDROID_DEPS=DIR to build libmain.so (docs/android.md)")
  return()
endif()

find_package(nlohmann_json 3 REQUIRED)
foreach(lib SDL2 SDL2_image SDL2_ttf)
  add_subdirectory("${CAKESHOP_ANDROID_DEPS}/${lib}" "${CMAKE_BINARY_DIR}/deps/${lib}" EXCLUDE_FROM_ALL)
endforeach()
add_library(cakeshop_sqlite STATIC "${CAKESHOP_ANDROID_DEPS}/sqlite/sqlite3.c")
target_include_directories(cakeshop_sqlite PUBLIC "${CAKESHOP_ANDROID_DEPS}/sqlite")

# The same engine and game sources as the desktop; the content is packed into the APK's assets
# by the Gradle project and read from there.
file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/*.cpp")
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/app/*.cpp" "${CMAKE_SOURCE_DIR}/src/order/*.cpp" "${CMAKE_SOURCE_DIR}/src/decorate/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/rewards/*.cpp" "${CMAKE_SOURCE_DIR}/src/ads/*.cpp" "${CMAKE_SOURCE_DIR}/src/promo/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/labs/*.cpp")
add_library(main SHARED ${PLATFORM_SOURCES} ${GAME_SOURCES})
target_include_directories(main PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_compile_definitions(main PRIVATE CAKESHOP_SOURCE_CONTENT="content" CAKESHOP_INSTALLED_CONTENT="content"
  CAKESHOP_BUILD_DIR="." CAKESHOP_VERSION="${PROJECT_VERSION}")
target_link_libraries(main PRIVATE SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf
  cakeshop_sqlite nlohmann_json::nlohmann_json android log)
