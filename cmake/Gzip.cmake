# cmake -DINPUT=<file> -DOUTPUT=<file.gz> -DGZIP=<gzip> -P Gzip.cmake
# Best compression and no name or time stamp in the header (-n), so the same text always
# gives the same file, as Debian wants for documentation.
execute_process(COMMAND ${GZIP} -9nc ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip ${INPUT} failed: ${status}")
endif()
