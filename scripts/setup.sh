#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with. Safe to run again: packages
# already present are left alone, and apt is only called when something is missing.
#
# The Windows target needs 32-bit packages: the i386 architecture is added to dpkg (once) for
# wine32, which runs the cross-built DLL and programs in the windows preset's tests. Its libraries
# are cross-built from Debian's source packages (scripts/windows-deps.sh), so the archive's source
# entry is added (once) for apt-get source.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config binutils
  libsndfile1-dev libsoxr-dev nlohmann-json3-dev libpng-dev
  libfontconfig-dev libfreetype-dev fontconfig fonts-liberation fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libsdl2-dev libx11-dev xvfb xauth xdotool x11-utils xclip clang libclang-rt-14-dev file
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
  # The Windows target: mingw-w64's 32-bit compilers (posix threads), binutils and windres, and
  # Wine with its 32-bit half.
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 dpkg-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
# Waits for another apt or dpkg run on the machine instead of failing on its lock.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive
         apt-get -q -o DPkg::Lock::Timeout=600)

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture" >&2
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  need_update=1
fi

if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  source_entry=/etc/apt/sources.list.d/tactline-deb-src.sources
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "setup: adding Debian's source packages ($source_entry)" >&2
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
    "Suites: $codename $codename-updates" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${sudo_cmd[@]}" tee "$source_entry" >/dev/null
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ "$need_update" -eq 0 ]; then
  exit 0
fi

"${apt_get[@]}" update
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi
