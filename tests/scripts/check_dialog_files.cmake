# Checks the files a dialog script wrote: a PNG of the expected size, and a JSON description whose
# fields at the given paths hold the expected values.
#
#   cmake -DPNG=FILE -DWIDTH=W -DHEIGHT=H -DJSON=FILE "-DFIELDS=path.to.field=VALUE|..."
#         -P check_dialog_files.cmake
#
# A path's parts are object keys or array indices, separated by dots: items.4.value=42.5.
if(DEFINED PNG)
  if(NOT EXISTS "${PNG}")
    message(FATAL_ERROR "${PNG} was not written")
  endif()
  file(READ "${PNG}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${PNG} is not a PNG file (it begins with ${signature})")
  endif()
  # The IHDR chunk follows the signature: length, type, then width and height, big-endian.
  string(SUBSTRING "${head}" 32 8 width_hex)
  string(SUBSTRING "${head}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL WIDTH OR NOT height EQUAL HEIGHT)
    message(FATAL_ERROR "${PNG} is ${width} x ${height} pixels, not ${WIDTH} x ${HEIGHT}")
  endif()
endif()

if(DEFINED JSON)
  if(NOT EXISTS "${JSON}")
    message(FATAL_ERROR "${JSON} was not written")
  endif()
  file(READ "${JSON}" text)
  string(REPLACE "|" ";" fields "${FIELDS}")
  foreach(field IN LISTS fields)
    string(FIND "${field}" "=" equals)
    string(SUBSTRING "${field}" 0 ${equals} path)
    math(EXPR value_start "${equals} + 1")
    string(SUBSTRING "${field}" ${value_start} -1 wanted)
    string(REPLACE "." ";" keys "${path}")
    string(JSON actual ERROR_VARIABLE error GET "${text}" ${keys})
    if(error)
      message(SEND_ERROR "${JSON}: ${path}: ${error}")
    elseif(NOT actual STREQUAL wanted)
      message(SEND_ERROR "${JSON}: ${path} is \"${actual}\", not \"${wanted}\"")
    endif()
  endforeach()
endif()
