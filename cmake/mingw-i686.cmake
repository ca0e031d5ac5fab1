# Cross-compiles for 32-bit Windows with Debian's mingw-w64 i686 toolchain, the posix-threads
# flavour (std::thread and the other C++ threading types come from winpthread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TACTLINE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TACTLINE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TACTLINE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TACTLINE_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${TACTLINE_MINGW_PREFIX}-objdump CACHE FILEPATH "")

# Floating point keeps the bits of the Linux build: SSE2 arithmetic instead of the x87 stack,
# whose 80-bit intermediates would round differently (no contraction and no fast-math come from
# the project's own options). A 32-bit Windows caller guarantees only 4-byte stack alignment, so
# functions that keep SSE values on the stack realign it on entry.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")

# libgcc, libstdc++ and winpthread go into each binary, so that a DLL or program needs only
# Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
# A plug-in is a GUI module.
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static -Wl,--subsystem,windows")

# Libraries and headers come from mingw-w64's own tree and from any roots given on the command line
# (scripts/windows-deps.sh gives the prefix of the libraries it cross-builds).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TACTLINE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
