# Runs a program and checks that it ends with status 0 and that its standard output is exactly the
# text of a file; on a difference it shows both.
#
#   cmake -DEXPECTED=FILE -DCOMMAND=PROGRAM|ARG|... -P check_output.cmake
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${command} ended with ${status}:\n${err}")
endif()
# A Windows program's text output ends its lines with CR LF.
string(REPLACE "\r\n" "\n" out "${out}")
file(READ "${EXPECTED}" expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the output is not the text of ${EXPECTED}:\n${out}\n--- expected:\n${expected}")
endif()
