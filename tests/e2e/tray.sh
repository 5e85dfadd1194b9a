#!/usr/bin/env bash
# The tray icon in a real XEmbed tray (trayer): it docks, its right-button menu encrypts
# what another program copied, a left click minimizes the window for real and a double
# click brings it back, Show in Tray takes the icon out and puts it back, and Exit from the
# menu ends the program with the icon's setting kept.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"

work=$(mktemp -d "$XDG_RUNTIME_DIR/tray.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg
quick_help_off
printf 'Meet me at the "old" gate, 10:30.\nBring the map!' >"$work/message"

"$HUSHPAD" >"$work/hushpad.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wid=$(wait_for_window '^Hushpad!$') || fail "the main window did not appear"

# The icon is the program's window inside the tray's panel; prints its centre.
icon_centre() {
    local panel icon
    panel=$(timeout 5 xdotool search --onlyvisible --class trayer | head -n 1) || return 1
    icon=$(timeout 5 xwininfo -tree -id "$panel" | awk '/"Hushpad": / {print $1; exit}') || return 1
    [ -n "$icon" ] || return 1
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$icon")" || return 1
    [ "$WIDTH" -gt 1 ] && [ "$WIDTH" -lt 64 ] || return 1
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
docked() { icon_centre >/dev/null; }

wait_until docked || fail "the icon did not dock in the tray"
read -r ix iy < <(icon_centre)

# Another program copies, and serves one read: its exit shows that Auto Paste took the text.
xclip -selection clipboard -i -loops 1 -quiet <"$work/message" >/dev/null 2>&1 &
xclip_pid=$!
wait_until eval '! kill -0 "$xclip_pid" 2>/dev/null' || fail "the program did not read the copied text"
"$HUSHPAD_CLI" encrypt <"$work/message" >"$work/expected"
xdotool mousemove "$ix" "$iy" click 3
wait_until menu_open || fail "the right button did not open the tray menu"
xdotool key --delay 50 Down Return
wait_until clipboard_is "$work/expected" ||
    fail "Encrypt from the tray menu did not leave the scrambled text: $(cat "$work/now")"

# Show in Tray off takes the icon out of the tray; on puts it back.
show_in_tray() { xdotool mousemove --window "$wid" 170 258 click 1; }
show_in_tray
wait_until eval '! docked' || fail "unchecking Show in Tray left the icon in the tray"
show_in_tray
wait_until docked || fail "checking Show in Tray did not bring the icon back"
read -r ix iy < <(icon_centre)

# Left click: minimized for real. A right click as soon as the window is iconic, as a quick
# user's, opens the menu all the same (the window still has the focus then, and the program
# loses it only a moment later); Show Window from it brings the window back.
state_is Normal || fail "the window is not in its normal state: $(window_state)"
xprop -spy -id "$wid" WM_STATE >"$work/minimizing" 2>/dev/null &
spy_pid=$!
wait_until grep -q 'window state: Normal' "$work/minimizing" || fail "xprop -spy did not report"
xdotool mousemove "$ix" "$iy" click 1
deadline=$(($(e2e_now_ms) + E2E_TIMEOUT * 1000))
until grep -q 'window state: Iconic' "$work/minimizing"; do
    [ "$(e2e_now_ms)" -lt $deadline ] || fail "a left click did not minimize the window: $(window_state)"
    sleep 0.01
done
kill "$spy_pid"
xdotool mousemove "$ix" "$iy" click 3
wait_until menu_open || fail "the tray menu did not open on the minimized window's icon"
xdotool key --delay 50 Down Down Down Return
wait_until state_is Normal || fail "Show Window did not restore the window: $(window_state)"

# A double click: its first press minimizes, the second shows the window again. The clicks
# before it must lie further back than the desktop's double-click time (Qt's 400 ms), or
# the first press would pair with the last click.
sleep 0.5
xprop -spy -id "$wid" WM_STATE >"$work/states" 2>/dev/null &
spy_pid=$!
wait_until grep -q 'window state: Normal' "$work/states" || fail "xprop -spy did not report"
xdotool mousemove "$ix" "$iy" click --repeat 2 --delay 60 1
minimized_then_shown() {
    grep -o 'window state: [A-Za-z]*' "$work/states" | tr -s '\n' ' ' |
        grep -q 'Normal window state: Iconic window state: Normal $'
}
wait_until minimized_then_shown ||
    fail "a double click did not minimize and then restore: $(tr -s '\n' ' ' <"$work/states")"
kill "$spy_pid"
wait_until eval '[ "$(xdotool getwindowfocus)" = "$wid" ]' || fail "the double click left the window without the focus"

# Exit, the menu's last item, ends the program; the icon's setting stays on.
xdotool mousemove "$ix" "$iy" click 3
wait_until menu_open || fail "the tray menu did not open again"
xdotool key --delay 50 Up Return
wait_until eval '! kill -0 "$pid" 2>/dev/null' || fail "Exit from the tray menu did not end the program"
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after Exit"
grep -qx '"TrayIcon"=dword:00000001' "$settings" || fail "TrayIcon not kept: $(cat "$settings")"
