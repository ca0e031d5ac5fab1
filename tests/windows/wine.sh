#!/usr/bin/env bash
# Runs the windows preset's programs under Wine, in a prefix of the build tree.
#
#   wine.sh PREFIX create             makes a fresh 32-bit prefix (once per test run)
#   wine.sh PREFIX run SECONDS PROGRAM [ARG...]
#                                     runs a Windows program in it, stopped after SECONDS
#   wine.sh PREFIX stop               ends the prefix's wineserver
#
# Wine's own diagnostics are off (WINEDEBUG=-all), and its offer to install Mono and Gecko is
# refused, so that nothing waits for an answer. Every call has a time limit: a Wine that cannot
# start fails with a message instead of hanging the tests.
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

case $action in
  create)
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    limit=180
    timeout -k 5 $limit wineboot -i >"$prefix.log" 2>&1
    status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      fail "wineboot -i did not finish within $limit s creating $prefix (output in $prefix.log)"
    fi
    [ $status -eq 0 ] || fail "wineboot -i failed with status $status creating $prefix (output in $prefix.log)"
    # wineboot returns before the registry is written; the server writes it when it ends.
    timeout -k 5 60 wineserver -w
    [ -f "$prefix/system.reg" ] || fail "wineboot -i left no registry in $prefix (output in $prefix.log)"
    echo "wine prefix $prefix is ready ($(wine --version))"
    ;;
  run)
    seconds=$1
    shift
    [ -f "$prefix/system.reg" ] || fail "no wine prefix at $prefix: the test windows_wine_prefix makes it"
    timeout -k 5 "$seconds" wine "$@"
    status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      fail "wine $* did not finish within $seconds s"
    fi
    exit $status
    ;;
  stop)
    timeout -k 5 30 wineserver -k 2>/dev/null
    exit 0
    ;;
  *)
    fail "unknown action $action (create, run or stop)"
    ;;
esac
