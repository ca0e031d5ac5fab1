# Checks what a keyframe script saved and exported: array lengths and field values of the saved
# project, the keyframe rows of exported keyframe texts, and lines they must hold.
#
#   cmake -DJSON=FILE "-DLENGTHS=path.to.array=N|..." "-DFIELDS=path.to.field=VALUE|..."
#         "-DROWS=FILE=N|..." "-DLINES=FILE=LINE|..." -P check_keyframe_files.cmake
#
# A path's parts are object keys or array indices, separated by dots. A keyframe row is a line that
# begins with a tab and a number; in LINES, "\t" stands for a tab.
cmake_policy(SET CMP0007 NEW)

function(split_entry entry name_var value_var)
  string(FIND "${entry}" "=" equals)
  if(equals LESS 1)
    message(FATAL_ERROR "check_keyframe_files.cmake: \"${entry}\" is not NAME=VALUE")
  endif()
  string(SUBSTRING "${entry}" 0 ${equals} name)
  math(EXPR value_start "${equals} + 1")
  string(SUBSTRING "${entry}" ${value_start} -1 value)
  set(${name_var} "${name}" PARENT_SCOPE)
  set(${value_var} "${value}" PARENT_SCOPE)
endfunction()

function(read_lines file var)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} was not written")
  endif()
  file(STRINGS "${file}" lines)
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# The fields of the saved project, as the dialog description's are checked.
include(${CMAKE_CURRENT_LIST_DIR}/check_dialog_files.cmake)

if(DEFINED JSON)
  file(READ "${JSON}" text)
  string(REPLACE "|" ";" entries "${LENGTHS}")
  foreach(entry IN LISTS entries)
    split_entry("${entry}" path wanted)
    string(REPLACE "." ";" keys "${path}")
    string(JSON actual ERROR_VARIABLE error LENGTH "${text}" ${keys})
    if(error)
      message(SEND_ERROR "${JSON}: ${path}: ${error}")
    elseif(NOT actual EQUAL wanted)
      message(SEND_ERROR "${JSON}: ${path} has ${actual} entries, not ${wanted}")
    endif()
  endforeach()
endif()

string(REPLACE "|" ";" rows "${ROWS}")
foreach(entry IN LISTS rows)
  split_entry("${entry}" file wanted)
  read_lines("${file}" lines)
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\t-?[0-9]")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(NOT count EQUAL wanted)
    message(SEND_ERROR "${file} has ${count} keyframe rows, not ${wanted}")
  endif()
endforeach()

string(REPLACE "|" ";" expected "${LINES}")
foreach(entry IN LISTS expected)
  split_entry("${entry}" file wanted)
  string(REPLACE "\\t" "\t" wanted "${wanted}")
  read_lines("${file}" lines)
  list(FIND lines "${wanted}" found)
  if(found LESS 0)
    message(SEND_ERROR "${file} has no line \"${wanted}\"")
  endif()
endforeach()
