#!/usr/bin/env bash
# The real program on a real X server: its window comes up with the start-up Quick Help,
# Escape and Alt+F4 each close it, the check boxes are saved, and the exit code is 0.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"

settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg

# start_program: starts the program and closes the start-up Quick Help that comes up over it.
start_program() {
    "$HUSHPAD" >>"$XDG_RUNTIME_DIR/hushpad.log" 2>&1 &
    pid=$!
    wid=$(wait_for_window '^Hushpad!$') || fail "the main window did not appear"
    close_quick_help || fail "the start-up Quick Help did not come and go"
    timeout $e2e_client_timeout xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
    wait_until has_focus "$wid" || fail "the main window did not get the focus"
}

expect_setting() {
    grep -qx "\"$1\"=dword:$2" "$settings" || fail "expected \"$1\"=dword:$2 in: $(cat "$settings")"
}

start_program
# The window is up before its constructor has read the settings; the first read creates the file.
wait_until [ -f "$settings" ] || fail "the settings file was not created at start-up"
close_hushpad Escape
expect_setting AutoPaste 00000001
expect_setting Wrap 00000000
expect_setting AutoCopy 00000001
expect_setting TrayIcon 00000001

# Word Wrap on with the keyboard (Tab order from Quick Help: ... Word Wrap is last before
# Quick Help), then the window manager's close request.
start_program
xdotool key --clearmodifiers shift+Tab space
close_hushpad alt+F4
expect_setting Wrap 00000001
expect_setting AutoPaste 00000001
