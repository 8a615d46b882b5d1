# The data-file reader under libFuzzer. Built with clang beside the main build (which may use
# another compiler) from the few sources the reader needs, and run by CTest for a bounded time,
# seeded with the hand-written data files of tests/fixtures. Skipped without clang, and in the
# sanitizer build, since the fuzzer carries AddressSanitizer and UBSan itself.
find_program(TAVI_FUZZ_CXX NAMES clang++ clang++-14)
set(TAVI_FUZZ_SECONDS 10 CACHE STRING "Seconds the data-file fuzz test runs")
# The fuzzer's runtime comes with libclang-rt; without it clang cannot link a fuzz target.
if(TAVI_FUZZ_CXX AND NOT TAVI_SANITIZE AND NOT DEFINED TAVI_FUZZ_LINKS)
  set(probe ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
  file(WRITE ${probe} "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(COMMAND ${TAVI_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${probe} -o ${CMAKE_BINARY_DIR}/fuzz_probe
                  RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(TAVI_FUZZ_LINKS ON CACHE INTERNAL "clang links fuzz targets")
  else()
    set(TAVI_FUZZ_LINKS OFF CACHE INTERNAL "clang links fuzz targets")
    message(WARNING "clang cannot link a fuzz target (libclang-rt missing?); the data-file fuzz test is skipped")
  endif()
endif()
if(TAVI_FUZZ_CXX AND NOT TAVI_SANITIZE AND TAVI_FUZZ_LINKS)
  set(fuzz_sources
    ${CMAKE_SOURCE_DIR}/tests/fuzz/datafile_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/files/data_file_format.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/files_items.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/number_input.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/numbers.cpp)
  set(fuzz_binary ${CMAKE_BINARY_DIR}/datafile_fuzzer)
  add_custom_command(
    OUTPUT ${fuzz_binary}
    COMMAND ${TAVI_FUZZ_CXX} -std=c++20 -g -O1 -Wall -Wextra -Werror
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${CMAKE_SOURCE_DIR}/src ${fuzz_sources} -o ${fuzz_binary}
    DEPENDS ${fuzz_sources}
            ${CMAKE_SOURCE_DIR}/src/files/data_file_format.h ${CMAKE_SOURCE_DIR}/src/platform/files.h
            ${CMAKE_SOURCE_DIR}/src/platform/numbers.h ${CMAKE_SOURCE_DIR}/src/core/workspace.h
    COMMENT "Building the data-file fuzz target with clang")
  add_custom_target(datafile_fuzz ALL DEPENDS ${fuzz_binary})
  # New inputs go to a corpus folder in the build tree; the fixtures are only read.
  add_test(NAME DataFileFuzz
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            ${fuzz_binary} -max_total_time=${TAVI_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024
            -print_final_stats=1 ${CMAKE_BINARY_DIR}/datafile_fuzz_corpus ${CMAKE_SOURCE_DIR}/tests/fixtures)
  set_tests_properties(DataFileFuzz PROPERTIES TIMEOUT 120)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/datafile_fuzz_corpus)
endif()
