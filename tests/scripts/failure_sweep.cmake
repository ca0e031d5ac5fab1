# The failure-injection sweep: the session of failure-sweep.script, once for every name a failure
# rule may give, with that call failing at each of its first five calls, counted from the start
# (the plug-in's entry included) and from each "# place:" line of the script (before the load,
# before "Create Keyframes"). A count that the session never reaches ends that name's counting
# there: the run is the unfailed session, and so would be every higher count. Every run must end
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
# A memory suite that cannot be acquired when the plug-in gives its blocks back keeps them for the
# next release; when that was the last one, at quit, they stay behind, and the user is told (a box,
# or the death hook's error). Those leaks are listed as a warning instead of failing the sweep.
set(known_leaks "^AEGP Memory Suite$")
set(warnings "")

# The script once for each place, with a line for the rule: at the start (unused: the rule comes
# with --fail, so that it counts the entry's calls) and at each "# place:" line.
file(STRINGS "${SCRIPT}" lines)
set(places start)
set(place_count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^# place:")
    math(EXPR place_count "${place_count} + 1")
    list(APPEND places "p${place_count}")
  endif()
endforeach()
# The runs of one count go side by side, a batch of them at a time: a run spends most of its time
# in the pauses the progress window asks for, so the sweep waits for a batch, not for each run.
set(batch_size 4)

# This part's names, each with every place: the pairs still counting.
set(pairs "")
set(index 0)
foreach(name IN LISTS names)
  math(EXPR mine "${index} % ${PARTS}")
  math(EXPR index "${index} + 1")
  if(mine EQUAL PART)
    foreach(place IN LISTS places)
      list(APPEND pairs "${place}|${name}")
    endforeach()
  endif()
endforeach()

# The session with `fail RULE` at PLACE's line, written to FILE; from the start the rule is a --fail.
function(write_session file place rule)
  set(text "")
  set(seen 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^# place:")
      math(EXPR seen "${seen} + 1")
      if(place STREQUAL "p${seen}")
        string(APPEND text "fail \"${rule}\"\n")
      endif()
    endif()
    string(APPEND text "${line}\n")
  endforeach()
  string(APPEND text "expect-failure-reached\n")
  file(WRITE "${file}" "${text}")
endfunction()

set(failures "")
foreach(nth 1 2 3 4 5)
  set(still_counting "")
  list(LENGTH pairs pair_count)
  set(first 0)
  while(first LESS pair_count)
    # A batch of runs as one execute_process: each is its own shell writing its own output file,
    # so the pipe that joins them carries nothing. The sanitizers do not symbolize their reports
    # here: matching the known leaks of libraries by module needs no symbols, and symbolizing them
    # at every exit would double the sweep's time; a run that fails is run again by hand (the rule
    # and the place are printed) for a report with symbols.
    set(commands "")
    set(batch "")
    foreach(slot RANGE 1 ${batch_size})
      math(EXPR at "${first} + ${slot} - 1")
      if(at GREATER_EQUAL pair_count)
        break()
      endif()
      list(GET pairs ${at} pair)
      string(REPLACE "|" ";" parts "${pair}")
      list(GET parts 0 place)
      list(GET parts 1 name)
      set(rule "${name}@${nth}")
      set(session "failure-sweep-${PART}-${slot}.script")
      write_session("${session}" "${place}" "${rule}")
      set(start_rule "")
      if(place STREQUAL "start")
        set(start_rule --fail "${rule}")
      endif()
      file(REMOVE "${session}.out")
      list(APPEND commands COMMAND sh -c
           "ASAN_OPTIONS=\"\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}symbolize=0\" exec \"$0\" \"$@\" >'${session}.out' 2>&1"
           "${HOST}" --plugins "${PLUGINS}" --project "${PROJECT}" ${start_rule} "${session}")
      list(APPEND batch "${pair}")
    endforeach()
    list(LENGTH batch batch_count)
    math(EXPR first "${first} + ${batch_count}")
    execute_process(${commands} RESULTS_VARIABLE statuses TIMEOUT 240)
    math(EXPR last "${batch_count} - 1")
    foreach(slot RANGE ${last})
      list(GET batch ${slot} pair)
      string(REPLACE "|" ";" parts "${pair}")
      list(GET parts 0 place)
      list(GET parts 1 name)
      math(EXPR number "${slot} + 1")
      set(status "timed out")
      list(LENGTH statuses status_count)
      if(slot LESS status_count)
        list(GET statuses ${slot} status)
      endif()
      set(all "")
      if(EXISTS "failure-sweep-${PART}-${number}.script.out")
        file(READ "failure-sweep-${PART}-${number}.script.out" all)
      endif()
      set(rule "${name}@${nth}")
      set(problem "")
      if(NOT status MATCHES "^[012]$")
        set(problem "ended with ${status}")
      elseif(all MATCHES "(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|ThreadSanitizer|runtime error:)")
        set(problem "a sanitizer reported")
      elseif(all MATCHES "\nleak " AND name MATCHES "${known_leaks}" AND all MATCHES "(box \"|hook-error)")
        string(APPEND warnings "--fail ${rule} from ${place}: a known leak, told\n")
      elseif(all MATCHES "\nleak " AND NOT name MATCHES "${releasing}")
        set(problem "something leaked")
      elseif(NOT status EQUAL 0 AND NOT all MATCHES "(box \"|info \"|plugin-error|hook-error|failure-sweep-[0-9]+-[0-9]+\\.script:[0-9]+:)")
        set(problem "the failure was not told")
      endif()
      if(problem)
        string(APPEND failures "--fail ${rule} from ${place}: ${problem} (status ${status})\n${all}\n")
      endif()
      # A rule that made no call fail: the session never got that far, nor would a higher count.
      if(NOT all MATCHES "expect-failure-reached: no failure rule has made a call fail")
        list(APPEND still_counting "${pair}")
      endif()
    endforeach()
  endwhile()
  set(pairs "${still_counting}")
endforeach()
if(warnings)
  message(WARNING "${warnings}")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
