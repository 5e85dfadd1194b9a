#!/usr/bin/env bash
# What Encrypt and Decrypt tell while the window is out of sight, on a private session bus (run
# under dbus-run-session, in an x-session with a tray) with a notification service of the
# test's own (notification-server, which records each Notify call; the desktops' own services
# need a whole desktop): a tray Encrypt with the window minimized gives one notice with the
# count, and a following --decrypt one that replaces it; a refusal's notice names the reason,
# and no message box comes; with the window shown, the message box and no notice; with the
# setting Notify at 0, none; with nobody owning the service's name, the message box; with a
# service that never answers, the window keeps answering, the command ends at once, and the
# message box comes once the service has had its time. No notice holds the text or the key.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
[ -n "${DBUS_SESSION_BUS_ADDRESS-}" ] || fail "no session bus: run this under dbus-run-session"

here=$(dirname "$0")
work=$(mktemp -d "$XDG_RUNTIME_DIR/notices.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg
mkdir -p "${settings%/*}"
key='A key of our own, for the notices.'
server_pid= pid=
trap 'kill ${pid:+"$pid"} ${server_pid:+"$server_pid"} 2>/dev/null || true' EXIT

# A message of 1,234 characters, 11 of them of two bytes, and a line break, which counts once.
{
    printf 'Meet me at the old gate. %.0s' {1..48}
    printf 'Gr\xc3\xbc\xc3\x9fe %.0s' {1..5}
    printf '\xc3\xa9\r\nok'
} >"$work/message"
characters=$(/usr/bin/python3 -c 'import sys; print(len(sys.stdin.buffer.read().decode().replace("\r\n", "\n")))' <"$work/message")
[ "$characters" -eq 1234 ] || fail "the message has $characters characters, not 1234"
printf '%s' "$key" >"$work/key"
# The clipboard carries the desktop's line breaks.
sed 's/\r$//' "$work/message" >"$work/copied"
"$HUSHPAD_CLI" encrypt --key-file "$work/key" <"$work/copied" >"$work/scrambled"

# start_server [OPTION...]: the notification service, recording into $work/notices.
start_server() {
    rm -f "$work/notices" "$work/server.log"
    "$here/notification-server" "$work/notices" "$@" >"$work/server.log" 2>&1 &
    server_pid=$!
    wait_until grep -qx READY "$work/server.log" ||
        fail "the notification service did not start: $(cat "$work/server.log")"
}
stop_server() {
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}
notices() { [ -f "$work/notices" ] && wc -l <"$work/notices" || echo 0; }
has_notices() { [ "$(notices)" -ge "$1" ]; }
# notice N EXPRESSION: a Python expression over the Nth recorded call, n.
notice() {
    /usr/bin/python3 -c 'import json, sys
n = json.loads(open(sys.argv[1]).read().splitlines()[int(sys.argv[2]) - 1])
print(eval(sys.argv[3]))' "$work/notices" "$1" "$2"
}

# with_settings LINE...: fresh settings with the start-up Quick Help off and these lines.
with_settings() {
    printf '[Settings]\n"ShowQHelp"=dword:00000000\n' >"$settings"
    printf '%s\n' "$@" >>"$settings"
}
minimize() {
    xdotool windowminimize "$wid"
    wait_until state_is Iconic || fail "the window did not minimize: $(window_state)"
}
# run_command NAME ARGUMENT...: another start with a command, its exit code in $code.
run_command() {
    local name=$1
    shift
    code=0
    timeout 20 "$HUSHPAD" "$@" >"$work/$name" 2>&1 </dev/null || code=$?
}
message_box() { e2e_visible_windows '^Hushpad$' >/dev/null; }
# close_message_box: the program's message box is up; Return closes it.
close_message_box() {
    local box
    box=$(wait_for_window '^Hushpad$') || fail "no message box came: $1"
    timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
    wait_until has_focus "$box" || fail "the message box did not get the focus"
    xdotool key --clearmodifiers Return
    wait_until no_visible_window '^Hushpad$' || fail "Return did not close the message box"
}
stop_hushpad() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

# The tray icon, the program's window in trayer's panel: its centre.
icon_centre() {
    local panel icon
    panel=$(timeout 5 xdotool search --onlyvisible --class trayer | head -n 1) || return 1
    icon=$(timeout 5 xwininfo -tree -id "$panel" | awk '/"Hushpad": / {print $1; exit}') || return 1
    [ -n "$icon" ] || return 1
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$icon")" || return 1
    [ "$WIDTH" -gt 1 ] && [ "$WIDTH" -lt 64 ] || return 1
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
tray_encrypt() {
    local ix iy
    wait_until icon_centre || fail "the icon did not dock in the tray"
    read -r ix iy < <(icon_centre)
    xdotool mousemove "$ix" "$iy" click 3
    wait_until menu_open || fail "the right button did not open the tray menu"
    xdotool key --delay 50 Down Return
}

# --- The window minimized: Encrypt from the tray tells the count, and a following --decrypt
# replaces that notice with its own. The service reads markup, as most desktops' do.
start_server --markup
with_settings "\"DefaultKey\"=\"$key\""
start_hushpad "$work/hushpad.log"
clip_copy_once "$work/copied" || fail "the program did not read the copied message"
minimize
tray_encrypt
wait_until clipboard_is "$work/scrambled" || fail "the tray's Encrypt left on the clipboard: $(cat "$work/now")"
wait_until has_notices 1 || fail "no notice after the tray's Encrypt"
[ "$(notice 1 'n["app_name"]')" = Hushpad ] || fail "the notice's program: $(notice 1 'n["app_name"]')"
[ "$(notice 1 'n["replaces_id"]')" = 0 ] || fail "the first notice replaces $(notice 1 'n["replaces_id"]')"
[ "$(notice 1 'n["app_icon"]')" = example.hushpad.Hushpad ] || fail "the notice's icon: $(notice 1 'n["app_icon"]')"
[ "$(notice 1 'n["hints"].get("desktop-entry")')" = example.hushpad.Hushpad ] ||
    fail "the notice's desktop entry: $(notice 1 'n["hints"]')"
[ "$(notice 1 'n["hints"].get("suppress-sound")')" = True ] || fail "the notice may sound: $(notice 1 'n["hints"]')"
[ "$(notice 1 '0 < n["expire_timeout"] <= 30000')" = True ] ||
    fail "the notice stays $(notice 1 'n["expire_timeout"]') ms"
[ "$(notice 1 'n["summary"]')" = "Encrypted 1,234 characters" ] || fail "the notice says: $(notice 1 'n["summary"]')"
[ "$(notice 1 'n["body"]')" = "The result is on the clipboard." ] || fail "the notice says: $(notice 1 'n["body"]')"
no_visible_window '^Hushpad$' || fail "a message box came besides the notice"
state_is Iconic || fail "the tray's Encrypt brought the window back: $(window_state)"
run_command decrypt --decrypt
[ "$code" -eq 0 ] || fail "--decrypt ended with $code: $(cat "$work/decrypt")"
wait_until clipboard_is "$work/copied" || fail "--decrypt left on the clipboard: $(cat "$work/now")"
wait_until has_notices 2 || fail "no notice after --decrypt"
[ "$(notices)" -eq 2 ] || fail "$(notices) notices after two commands"
[ "$(notice 2 'n["replaces_id"]')" = "$(notice 1 'n["id"]')" ] ||
    fail "the second notice does not replace the first: $(notice 2 'n["replaces_id"]')"
[ "$(notice 2 'n["summary"]')" = "Decrypted 1,234 characters" ] || fail "the notice says: $(notice 2 'n["summary"]')"
# Neither the text, a piece of it, nor the key.
for secret in 'Meet me' 'old gate' "$(head -c 20 "$work/scrambled")" "$key" 'A key of our own'; do
    ! grep -qF -- "$secret" "$work/notices" || fail "a notice holds '$secret': $(cat "$work/notices")"
done
stop_hushpad

# --- Refused with the window minimized: the notice names the reason, and no message box comes.
with_settings '"DefaultKey"="k"'
start_hushpad "$work/hushpad.log"
clip_copy_once "$work/copied" || fail "the program did not read the copied message"
minimize
stop_server
start_server
run_command refused --encrypt
[ "$code" -eq 1 ] || fail "a refused --encrypt ended with $code: $(cat "$work/refused")"
wait_until has_notices 1 || fail "no notice after a refused --encrypt"
[ "$(notice 1 'n["summary"]')" = "Could not encrypt" ] || fail "the refusal's notice says: $(notice 1 'n["summary"]')"
[ "$(notice 1 'n["body"]')" = "No valid key to encrypt with!" ] || fail "the refusal's notice says: $(notice 1 'n["body"]')"
! wait_until -t 1 message_box || fail "a message box came besides the refusal's notice"

# --- The window shown: the message box, and no notice.
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
wait_until state_is Normal || fail "the window did not come back: $(window_state)"
run_command refused-shown --encrypt
[ "$code" -eq 1 ] || fail "a refused --encrypt ended with $code: $(cat "$work/refused-shown")"
close_message_box "with the window shown"
[ "$(notices)" -eq 1 ] || fail "a notice came with the window shown: $(tail -n 1 "$work/notices")"

# --- Nobody owns the service's name: the message box, as ever.
stop_server
minimize
run_command refused-no-service --encrypt
[ "$code" -eq 1 ] || fail "a refused --encrypt ended with $code: $(cat "$work/refused-no-service")"
close_message_box "without a notification service"
stop_hushpad

# --- Notify at 0: no notice, the message box.
start_server
with_settings '"DefaultKey"="k"' '"Notify"=dword:00000000'
start_hushpad "$work/hushpad.log"
minimize
run_command refused-off --encrypt
[ "$code" -eq 1 ] || fail "a refused --encrypt ended with $code: $(cat "$work/refused-off")"
close_message_box "with Notify at 0"
[ "$(notices)" -eq 0 ] || fail "a notice came with Notify at 0: $(cat "$work/notices")"
stop_hushpad
stop_server

# --- A service that never answers: the command ends at once, the window answers meanwhile, and
# the message box comes once the service has had its time.
start_server --silent
with_settings '"DefaultKey"="k"'
start_hushpad "$work/hushpad.log"
minimize
started=$(e2e_now_ms)
run_command refused-silent --encrypt
[ "$code" -eq 1 ] || fail "a refused --encrypt ended with $code: $(cat "$work/refused-silent")"
[ $(($(e2e_now_ms) - started)) -lt 2000 ] || fail "the refused --encrypt waited on the notification service"
/usr/bin/python3 "$here/ping-window.py" "$wid" 3 0.5 >"$work/pings" 2>&1 ||
    fail "the window stopped answering while the service did not: $(cat "$work/pings")"
no_visible_window '^Hushpad$' || fail "the message box came before the service had its time"
close_message_box "after a service that never answers"
stop_hushpad
stop_server
echo "notices: the count, a replaced notice, a refusal's reason; message boxes when shown, off or unanswered"
