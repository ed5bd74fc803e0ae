# Fault tests on the real commands through lockwren-invoke: saves killed half-way, disks that fail
# part-way, damaged vault files. And a short run of every fuzz target (scripts/fuzz.sh, own build).
find_program(NODE node REQUIRED)
find_program(BASH bash REQUIRED)

file(GLOB LOCKWREN_FAULT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/faults/*.test.mjs)
foreach(test_file ${LOCKWREN_FAULT_TESTS})
  get_filename_component(test_name ${test_file} NAME_WE)
  add_test(NAME faults_${test_name}
    COMMAND ${NODE} --test --test-reporter=spec --test-concurrency=1 ${test_file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/faults)
  set_tests_properties(faults_${test_name} PROPERTIES LABELS faults TIMEOUT 300
    ENVIRONMENT "LOCKWREN_BUILD_DIR=${CMAKE_BINARY_DIR};NO_COLOR=1")
endforeach()

add_test(NAME fuzz_smoke COMMAND ${BASH} ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh --smoke
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(fuzz_smoke PROPERTIES LABELS fuzz TIMEOUT 1200 RUN_SERIAL TRUE)
