# Checks of the built program file itself.
find_program(NODE node REQUIRED)
find_program(READELF readelf REQUIRED)

add_test(NAME binary_hardening
  COMMAND ${NODE} --test --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/binary/hardening.test.mjs)
set_tests_properties(binary_hardening PROPERTIES LABELS binary
  ENVIRONMENT "LOCKWREN_BUILD_DIR=${CMAKE_BINARY_DIR};NO_COLOR=1")
