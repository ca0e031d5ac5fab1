# Runs tactline-host twice, once writing a command's output to FILE and once to standard output
# ("-"), and checks that standard output holds exactly the file's text and the transcript went to
# standard error.
#
#   cmake -DHOST=... -DARGS=a|b -DCOMMAND=... -DFILE=... -DTRANSCRIPT=REGEX -P check_standard_output.cmake
#
# COMMAND holds @OUT@ where the output file goes.
string(REPLACE "|" ";" arguments "${ARGS}")
string(REPLACE "@OUT@" "${FILE}" to_file "${COMMAND}")
string(REPLACE "@OUT@" "-" to_stdout "${COMMAND}")
file(REMOVE "${FILE}")
execute_process(COMMAND "${HOST}" ${arguments} -e "${to_file}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "writing ${FILE}: tactline-host exited with ${status}")
endif()
file(READ "${FILE}" expected)
execute_process(COMMAND "${HOST}" ${arguments} -e "${to_stdout}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "writing to standard output: tactline-host exited with ${status}: ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output is not the text of ${FILE}:\n${out}\n--- standard error:\n${err}")
endif()
if(NOT err MATCHES "${TRANSCRIPT}")
  message(FATAL_ERROR "the transcript is not on standard error: ${err}")
endif()
