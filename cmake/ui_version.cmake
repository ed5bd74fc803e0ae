# The version is written once, in project(). The interface's package files carry it too; when they
# differ, configuring rewrites them with npm (the change then shows in the working tree), and a
# hand edit of either file makes the next build configure again and undo it.
set(ui_dir ${PROJECT_SOURCE_DIR}/ui)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${ui_dir}/package.json ${ui_dir}/package-lock.json)

file(READ ${ui_dir}/package.json ui_package)
file(READ ${ui_dir}/package-lock.json ui_lock)
string(JSON ui_versions_0 GET "${ui_package}" version)
string(JSON ui_versions_1 GET "${ui_lock}" version)
string(JSON ui_versions_2 GET "${ui_lock}" packages "" version)
if(NOT "${ui_versions_0};${ui_versions_1};${ui_versions_2}" STREQUAL
   "${PROJECT_VERSION};${PROJECT_VERSION};${PROJECT_VERSION}")
  find_program(NPM npm REQUIRED)
  execute_process(
    COMMAND ${NPM} version ${PROJECT_VERSION} --no-git-tag-version --allow-same-version
            --ignore-scripts --loglevel=error
    WORKING_DIRECTORY ${ui_dir} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "ui/package.json and its lock file now carry version ${PROJECT_VERSION}")
endif()
