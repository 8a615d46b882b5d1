# The Python module `tavi` (pybind11 over the system's libraries) and tavi-batch, when Debian's
# pybind11 is present. Built against Debian's own python3, which Debian's numpy serves, whatever
# else the PATH offers first. Not in a sanitized build: an instrumented module cannot be loaded
# into an uninstrumented interpreter.
if(NOT TAVI_SANITIZE)
  if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python 3 QUIET COMPONENTS Interpreter Development.Module)
  if(Python_FOUND)
    set(PYBIND11_FINDPYTHON ON)
    find_package(pybind11 CONFIG QUIET)
  endif()
endif()

if(pybind11_FOUND)
  include(GNUInstallDirs)
  set(TAVI_PYTHON_DIR ${CMAKE_BINARY_DIR}/python)
  file(GLOB TAVI_PYTHON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/src/*.cpp)
  pybind11_add_module(tavi_python MODULE NO_EXTRAS ${TAVI_PYTHON_SOURCES})
  set_target_properties(tavi_python PROPERTIES OUTPUT_NAME _tavi
                        LIBRARY_OUTPUT_DIRECTORY ${TAVI_PYTHON_DIR}/tavi)
  target_compile_options(tavi_python PRIVATE ${TAVI_WARNINGS})
  target_link_libraries(tavi_python PRIVATE tavi_analysis tavi_system)

  # The package's Python files beside the module, so that the build folder imports as installed.
  file(GLOB TAVI_PYTHON_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/tavi/*)
  foreach(f ${TAVI_PYTHON_FILES})
    get_filename_component(name ${f} NAME)
    configure_file(${f} ${TAVI_PYTHON_DIR}/tavi/${name} COPYONLY)
  endforeach()
  # tavi-batch from the build folder finds the package there; installed, where Python looks.
  set(TAVI_BATCH_PATH "sys.path.insert(0, \"${TAVI_PYTHON_DIR}\")")
  configure_file(${CMAKE_SOURCE_DIR}/python/tavi-batch.in ${CMAKE_BINARY_DIR}/tavi-batch @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(TAVI_BATCH_PATH "")
  configure_file(${CMAKE_SOURCE_DIR}/python/tavi-batch.in ${CMAKE_BINARY_DIR}/installed/tavi-batch @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/installed/tavi-batch DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Debian's python3 looks in /usr/lib/python3/dist-packages for the system's packages (the
  # Debian package installs there) and in /usr/local/lib/python3.X/dist-packages for what is
  # installed by hand; the prefix is known only when installing.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX MATCHES \"/usr$\")
      set(TAVI_PYTHON_PACKAGES lib/python3/dist-packages)
    else()
      set(TAVI_PYTHON_PACKAGES lib/python${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}/dist-packages)
    endif()")
  install(TARGETS tavi_python LIBRARY DESTINATION \${TAVI_PYTHON_PACKAGES}/tavi)
  install(FILES ${TAVI_PYTHON_FILES} DESTINATION \${TAVI_PYTHON_PACKAGES}/tavi)

  add_test(NAME Python COMMAND ${Python_EXECUTABLE} -m pytest -q -p no:cacheprovider
                               ${CMAKE_SOURCE_DIR}/python/tests)
  set_tests_properties(Python PROPERTIES TIMEOUT 900 ENVIRONMENT
    "PYTHONPATH=${TAVI_PYTHON_DIR};TAVI_BUILD_DIR=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
endif()
