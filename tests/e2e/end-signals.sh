#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as its Quit does: exit code 0, the window gone,
# and the check boxes saved (Auto Copy, ticked just before the signal); also while a dialog
# (About) is up, as when the session ends with one open.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"

work=$(mktemp -d "$XDG_RUNTIME_DIR/signals.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg
printf 'Meet me at the gate.' >"$work/message"
pid=
trap 'kill "$pid" 2>/dev/null || true' EXIT

for case in TERM INT HUP TERM+About; do
    signal=${case%+*}
    mkdir -p "$XDG_CONFIG_HOME/Tallowmere"
    printf '[Settings]\n"ShowQHelp"=dword:00000000\n"AutoCopy"=dword:00000000\n' >"$settings"
    # A script's background job starts with SIGINT ignored, which a terminal's does not.
    env --default-signal=INT,HUP "$HUSHPAD" >"$work/$case.log" 2>&1 &
    pid=$!
    wid=$(wait_for_main_window) || fail "$case: the main window did not appear"
    # As start_hushpad does: a click sent before the window manager has placed the window and
    # given it the focus can miss it.
    timeout $e2e_client_timeout xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
    wait_until has_focus "$wid" || fail "$case: the main window did not get the focus"
    clip_copy_once "$work/message" || fail "$case: the program did not read the copied text"
    # Ticking Auto Copy copies the text box: the clipboard shows the tick has landed.
    click "$wid" 220 172 # Auto Copy
    wait_until clipboard_is "$work/message" || fail "$case: Auto Copy did not tick: the clipboard holds [$(cat "$work/now")]"
    if [ "$case" != "$signal" ]; then
        click "$wid" 142 196 # &About
        wait_for_window '^About Hushpad!$' >/dev/null || fail "$case: About did not come up"
    fi
    kill -"$signal" "$pid"
    wait_until eval "! kill -0 $pid 2>/dev/null" || fail "$case: SIG$signal did not end the program"
    code=0
    wait "$pid" || code=$?
    [ "$code" -eq 0 ] || fail "$case: exit code $code: $(cat "$work/$case.log")"
    grep -qx '"AutoCopy"=dword:00000001' "$settings" ||
        fail "$case: Auto Copy was not saved: $(cat "$settings")"
    no_visible_window '^Hushpad!$' || fail "$case: the window is still there"
done
