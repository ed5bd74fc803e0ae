# The program: the shell, the start-up and the embedded interface.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)
pkg_check_modules(WEBKIT_WEB_PROCESS REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
include(GNUInstallDirs)

set(LOCKWREN_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
set(LOCKWREN_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
file(GLOB_RECURSE LOCKWREN_UI_SOURCES CONFIGURE_DEPENDS
  ${LOCKWREN_UI_DIR}/*.ts ${LOCKWREN_UI_DIR}/*.vue ${LOCKWREN_UI_DIR}/*.css ${LOCKWREN_UI_DIR}/*.svg
  ${LOCKWREN_UI_DIR}/*.html ${LOCKWREN_UI_DIR}/package.json ${LOCKWREN_UI_DIR}/package-lock.json)
list(FILTER LOCKWREN_UI_SOURCES EXCLUDE REGEX "/(node_modules|dist)/|\\.test\\.ts$")

set(LOCKWREN_PREBUILT_UI "" CACHE PATH "Embed this already built interface instead of building ui/")
if(LOCKWREN_PREBUILT_UI)
  add_custom_command(
    OUTPUT ${LOCKWREN_UI_DIST}/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${LOCKWREN_UI_DIST}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${LOCKWREN_PREBUILT_UI} ${LOCKWREN_UI_DIST}
    COMMENT "Taking the prebuilt interface"
    VERBATIM)
else()
add_custom_command(
  OUTPUT ${LOCKWREN_UI_DIST}/index.html
  COMMAND npm run build --silent -- --outDir ${LOCKWREN_UI_DIST} --emptyOutDir --logLevel warn
  WORKING_DIRECTORY ${LOCKWREN_UI_DIR}
  DEPENDS ${LOCKWREN_UI_SOURCES}
  COMMENT "Building the interface"
  VERBATIM)
endif()

set(LOCKWREN_CONTENT_CPP ${CMAKE_BINARY_DIR}/generated/content_table.cpp)
add_custom_command(
  OUTPUT ${LOCKWREN_CONTENT_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND lockwren-embed-content ${LOCKWREN_UI_DIST} ${LOCKWREN_CONTENT_CPP}
  DEPENDS ${LOCKWREN_UI_DIST}/index.html lockwren-embed-content
  COMMENT "Embedding the interface"
  VERBATIM)

add_library(lockwren_embedded_content STATIC ${LOCKWREN_CONTENT_CPP})
target_link_libraries(lockwren_embedded_content PUBLIC lockwren_web)

add_library(lockwren_app STATIC main/app.cpp main/app_context.cpp main/app_hooks.cpp)
configure_file(main/build_info.h.in ${CMAKE_BINARY_DIR}/generated/main/build_info.h @ONLY)
target_include_directories(lockwren_app PUBLIC ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(lockwren_app PUBLIC lockwren_commands lockwren_embedded_content)

# The GTK 3 + WebKitGTK backend of the window shell.
set(LOCKWREN_SHELL_BACKEND
  platform/shell_gtk.cpp
  platform/clipboard_guard_gtk.cpp
  platform/downloads_gtk.cpp
  platform/lock_signals_gtk.cpp
  platform/no_network_gtk.cpp
  platform/background_work_gtk.cpp
  platform/single_instance_gtk.cpp
  platform/page_answers_gtk.cpp)

# The web process extension (platform/page_extension_gtk.cpp), which WebKitGTK loads into the
# view's web processes from its folder: web-process/ beside the program in the build tree, and
# LOCKWREN_PAGE_EXTENSIONS_DIR as installed, which the program finds from where it runs.
set(LOCKWREN_PAGE_EXTENSIONS_DIR ${CMAKE_INSTALL_LIBDIR}/lockwren/web-process CACHE INTERNAL
  "where the web process extension is installed")
file(RELATIVE_PATH LOCKWREN_PAGE_EXTENSIONS_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${LOCKWREN_PAGE_EXTENSIONS_DIR})
add_library(lockwren-page-extension MODULE platform/page_extension_gtk.cpp)
target_include_directories(lockwren-page-extension PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lockwren-page-extension PRIVATE PkgConfig::WEBKIT_WEB_PROCESS)
set_target_properties(lockwren-page-extension PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web-process
  CXX_VISIBILITY_PRESET hidden)
set_source_files_properties(platform/page_answers_gtk.cpp PROPERTIES COMPILE_DEFINITIONS
  "LOCKWREN_PAGE_EXTENSIONS_FROM_PROGRAM=\"${LOCKWREN_PAGE_EXTENSIONS_FROM_PROGRAM}\"")

add_executable(lockwren main/main.cpp ${LOCKWREN_SHELL_BACKEND})
target_link_libraries(lockwren PRIVATE lockwren_app lockwren_wipe_on_free PkgConfig::WEBKIT)
set_target_properties(lockwren PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(lockwren lockwren-page-extension)

# The same program with WebKit automation compiled in, for the end-to-end tests only.
add_executable(lockwren-e2e main/main.cpp ${LOCKWREN_SHELL_BACKEND})
target_compile_definitions(lockwren-e2e PRIVATE LOCKWREN_AUTOMATION=1)
target_link_libraries(lockwren-e2e PRIVATE lockwren_app lockwren_wipe_on_free PkgConfig::WEBKIT)
set_target_properties(lockwren-e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(lockwren-e2e lockwren-page-extension)

# The extension's native messaging host, started by the browser; its manifests name where it is
# installed, and copies in the build tree name the built one (for the journeys' test profiles).
add_executable(lockwren-browser-host browser/host_main.cpp)
target_link_libraries(lockwren-browser-host PRIVATE lockwren_browser_framing)
set_target_properties(lockwren-browser-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
