# add_fuzz_target(NAME <name> [SOURCES <more files...>] [LIBS <targets...>])
# Builds one libFuzzer program from <name>.cpp (and FuzzSupport.h, and any further sources) of
# the calling folder and registers the CTest "<name>_run" (labels fuzz, nobrowser): a bounded
# run over a copy of the seed corpus in corpus/<name> (fuzz/run-fuzz-target.sh), so the
# source tree is never written. KAVREN_FUZZ_SECONDS in the test's environment sets how long
# (5 s when unset). Only with KAVREN_FUZZ (cmake/CommonConfig.cmake).
set(KAVREN_FUZZ_RUNNER ${CMAKE_SOURCE_DIR}/fuzz/run-fuzz-target.sh)

function(add_fuzz_target)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT F_NAME)
    message(FATAL_ERROR "add_fuzz_target needs NAME")
  endif()
  set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
  if(NOT IS_DIRECTORY ${F_CORPUS})
    message(FATAL_ERROR "add_fuzz_target(${F_NAME}): no seed corpus at ${F_CORPUS}")
  endif()
  add_executable(${F_NAME} ${F_NAME}.cpp FuzzSupport.h ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE kavren_common ${F_LIBS})
  # libFuzzer brings main(); the libraries are already compiled with its coverage.
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${F_NAME}_run COMMAND ${KAVREN_FUZZ_RUNNER} $<TARGET_FILE:${F_NAME}> ${F_CORPUS})
  set_tests_properties(${F_NAME}_run PROPERTIES
    LABELS "fuzz;nobrowser"
    TIMEOUT 3600
    ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0")
endfunction()
