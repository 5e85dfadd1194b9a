#!/usr/bin/env bash
# Started without any display, the program says so in one line and exits with 1, instead of
# aborting with the toolkit's plugin pages; with a display that cannot be reached, likewise.
set -uo pipefail
[ -x "$HUSHPAD" ] || { echo "FAIL: the program is not built: $HUSHPAD" >&2; exit 1; }

expect_one_line() {
    local what=$1 expected=$2
    shift 2
    local out code
    out=$(timeout 20 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$HUSHPAD" 2>&1 </dev/null)
    code=$?
    [ "$code" -eq 1 ] || { echo "FAIL: $what: exit code $code, output: $out" >&2; exit 1; }
    [ "$out" = "$expected" ] || { echo "FAIL: $what: said: $out" >&2; exit 1; }
}

expect_one_line "no DISPLAY" \
    "hushpad: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session" \
    -u DISPLAY
expect_one_line "a display nobody serves" \
    "hushpad: no display (cannot connect to DISPLAY=:987); start it from a desktop session" \
    DISPLAY=:987
