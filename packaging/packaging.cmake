# Installing and packaging: the four programs, their manual pages (built from the scdoc sources
# beside this file), the window program's desktop entry and icon, bash completion and the
# documentation, under the GNU directories. `cpack -G DEB` in the build folder makes
# tavi_VERSION_ARCH.deb of them, its dependencies computed from the binaries.
include(GNUInstallDirs)

set(TAVI_MAINTAINER "TAVI workstation project <tavi@example.org>"
    CACHE STRING "The maintainer the Debian package and its changelog name")

# Dates in the pages and the changelog are the commit's where there is one, so that a page is
# the same wherever it is built (CMake's TIMESTAMP and scdoc both honour SOURCE_DATE_EPOCH).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND TAVI_GIT_DESCRIPTION)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit_time)
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  endif()
endif()
string(TIMESTAMP TAVI_SOURCE_DATE "%s" UTC)

# Manual pages in section 1, built with the programs: roff for groff and man -l, gzip -9n
# (no name, no time) for installing.
find_program(TAVI_SCDOC scdoc REQUIRED)
find_program(TAVI_GZIP gzip REQUIRED)
set(TAVI_MAN_PAGES tavi tavi-convert tavi-hpgl tavi-quantify)
set(TAVI_PROGRAMS tavi tavi-convert tavi-hpgl tavi-quantify)
# tavi-batch runs on the Python module, and comes with it.
if(TARGET tavi_python)
  list(APPEND TAVI_MAN_PAGES tavi-batch)
  list(APPEND TAVI_PROGRAMS tavi-batch)
endif()
set(man_outputs "")
foreach(page ${TAVI_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1.scd)
  set(roff ${CMAKE_BINARY_DIR}/man/${page}.1)
  add_custom_command(
    OUTPUT ${roff} ${roff}.gz
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${TAVI_SCDOC} -DGZIP=${TAVI_GZIP} -DSOURCE=${source}
            -DROFF=${roff} -DSOURCE_DATE_EPOCH=${TAVI_SOURCE_DATE}
            -P ${CMAKE_SOURCE_DIR}/packaging/man_page.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/packaging/man_page.cmake
    COMMENT "Manual page ${page}(1)")
  list(APPEND man_outputs ${roff} ${roff}.gz)
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})

# The changelog of the package, for its version.
string(TIMESTAMP TAVI_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TAVI_CHANGELOG_SOURCE "")
if(TAVI_GIT_DESCRIPTION)
  set(TAVI_CHANGELOG_SOURCE " (git ${TAVI_GIT_DESCRIPTION})")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND ${TAVI_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog COMMAND_ERROR_IS_FATAL ANY)

install(TARGETS tavi tavi-convert tavi-hpgl tavi-quantify RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tavi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tavi.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# bash-completion loads a program's completion from the file of its name: the one file serves all.
foreach(program ${TAVI_PROGRAMS})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/completion.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
# The resonator profiles that come with the program, as examples to edit.
install(FILES ${CMAKE_SOURCE_DIR}/resonators/TE102.PRF ${CMAKE_SOURCE_DIR}/resonators/TE011.PRF
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tavi/resonators)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavi)
set(CPACK_PACKAGE_VENDOR "TAVI workstation project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven workstation for continuous-wave EPR spectroscopy")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description.txt)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVI_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python module runs in Debian's python3 on Debian's numpy, which no binary links.
if(TARGET tavi_python)
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(python "${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${python}~), python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)

# The command lines against the manual pages and the completion; the package made, checked and
# unpacked. cpack first brings the build up to date, as it does by hand, so the package test
# runs alone: no other test's program is relinked under it, nor its build folder configured.
add_test(NAME CommandLines
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/command_lines.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION} "${TAVI_GIT_DESCRIPTION}")
add_test(NAME DebianPackage
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(DebianPackage PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
