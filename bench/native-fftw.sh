#!/bin/sh
# Builds FFTW 3.3.10 (single precision) for this processor from Debian's source package, once,
# into DIR (the build tree's fftw-native/): configured with SSE2, AVX, AVX2, AVX-512 and FMA
# kernels, static, installed under DIR/install. The analysis benchmark's native reference
# (analysis_bench_native) links against it; no test uses it.
#
#   bench/native-fftw.sh DIR
set -eu
dir=$1
stamp="$dir/install/lib/libfftw3f.a"
if [ -f "$stamp" ]; then
    exit 0
fi
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
# The source package needs a deb-src entry for the machine's Debian suites.
if ! apt-cache showsrc fftw3 2>/dev/null | grep -q '^Version: 3.3.10'; then
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
        'Suites: bookworm bookworm-updates' 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        as_root tee /etc/apt/sources.list.d/tactline-deb-src.sources >/dev/null
    as_root apt-get update -qq
fi
mkdir -p "$dir/src"
cd "$dir/src"
if [ ! -d fftw3-3.3.10 ]; then
    apt-get source -qq fftw3=3.3.10-1
fi
cd fftw3-3.3.10
./configure -q --prefix="$dir/install" --enable-single --enable-sse2 --enable-avx --enable-avx2 \
    --enable-avx512 --enable-fma --disable-fortran --disable-shared --enable-static \
    CFLAGS="-O3 -march=native"
make -s -j 4
make -s install
