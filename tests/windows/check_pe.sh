#!/usr/bin/env bash
# Checks that a module is what a 32-bit Windows host loads: a PE32 DLL for Intel 80386 whose only
# exports are the given names and whose imports are Windows' own DLLs (no runtime DLLs of the
# compiler: libgcc, libstdc++ and winpthread are linked in).
#
#   check_pe.sh OBJDUMP MODULE EXPORT...
set -uo pipefail
objdump=$1
module=$2
shift 2
failed=0

check() {  # check CONDITION-STATUS MESSAGE
  if [ "$1" -eq 0 ]; then echo "ok: $2"; else echo "FAIL: $2"; failed=1; fi
}

kind=$(file -b "$module")
[[ $kind == "PE32 executable (DLL) (GUI) Intel 80386, for MS Windows"* ]]
check $? "file reports a PE32 GUI DLL for Intel 80386 ($kind)"

dump=$("$objdump" -p "$module") || { echo "FAIL: $objdump -p $module"; exit 1; }

exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
               on && NF == 0 {exit}
               on {print $NF}' <<<"$dump" | sort)
wanted=$(printf '%s\n' "$@" | sort)
[ "$exports" = "$wanted" ]
check $? "the exports are exactly: $(echo $wanted) (found: $(echo $exports))"

imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)
foreign=$(grep -Ev '^(kernel32|user32|gdi32|winmm|msvcrt|advapi32|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$imports")
[ -n "$imports" ] && [ -z "$foreign" ]
check $? "the imports are Windows' own DLLs: $(echo $imports)${foreign:+ (not: $(echo $foreign))}"

exit $failed
