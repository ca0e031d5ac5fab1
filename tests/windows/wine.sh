#!/usr/bin/env bash
# Runs the windows preset's programs under Wine, in a prefix of the build tree.
#
#   wine.sh PREFIX create             makes a fresh 32-bit prefix (once per test run) and starts
#                                     the private display its programs' windows open on
#   wine.sh PREFIX run SECONDS PROGRAM [ARG...]
#                                     runs a Windows program in it, stopped after SECONDS
#   wine.sh PREFIX stop               ends the prefix's wineserver and its display
#
# Wine's own diagnostics are off (WINEDEBUG=-all), and its offer to install Mono and Gecko is
# refused, so that nothing waits for an answer. Every call has a time limit: a Wine that cannot
# start fails with a message instead of hanging the tests.
#
# The windows open on an Xvfb display of their own (its number in PREFIX.display). Wave-out plays
# into ALSA's file plug-in (the configuration PREFIX.asound.conf): the raw bytes go to the file
# that TACTLINE_WAVE_FILE names when a program is run, and to /dev/null without it.
#
# Two settings of `run` give a program the machine it would meet elsewhere: TACTLINE_WINE_DISPLAY,
# when set, is the X display it runs on instead of the prefix's own (empty: none at all, as on a
# machine without X), and TACTLINE_WINE_SOUND=none gives ALSA a configuration without any device
# (PREFIX.no-sound.conf), so that wave-out finds no sound device.
set -uo pipefail

prefix=$1
action=$2
shift 2

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="

fail() {
  echo "wine.sh: $*" >&2
  exit 1
}

for tool in wine wineboot wineserver timeout; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs Wine)"
done

export ALSA_CONFIG_PATH=$prefix.asound.conf
[ -s "$prefix.display" ] && export DISPLAY=":$(head -n1 "$prefix.display")"
unset WAYLAND_DISPLAY

# Ends the display that `create` started, if it still runs.
stop_display() {
  # Only an Xvfb is ended: the file may be left from a run long gone, whose process id another
  # process has since been given.
  if [ -s "$prefix.xvfb" ]; then
    local pid
    pid=$(cat "$prefix.xvfb")
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && kill "$pid" 2>/dev/null
  fi
  rm -f "$prefix.xvfb" "$prefix.display"
}

case $action in
  create)
    timeout -k 5 30 wineserver -k 2>/dev/null
    stop_display
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/setup.sh installs it)"
    # Xvfb chooses a free display and writes its number; it outlives this call, and holds none
    # of the test's output.
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$prefix.display" >/dev/null 2>&1 </dev/null &
    echo $! >"$prefix.xvfb"
    for _ in $(seq 100); do
      [ -s "$prefix.display" ] && break
      sleep 0.1
    done
    [ -s "$prefix.display" ] || fail "Xvfb did not start a display for $prefix"
    export DISPLAY=":$(head -n1 "$prefix.display")"
    alsa_conf=/usr/share/alsa/alsa.conf
    [ -f "$alsa_conf" ] ||
      fail "ALSA's configuration $alsa_conf is missing (scripts/setup.sh installs Wine, which needs it)"
    cat >"$prefix.asound.conf" <<CONF
<$alsa_conf>
pcm.!default {
  type file
  slave.pcm "null"
  file { @func getenv vars [ TACTLINE_WAVE_FILE ] default "/dev/null" }
  format "raw"
}
CONF
    echo "# No device at all: a machine without a sound device." >"$prefix.no-sound.conf"
    limit=180
    timeout -k 5 $limit wineboot -i >"$prefix.log" 2>&1
    status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      fail "wineboot -i did not finish within $limit s creating $prefix (output in $prefix.log)"
    fi
    [ $status -eq 0 ] || fail "wineboot -i failed with status $status creating $prefix (output in $prefix.log)"
    # The windows open inside one virtual desktop window of Wine's own rather than as top-level
    # windows of the display: without a window manager, Wine would wait on the display at every
    # window it maps or moves. The desktop has the classic colour scheme, and "Arial" and
    # "Arial Narrow" are the Liberation faces fontconfig gives winlite for them, so that pictures
    # drawn here and by winlite differ only where the two implementations draw differently.
    cat >"$prefix.desktop.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1600x1200"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Arial Narrow"="Liberation Sans Narrow"

[HKEY_CURRENT_USER\Control Panel\Colors]
"ButtonFace"="212 208 200"
"ButtonShadow"="128 128 128"
"ButtonHilight"="255 255 255"
"ButtonDkShadow"="64 64 64"
"ButtonLight"="212 208 200"
"ButtonText"="0 0 0"
"GrayText"="128 128 128"
"Window"="255 255 255"
"WindowText"="0 0 0"
"Hilight"="10 36 106"
"HilightText"="255 255 255"
"Menu"="212 208 200"
"MenuText"="0 0 0"
REG
    timeout -k 5 60 wine regedit /S "$prefix.desktop.reg" >>"$prefix.log" 2>&1 ||
      fail "regedit could not set up the virtual desktop in $prefix (output in $prefix.log)"
    # wineboot returns before the registry is written; the server writes it when it ends.
    timeout -k 5 60 wineserver -w
    [ -f "$prefix/system.reg" ] || fail "wineboot -i left no registry in $prefix (output in $prefix.log)"
    echo "wine prefix $prefix is ready ($(wine --version))"
    ;;
  run)
    seconds=$1
    shift
    [ -f "$prefix/system.reg" ] || fail "no wine prefix at $prefix: the test windows_wine_prefix makes it"
    if [ -n "${TACTLINE_WINE_DISPLAY+set}" ]; then
      if [ -n "$TACTLINE_WINE_DISPLAY" ]; then export DISPLAY=$TACTLINE_WINE_DISPLAY; else unset DISPLAY; fi
    fi
    [ "${TACTLINE_WINE_SOUND:-}" = none ] && export ALSA_CONFIG_PATH=$prefix.no-sound.conf
    timeout -k 5 "$seconds" wine "$@"
    status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      fail "wine $* did not finish within $seconds s"
    fi
    exit $status
    ;;
  stop)
    timeout -k 5 30 wineserver -k 2>/dev/null
    stop_display
    exit 0
    ;;
  *)
    fail "unknown action $action (create, run or stop)"
    ;;
esac
