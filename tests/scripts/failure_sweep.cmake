# The failure-injection sweep: the session of failure-sweep.script, once for every name a failure
# rule may give, with that call failing at its first call and at its second. Every run must end
# as the host ends a session (exit status 0, 1 or 2: never a crash or a signal), with no report of
# a sanitizer and nothing leaked at quit; a failure the session reaches must be told (a message
# box, a report-info line or a script error naming the line).
#
#   cmake -DHOST=... -DPLUGINS=... -DPROJECT=... -DSCRIPT=... -DPART=K -DPARTS=N -P failure_sweep.cmake
#
# runs the names K, K + N, K + 2N, ... of the sorted list, so that N tests share the sweep.
execute_process(COMMAND "${HOST}" --list-failure-names OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tactline-host --list-failure-names exited with ${status}")
endif()
string(REPLACE "\n" ";" names "${listing}")
list(FILTER names EXCLUDE REGEX "^$")
list(LENGTH names count)
if(count LESS 50)
  message(FATAL_ERROR "only ${count} failure names: ${listing}")
endif()

# Calls that give something back: when they fail, what they would have given back stays, and the
# host rightly reports it at quit. Their runs must still end cleanly, without a sanitizer report.
set(releasing "^(AEGP_FreeMemHandle|AEGP_UnlockMemHandle|AEGP_DisposeSoundData|AEGP_UnlockSoundDataSamples|AEGP_DisposeStream|AEGP_DisposeStreamValue|AEGP_DisposeEffect|AEGP_EndAddKeyframes)$")

set(failures "")
set(index 0)
foreach(name IN LISTS names)
  math(EXPR mine "${index} % ${PARTS}")
  math(EXPR index "${index} + 1")
  if(NOT mine EQUAL PART)
    continue()
  endif()
  foreach(nth "" "@2")
    set(rule "${name}${nth}")
    execute_process(COMMAND "${HOST}" --plugins "${PLUGINS}" --project "${PROJECT}" --fail "${rule}" "${SCRIPT}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    set(all "${out}${err}")
    set(problem "")
    if(NOT status MATCHES "^[012]$")
      set(problem "ended with ${status}")
    elseif(all MATCHES "(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|ThreadSanitizer|runtime error:)")
      set(problem "a sanitizer reported")
    elseif(all MATCHES "\nleak " AND NOT name MATCHES "${releasing}")
      set(problem "something leaked")
    elseif(NOT status EQUAL 0 AND NOT all MATCHES "(box \"|info \"|plugin-error|hook-error|failure-sweep.script:[0-9]+:)")
      set(problem "the failure was not told")
    endif()
    if(problem)
      string(APPEND failures "--fail ${rule}: ${problem} (status ${status})\n${all}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
