#!/usr/bin/env bash
# Logging out: when the session manager asks the program to save for the end of the session
# (XSMP SaveYourself with shutdown), the check boxes are in the settings file before it
# answers (Auto Copy, ticked just before); told to die, the program ends with 0.
#   logout.sh SESSION_MANAGER_PROGRAM
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
manager=${1:?the test session manager}

work=$(mktemp -d "$XDG_RUNTIME_DIR/logout.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg
mkdir -p "$XDG_CONFIG_HOME/Tallowmere"
printf '[Settings]\n"ShowQHelp"=dword:00000000\n"AutoCopy"=dword:00000000\n' >"$settings"
printf 'Meet me at the gate.' >"$work/message"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

mkfifo "$work/to-manager"
"$manager" <"$work/to-manager" >"$work/manager" 2>&1 &
pids+=($!)
exec 5>"$work/to-manager"
wait_until grep -q '^LISTENING ' "$work/manager" || fail "the session manager did not start: $(cat "$work/manager")"
SESSION_MANAGER=$(sed -n 's/^LISTENING //p' "$work/manager")
export SESSION_MANAGER

start_hushpad "$work/hushpad.log"
pids+=("$pid")
wait_until grep -qx REGISTERED "$work/manager" || fail "the program did not join the session: $(cat "$work/manager")"
clip_copy_once "$work/message" || fail "the program did not read the copied text"
# Ticking Auto Copy copies the text box: the clipboard shows the tick has landed.
click "$wid" 220 172 # Auto Copy
wait_until clipboard_is "$work/message" || fail "Auto Copy did not tick"

echo logout >&5
wait_until grep -qx SAVED "$work/manager" || fail "the program did not answer the save: $(cat "$work/manager")"
grep -qx '"AutoCopy"=dword:00000001' "$settings" || fail "Auto Copy was not saved at logout: $(cat "$settings")"
wait_until eval "! kill -0 $pid 2>/dev/null" || fail "the program did not end when the session did"
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code at the end of the session: $(cat "$work/hushpad.log")"
