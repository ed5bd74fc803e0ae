# The Debian package built from this build directory, checked file by file and started unpacked.
find_program(NODE node REQUIRED)

add_test(NAME package
  COMMAND ${NODE} --test --test-reporter=spec --test-concurrency=1
          ${CMAKE_CURRENT_SOURCE_DIR}/package/package.test.mjs
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/package)
set_tests_properties(package PROPERTIES LABELS package RUN_SERIAL TRUE TIMEOUT 600
  ENVIRONMENT "LOCKWREN_BUILD_DIR=${CMAKE_BINARY_DIR};LOCKWREN_VERSION=${PROJECT_VERSION};LOCKWREN_APP_ID=${LOCKWREN_APP_ID};NO_COLOR=1")
