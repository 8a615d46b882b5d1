# The readers of files from outside under libFuzzer: the data-file reader, the converter's
# BES3T, ESP and WinEPR, and CSV readers, and the HP-GL interpreter of tavi-hpgl. Built with clang beside the main build (which may use another compiler)
# from the few sources each needs, and run by CTest for a bounded time, seeded with the
# hand-written files of tests/fixtures. Skipped without clang, and in the sanitizer build, since
# the fuzzers carry AddressSanitizer and UBSan themselves.
find_program(TAVI_FUZZ_CXX NAMES clang++ clang++-14)
set(TAVI_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz test runs")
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
    message(WARNING "clang cannot link a fuzz target (libclang-rt missing?); the fuzz tests are skipped")
  endif()
endif()

# tavi_fuzz_target(NAME TEST SOURCES ... SEEDS dir ...): builds NAME from the sources and runs it
# as the test TEST on its seeds. New inputs go to a corpus folder in the build tree; the seed
# folders are only read.
function(tavi_fuzz_target name test)
  cmake_parse_arguments(FUZZ "" "" "SOURCES;SEEDS" ${ARGN})
  set(binary ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(GLOB_RECURSE headers ${CMAKE_SOURCE_DIR}/src/*.h
       ${CMAKE_SOURCE_DIR}/tests/fuzz/*.h)
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${TAVI_FUZZ_CXX} -std=c++20 -g -O1 -Wall -Wextra -Werror
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${CMAKE_SOURCE_DIR}/src ${FUZZ_SOURCES} -lz -o ${binary}
    DEPENDS ${FUZZ_SOURCES} ${headers}
    COMMENT "Building the fuzz target ${name} with clang")
  add_custom_target(${name} ALL DEPENDS ${binary})
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            ${binary} -max_total_time=${TAVI_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024
            -print_final_stats=1 ${CMAKE_BINARY_DIR}/${name}_corpus ${FUZZ_SEEDS})
  set_tests_properties(${test} PROPERTIES TIMEOUT 120)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${name}_corpus)
endfunction()

if(TAVI_FUZZ_CXX AND NOT TAVI_SANITIZE AND TAVI_FUZZ_LINKS)
  set(reading_rules
    ${CMAKE_SOURCE_DIR}/src/datafile/data_file_format.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/files/items.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/text/number_reading.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/text/numbers.cpp)
  tavi_fuzz_target(datafile_fuzz DataFileFuzz
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/datafile_fuzz.cpp ${reading_rules}
    SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures)
  # The converter's formats, every writer included: what a reader accepts must write and read back.
  set(converter
    ${reading_rules}
    ${CMAKE_SOURCE_DIR}/src/parameters/field_axis.cpp
    ${CMAKE_SOURCE_DIR}/src/interchange/blocks.cpp
    ${CMAKE_SOURCE_DIR}/src/interchange/bes3t.cpp
    ${CMAKE_SOURCE_DIR}/src/interchange/bruker_esp.cpp
    ${CMAKE_SOURCE_DIR}/src/interchange/csv.cpp
    ${CMAKE_SOURCE_DIR}/src/interchange/csv_header.cpp
    ${CMAKE_SOURCE_DIR}/src/interchange/kept_scans.cpp
    ${CMAKE_SOURCE_DIR}/src/interchange/workstation_files.cpp)
  # The BES3T seeds are the pairs of tests/fixtures/bes3t, each as the descriptor, one zero byte
  # and the values:
  #   for f in tests/fixtures/bes3t/*.DSC; do b=$(basename $f .DSC)
  #     { cat $f; printf '\0'; cat tests/fixtures/bes3t/$b.DTA; } > tests/fuzz/bes3t_seeds/$b; done
  # and, named found_*, inputs the fuzzer once found a fault with.
  tavi_fuzz_target(bes3t_fuzz Bes3tFuzz
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/bes3t_fuzz.cpp ${converter}
    SEEDS ${CMAKE_SOURCE_DIR}/tests/fuzz/bes3t_seeds)
  # The ESP and WinEPR seeds are the pairs of tests/fixtures/esp, each as the parameter file, one
  # zero byte and the values:
  #   for f in tests/fixtures/esp/*.par; do b=$(basename $f .par)
  #     { cat $f; printf '\0'; cat tests/fixtures/esp/$b.spc; } > tests/fuzz/esp_seeds/$b; done
  tavi_fuzz_target(esp_fuzz EspFuzz
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/esp_fuzz.cpp ${converter}
    SEEDS ${CMAKE_SOURCE_DIR}/tests/fuzz/esp_seeds)
  tavi_fuzz_target(csv_fuzz CsvFuzz
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/csv_fuzz.cpp ${converter}
    SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/csv)
  # CSV files into a workspace's arrays, as the file menu reads them.
  tavi_fuzz_target(arrays_fuzz ArraysFuzz
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/arrays_fuzz.cpp ${converter}
            ${CMAKE_SOURCE_DIR}/src/interchange/workspace_arrays.cpp
    SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/csv)
  # HP-GL files of plotters and instruments, as tavi-hpgl reads them, seeded with the program's
  # own plot and a small file per family of instructions.
  tavi_fuzz_target(hpgl_fuzz HpglFuzz
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/hpgl_fuzz.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_reader.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_lines.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_arcs.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_polygons.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_labels.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_character_sets.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_stroke_font.cpp
            ${TAVI_STROKE_FONT_CPP}
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_shapes.cpp
            ${CMAKE_SOURCE_DIR}/src/plotting/hpgl_fit.cpp
    SEEDS ${CMAKE_SOURCE_DIR}/tests/fuzz/hpgl_seeds)
endif()
