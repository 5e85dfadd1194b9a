#!/usr/bin/env bash
# One Hushpad per desktop session, on a private session bus (run under dbus-run-session): a
# second start ends with 0 and brings the first window back from minimized, with no second
# window; --show brings it in front of another program's window; the launcher's start-up
# notice ends, whether the launcher started a second Hushpad or called Activate; --encrypt
# and --decrypt, and ActivateAction through gdbus, leave the scrambled and the original text
# on the clipboard (as hushpad-cli makes them); --encrypt and --quit while About is up are
# refused with one line and exit 1; Open is refused; --quit ends the running one with 0 and
# its settings saved. Without a running one, --quit does nothing and --encrypt starts
# Hushpad and encrypts once it is up.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
[ -n "${DBUS_SESSION_BUS_ADDRESS-}" ] || fail "no session bus: run this under dbus-run-session"
command -v gdbus >/dev/null || fail "gdbus is not installed (scripts/setup test installs it)"

work=$(mktemp -d "$XDG_RUNTIME_DIR/instance.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg
quick_help_off
printf 'Meet me at the "old" gate, 10:30.\nBring the map!' >"$work/message"
"$HUSHPAD_CLI" encrypt <"$work/message" >"$work/scrambled"

main_windows() { e2e_search --name '^Hushpad!$' | wc -l; }
application() {
    timeout 10 gdbus call --session --dest example.hushpad.Hushpad \
        --object-path /example/hushpad/Hushpad --method "org.freedesktop.Application.$1" "${@:2}"
}
# run_start NAME ARGUMENT...: another start of the program, its exit code in $code, its
# output in $work/NAME.
run_start() {
    local name=$1
    shift
    code=0
    timeout 20 "$HUSHPAD" "$@" >"$work/$name" 2>&1 </dev/null || code=$?
}

start_hushpad "$work/first.log"
first=$pid
trap 'kill "$first" 2>/dev/null || true' EXIT

# --- A second start: the first window comes back, and no other appears. Started by a
# launcher that shows it as starting, it ends that start-up notice itself.
"$(dirname "$0")/startup-notices" >"$work/notices" 2>&1 &
notices=$!
trap 'kill "$first" "$notices" 2>/dev/null || true' EXIT
wait_until grep -qx LISTENING "$work/notices" ||
    fail "cannot watch start-up notices: $(cat "$work/notices")"
xdotool windowminimize "$wid"
wait_until state_is Iconic || fail "the window did not minimize: $(window_state)"
DESKTOP_STARTUP_ID="launcher-4711-a-long-id-over-several-pieces_TIME0" run_start second
[ "$code" -eq 0 ] || fail "a second start ended with $code: $(cat "$work/second")"
[ ! -s "$work/second" ] || fail "a second start said: $(cat "$work/second")"
wait_until state_is Normal || fail "a second start did not restore the window: $(window_state)"
[ "$(main_windows)" -eq 1 ] || fail "$(main_windows) main windows after a second start"
kill -0 "$first" || fail "the first Hushpad ended"
wait_until grep -qx 'remove: ID=launcher-4711-a-long-id-over-several-pieces_TIME0' "$work/notices" ||
    fail "the second start left its start-up notice: $(cat "$work/notices")"
# Behind another program's window, which has the focus, --show brings it to the front.
xmessage -name other -title Other 'another program' >/dev/null 2>&1 &
other_pid=$!
trap 'kill "$first" "$notices" "$other_pid" 2>/dev/null || true' EXIT
other=$(wait_for_window '^Other$') || fail "the other window did not appear"
timeout 5 xdotool windowactivate --sync "$other" >/dev/null 2>&1 || true
wait_until has_focus "$other" || fail "the other window did not get the focus"
run_start show --show
[ "$code" -eq 0 ] || fail "--show ended with $code: $(cat "$work/show")"
wait_until has_focus "$wid" || fail "--show did not bring the window to the front"
kill "$other_pid"
# A launcher of a D-Bus activatable entry calls Activate with its notice's id.
application Activate "{'desktop-startup-id': <'launcher 4712_TIME0'>}" >/dev/null || fail "Activate failed"
wait_until grep -qx 'remove: ID="launcher 4712_TIME0"' "$work/notices" ||
    fail "Activate left the launcher's start-up notice: $(cat "$work/notices")"
[ "$(main_windows)" -eq 1 ] || fail "$(main_windows) main windows after --show and Activate"

# --- The commands, from the command line and as actions.
clip_copy_once "$work/message" || fail "the program did not read the copied text"
run_start encrypt --encrypt
[ "$code" -eq 0 ] || fail "--encrypt ended with $code: $(cat "$work/encrypt")"
wait_until clipboard_is "$work/scrambled" || fail "--encrypt left on the clipboard: $(cat "$work/now")"
run_start decrypt --decrypt
[ "$code" -eq 0 ] || fail "--decrypt ended with $code: $(cat "$work/decrypt")"
wait_until clipboard_is "$work/message" || fail "--decrypt left on the clipboard: $(cat "$work/now")"
application ActivateAction encrypt '[]' '{}' >/dev/null || fail "ActivateAction encrypt failed"
wait_until clipboard_is "$work/scrambled" ||
    fail "ActivateAction encrypt left on the clipboard: $(cat "$work/now")"
application ActivateAction decrypt '[]' '{}' >/dev/null || fail "ActivateAction decrypt failed"
wait_until clipboard_is "$work/message" ||
    fail "ActivateAction decrypt left on the clipboard: $(cat "$work/now")"
if application Open "['file:///etc/passwd']" '{}' >"$work/open" 2>&1; then
    fail "Open was taken: $(cat "$work/open")"
fi
grep -q 'NotSupported' "$work/open" || fail "Open was refused unlike expected: $(cat "$work/open")"

# --- While About is up, --encrypt is refused, as the tray refuses its menu.
click "$wid" 142 196 # &About
about=$(wait_for_window '^About Hushpad!$') || fail "About did not come up"
run_start refused --encrypt
[ "$code" -eq 1 ] || fail "--encrypt while About is up ended with $code: $(cat "$work/refused")"
[ "$(cat "$work/refused")" = "hushpad: a dialog is open in Hushpad; close it and try again" ] ||
    fail "--encrypt while About is up said: $(cat "$work/refused")"
clipboard_is "$work/message" || fail "--encrypt while About is up changed the clipboard"
# --quit too, as the tray's Exit is then, and at once: the answer does not wait for an end that
# is not coming.
code=0
timeout 5 "$HUSHPAD" --quit >"$work/refused-quit" 2>&1 </dev/null || code=$?
[ "$code" -eq 1 ] || fail "--quit while About is up ended with $code: $(cat "$work/refused-quit")"
[ "$(cat "$work/refused-quit")" = "hushpad: a dialog is open in Hushpad; close it and try again" ] ||
    fail "--quit while About is up said: $(cat "$work/refused-quit")"
kill -0 "$first" || fail "--quit while About is up ended the running Hushpad"
wait_until has_focus "$about" || fail "About does not have the focus"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^About Hushpad!$' || fail "About did not close"

# --- --quit ends the running one, which saves as it ends; Word Wrap was ticked for that.
click "$wid" 30 172 # Word Wrap
run_start quit --quit
[ "$code" -eq 0 ] || fail "--quit ended with $code: $(cat "$work/quit")"
# --quit returns once the running one has left the session bus; the last of its exit (under
# AddressSanitizer, the leak check) may still be under way.
wait_until eval "! kill -0 $first 2>/dev/null" || fail "the running Hushpad still runs after --quit"
code=0
wait "$first" || code=$?
[ "$code" -eq 0 ] || fail "the running Hushpad ended with $code after --quit"
grep -qx '"Wrap"=dword:00000001' "$settings" || fail "Word Wrap was not saved: $(cat "$settings")"

# --- Nothing runs: --quit has nothing to do, --encrypt starts Hushpad and encrypts.
run_start quit-none --quit
[ "$code" -eq 0 ] || fail "--quit with nothing running ended with $code: $(cat "$work/quit-none")"
no_visible_window '^Hushpad!$' || fail "--quit with nothing running opened a window"
clip_set "$(cat "$work/message")" || fail "cannot copy the message"
"$HUSHPAD" --encrypt >"$work/started.log" 2>&1 &
first=$!
wid=$(wait_for_window '^Hushpad!$') || fail "--encrypt with nothing running did not start Hushpad"
wait_until clipboard_is "$work/scrambled" ||
    fail "--encrypt with nothing running left on the clipboard: $(cat "$work/now")"
application ActivateAction quit '[]' '{}' >/dev/null || fail "ActivateAction quit failed"
wait_until eval "! kill -0 $first 2>/dev/null" || fail "ActivateAction quit did not end Hushpad"
code=0
wait "$first" || code=$?
[ "$code" -eq 0 ] || fail "Hushpad ended with $code after ActivateAction quit"
