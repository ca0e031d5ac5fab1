# Shared steps of the scripts that compare tactline-host.exe under Wine with the Linux host.

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# require_linux_build PROGRAM... [-- FILE...]: the default preset's programs (and, after "--", its
# other files) that the comparison uses, which scripts/test.sh builds before the windows preset.
require_linux_build() {
  local test=-x
  for file in "$@"; do
    if [ "$file" = -- ]; then test=-f; continue; fi
    [ "$test" "$file" ] || fail "$file is missing: build the default preset first (scripts/build.sh default)"
  done
}
