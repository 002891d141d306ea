# One INTERFACE target with every warning and strict define; every library and program links it.
option(KAVREN_WERROR "Treat warnings as errors (CI builds)" OFF)
option(KAVREN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KAVREN_TSAN "Build with ThreadSanitizer" OFF)
option(KAVREN_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

add_library(kavren_common INTERFACE)
target_compile_options(kavren_common INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wformat=2 -Wno-missing-field-initializers)
# GCC's local-shadowing warning; clang (the fuzzing build) has no such narrow form.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kavren_common INTERFACE -Wshadow=local)
endif()
if(KAVREN_WERROR)
  target_compile_options(kavren_common INTERFACE -Werror)
endif()
target_compile_definitions(kavren_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER)
target_include_directories(kavren_common INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
if(KAVREN_SANITIZE)
  target_compile_options(kavren_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(kavren_common INTERFACE -fsanitize=address,undefined)
endif()
if(KAVREN_TSAN)
  target_compile_options(kavren_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kavren_common INTERFACE -fsanitize=thread)
endif()
if(KAVREN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KAVREN_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}: "
      "configure with CC=clang CXX=clang++")
  endif()
  # Coverage for every library, so the fuzzers see every branch they reach. Linking with the
  # same flag gives the programs and tests of this build the coverage hooks' empty defaults;
  # the fuzz targets link libFuzzer itself (cmake/AddFuzzTarget.cmake).
  target_compile_options(kavren_common INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(kavren_common INTERFACE -fsanitize=fuzzer-no-link)
endif()
