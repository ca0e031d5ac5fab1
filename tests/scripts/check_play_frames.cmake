# Checks how far playback moved the current point between dialog descriptions written by
# dump-items: the "Frame:" text of each file (the composition time HH:MM:SS:FF at FPS frames a
# second) must lie at least LEAST and at most MOST frames after that of the file before it.
#
#   cmake "-DFILES=a.json|b.json|..." -DFPS=30 -DLEAST=N -DMOST=M -P check_play_frames.cmake
string(REPLACE "|" ";" files "${FILES}")
set(previous "")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} was not written")
  endif()
  file(READ "${file}" text)
  if(NOT text MATCHES "\"text\": \"Frame: ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]):([0-9][0-9])\"")
    message(FATAL_ERROR "${file} shows no current point as \"Frame: HH:MM:SS:FF\"")
  endif()
  math(EXPR frame "((${CMAKE_MATCH_1} * 60 + ${CMAKE_MATCH_2}) * 60 + ${CMAKE_MATCH_3}) * ${FPS} + ${CMAKE_MATCH_4}")
  message("${file}: frame ${frame}")
  if(NOT previous STREQUAL "")
    math(EXPR moved "${frame} - ${previous}")
    if(moved LESS LEAST OR moved GREATER MOST)
      message(FATAL_ERROR "${file}: the current point moved ${moved} frames, not ${LEAST} to ${MOST}")
    endif()
  endif()
  set(previous ${frame})
endforeach()
