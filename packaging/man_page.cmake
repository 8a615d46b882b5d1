# One manual page: scdoc SOURCE into the roff file ROFF, and ROFF.gz beside it (gzip -9n: no name
# and no time in it, so the file is the same wherever it is built).
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
get_filename_component(folder ${ROFF} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${ROFF}.new RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${ROFF}.new)
  message(FATAL_ERROR "scdoc refused ${SOURCE}")
endif()
file(RENAME ${ROFF}.new ${ROFF})
execute_process(COMMAND ${GZIP} -9nkf ${ROFF} COMMAND_ERROR_IS_FATAL ANY)
