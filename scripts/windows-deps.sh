#!/usr/bin/env bash
# Cross-builds the libraries of the Windows host from Debian's source packages: zlib, libpng, libogg,
# libvorbis, libflac, libopus (which libsndfile needs for its Ogg, Vorbis and FLAC codecs), libsndfile
# libsoxr and FFmpeg's libavformat, libavcodec, libswresample and libavutil (for the sound of .mp4,
# .mkv and MP3 files), as static libraries for 32-bit Windows, with the toolchain of the windows preset.
#
#   scripts/windows-deps.sh [DIR]     (default: build/windows-deps)
#
# The sources are fetched with `apt-get source` at the versions pinned below (scripts/setup.sh adds
# the source entry it needs) and unpacked with Debian's patches applied; nothing is downloaded from
# anywhere else. Everything lands in DIR: src/ (the source packages), build/, and prefix/ (include/,
# lib/ with lib*.a, the CMake and pkg-config files). A library already built at its pinned
# version is left alone, so a second run does nothing. libFLAC and libopus keep their stack
# protector and fortified calls: a program that links them links libssp too (statically).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=$(realpath -m "${1:-build/windows-deps}")
prefix=$dir/prefix
jobs=$(nproc 2>/dev/null || echo 2)
toolchain=$root/cmake/mingw-i686.cmake
triple=i686-w64-mingw32

# Source package, Debian version, folder name. The versions are bookworm's (the main archive and
# its point releases).
libraries=(
  "zlib 1:1.2.13.dfsg-1 zlib"
  "libpng1.6 1.6.39-2+deb12u5 libpng"
  "libogg 1.3.5-3 libogg"
  "libvorbis 1.3.7-1 libvorbis"
  "flac 1.4.2+ds-2 flac"
  "opus 1.3.1-3 opus"
  "libsndfile 1.2.0-1+deb12u1 libsndfile"
  "libsoxr 0.1.3-4 libsoxr"
  "ffmpeg 7:5.1.9-0+deb12u1 ffmpeg"
)

# The CMake options of each library beyond the common ones: static, no programs, tests or docs.
cmake_options() {
  case $1 in
    libpng) echo "-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF" ;;
    libogg) echo "-DINSTALL_DOCS=OFF" ;;
    libvorbis) echo "" ;;
    flac) echo "-DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON" ;;
    # FLAC__NO_DLL: libFLAC is static, so its functions are not DLL imports.
    libsndfile) echo "-DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF -DENABLE_EXTERNAL_LIBS=ON -DCMAKE_C_FLAGS=-DFLAC__NO_DLL" ;;
    libsoxr) echo "-DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF" ;;
  esac
}

fail() {
  echo "windows-deps: $*" >&2
  exit 1
}

command -v apt-get >/dev/null || fail "apt-get is not available: the sources come from Debian's archive"
command -v dpkg-source >/dev/null || fail "dpkg-source is not installed (scripts/setup.sh installs dpkg-dev)"
command -v $triple-gcc-posix >/dev/null || fail "the mingw-w64 toolchain is not installed (run scripts/setup.sh)"

mkdir -p "$dir/src" "$dir/build" "$prefix/stamps"
for entry in "${libraries[@]}"; do
  read -r package version name <<<"$entry"
  stamp=$prefix/stamps/$name-${version//:/_}
  [ -f "$stamp" ] && continue
  echo "windows-deps: $package $version" >&2
  src=$dir/src/$name-${version//:/_}
  if [ ! -d "$src" ]; then
    fetch=$dir/src/fetch-$name
    rm -rf "$fetch"
    mkdir -p "$fetch"
    (cd "$fetch" && apt-get source -qq --download-only "$package=$version" 2>&1 |
       grep -v "unsandboxed" >&2) || true
    dsc=$(ls "$fetch"/*.dsc 2>/dev/null | head -n 1)
    [ -n "$dsc" ] || fail "apt-get source $package=$version fetched nothing (is a deb-src entry configured? scripts/setup.sh adds one)"
    rm -rf "$src.part"
    dpkg-source -q -x "$dsc" "$src.part" >"$fetch.log" 2>&1 ||
      fail "dpkg-source could not unpack $dsc (log: $fetch.log)"
    mv "$src.part" "$src"
    rm -rf "$fetch" "$fetch.log"
  fi
  build=$dir/build/$name
  rm -rf "$build"
  if [ "$name" = zlib ]; then
    # The library's C files straight into libz.a, the name every finder looks for (Debian's
    # source has no mingw makefile, and zlib's CMake build names its static library otherwise).
    mkdir -p "$build" "$prefix/include" "$prefix/lib"
    for unit in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
                inflate inftrees trees uncompr zutil; do
      $triple-gcc-posix -O2 -msse2 -mfpmath=sse -mstackrealign -c "$src/$unit.c" \
                        -o "$build/$unit.o" || fail "compiling zlib's $unit.c failed"
    done
    rm -f "$prefix/lib/libz.a"
    $triple-ar rcs "$prefix/lib/libz.a" "$build"/*.o
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  elif [ "$name" = opus ]; then
    # Opus 1.3.1's release lacks a file its CMake build includes; its autotools build is complete.
    mkdir -p "$build"
    (cd "$build" &&
       "$src/configure" --host=$triple --prefix="$prefix" --disable-shared --enable-static \
         --disable-doc --disable-extra-programs CC=$triple-gcc-posix \
         CFLAGS="-O2 -msse2 -mfpmath=sse -mstackrealign" >"$build.log" 2>&1 &&
       make -j "$jobs" >>"$build.log" 2>&1 && make install >>"$build.log" 2>&1) ||
      fail "building $name failed (log: $build.log)"
  elif [ "$name" = ffmpeg ]; then
    # Only what the host decodes sound with: local files, the containers that carry AAC, MP3, Opus
    # and Vorbis, their decoders and the resampler; no programs, devices, filters or video
    # scaling, nothing found on this machine (--disable-autodetect), and C code only (no nasm).
    mkdir -p "$build"
    (cd "$build" &&
       "$src/configure" --prefix="$prefix" --enable-cross-compile --target-os=mingw32 --arch=x86 \
         --cross-prefix=$triple- --cc=$triple-gcc-posix --cxx=$triple-g++-posix \
         --extra-cflags="-msse2 -mfpmath=sse -mstackrealign" --enable-static --disable-shared \
         --disable-debug --disable-everything --disable-autodetect --disable-programs --disable-doc \
         --disable-network --disable-avdevice --disable-avfilter --disable-swscale \
         --disable-postproc --disable-x86asm --enable-swresample --enable-protocol=file \
         --enable-demuxer=mov,matroska,mp3,ogg,aac \
         --enable-decoder=aac,mp3float,mp3,opus,vorbis,flac,alac \
         --enable-parser=aac,mpegaudio,opus,vorbis,flac >"$build.log" 2>&1 &&
       make -j "$jobs" >>"$build.log" 2>&1 && make install >>"$build.log" 2>&1) ||
      fail "building $name failed (log: $build.log)"
  else
    # shellcheck disable=SC2046
    cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
          -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
          -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
          $(cmake_options "$name") >"$build.log" 2>&1 ||
      fail "configuring $name failed (log: $build.log)"
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || fail "building $name failed (log: $build.log)"
    cmake --install "$build" >>"$build.log" 2>&1 || fail "installing $name failed (log: $build.log)"
  fi
  touch "$stamp"
done
echo "windows-deps: the libraries are in $prefix" >&2
