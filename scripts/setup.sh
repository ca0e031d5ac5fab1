#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with. Safe to run again: packages
# already present are left alone, and apt is only called when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config binutils
  libsndfile1-dev libsoxr-dev nlohmann-json3-dev libpng-dev
  libfontconfig-dev libfreetype-dev fontconfig fonts-liberation fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libsdl2-dev libx11-dev xvfb xauth xdotool x11-utils xclip clang libclang-rt-14-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "setup: installing ${missing[*]}" >&2
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
