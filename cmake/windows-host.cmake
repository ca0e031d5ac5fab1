# The host for 32-bit Windows (tactline-host.exe): host/, its dialog toolkit and app/ without the
# live session, over the system's DLLs (host/platform's Windows side), linked with the libraries
# scripts/windows-deps.sh cross-builds. Without those libraries only the plug-in is built.
set(TACTLINE_WINDOWS_DEPS "${PROJECT_SOURCE_DIR}/build/windows-deps/prefix" CACHE PATH
    "The prefix that scripts/windows-deps.sh installs the Windows libraries into")
set(deps_lib "${TACTLINE_WINDOWS_DEPS}/lib")
if(NOT EXISTS "${deps_lib}/libavformat.a" OR NOT EXISTS "${deps_lib}/libsndfile.a")
  message(STATUS "No Windows libraries in ${TACTLINE_WINDOWS_DEPS}: scripts/windows-deps.sh builds them")
  return()
endif()

# The cross-built libraries under the names the Linux build finds them by; static, each before
# the ones it uses.
# Each LIBRARY is lib/libLIBRARY.a of the prefix; the other names are system libraries.
function(tactline_windows_library name)
  set(libraries "")
  foreach(library ${ARGN})
    if(EXISTS "${deps_lib}/lib${library}.a")
      list(APPEND libraries "${deps_lib}/lib${library}.a")
    else()
      list(APPEND libraries ${library})
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES "${TACTLINE_WINDOWS_DEPS}/include"
                        INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()
tactline_windows_library(PkgConfig::SNDFILE sndfile vorbisenc vorbis FLAC opus ogg ssp)
tactline_windows_library(PkgConfig::SOXR soxr)
tactline_windows_library(PNG::PNG png16 z)
tactline_windows_library(PkgConfig::FFMPEG avformat avcodec swresample avutil bcrypt ole32 user32)
# nlohmann-json is headers only: this machine's, seen through a folder of its own so that no other
# header of /usr/include reaches the cross-compiler.
set(json_include "${PROJECT_BINARY_DIR}/nlohmann-json-include")
file(MAKE_DIRECTORY "${json_include}")
file(CREATE_LINK /usr/include/nlohmann "${json_include}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${json_include}")

foreach(dir common host/platform host/project host/audio host/aegp host/adm host/loader app)
  add_subdirectory(${dir})
endforeach()
# The careful file reading and saving of host/project, in their Windows form.
get_target_property(project_sources host_project SOURCES)
list(FILTER project_sources EXCLUDE REGEX "/(atomic_file|regular_file)\\.cpp$")
set_property(TARGET host_project PROPERTY SOURCES ${project_sources}
             "${PROJECT_SOURCE_DIR}/host/platform/win32_files.cpp")
# The POSIX names the sound reading and the memory budget use (host/platform/win32_posix.h).
foreach(target host_audio host_aegp)
  target_compile_options(${target} PRIVATE -include "${PROJECT_SOURCE_DIR}/host/platform/win32_posix.h")
endforeach()
