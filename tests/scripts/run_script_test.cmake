# Runs tactline-host for one script test and checks its exit status, and optionally its output.
#
#   cmake -DHOST=... -DARGS=a|b|c -DSTATUS=N [-DOUTPUT=REGEX] [-DSTDOUT=FILE] -P run_script_test.cmake
#
# ARGS are the host's arguments separated by '|'; OUTPUT, when given, must match the host's
# standard output and standard error together. STDOUT, when given, is where standard output goes
# instead (/dev/full), and only standard error is matched.
string(REPLACE "|" ";" arguments "${ARGS}")
if(DEFINED STDOUT)
  execute_process(COMMAND "${HOST}" ${arguments}
                  RESULT_VARIABLE status OUTPUT_FILE "${STDOUT}" ERROR_VARIABLE err)
else()
  execute_process(COMMAND "${HOST}" ${arguments}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
message("${out}${err}")
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "tactline-host exited with ${status}, not ${STATUS}")
endif()
if(DEFINED OUTPUT AND NOT "${out}${err}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${OUTPUT}")
endif()
