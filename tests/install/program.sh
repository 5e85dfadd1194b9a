#!/usr/bin/env bash
# The installed program, run inside x-session: its window comes up with its icon set, the
# window manager can tie the window to the menu entry (WM_CLASS against StartupWMClass),
# and Escape closes it with exit code 0.
#   x-session -- program.sh STAGE_DIR
set -euo pipefail
. "$(dirname "$0")/../e2e/lib.sh"
. "$(dirname "$0")/lib.sh"
stage=$1
program=$stage/usr/bin/hushpad
[ -x "$program" ] || fail "not installed: $program"

"$program" >"$XDG_RUNTIME_DIR/hushpad.log" 2>&1 &
pid=$!
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
wid=$(wait_for_window '^Hushpad!$') || fail "the window did not appear: $(cat "$XDG_RUNTIME_DIR/hushpad.log")"
# A first start: Quick Help comes up over the window.
close_quick_help || fail "the start-up Quick Help did not come and go"

icon=$(xprop -id "$wid" _NET_WM_ICON) || fail "cannot read the window's properties"
sizes=$(grep -o 'Icon ([0-9]* x [0-9]*)' <<<"$icon" | tr '\n' ' ')
[ -n "$sizes" ] || fail "the window has no icon: $icon"

wm_class=$(xprop -id "$wid" WM_CLASS) || fail "cannot read WM_CLASS"
class=${wm_class##*, }
class=${class//\"/}
startup_class=$(desktop_value "$stage/usr/share/applications/$APP_ID.desktop" StartupWMClass)
[ "$class" = "$startup_class" ] ||
    fail "the window's class is '$class' but the desktop entry expects '$startup_class'"

timeout 5 xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
window_has_focus() { [ "$(xdotool getwindowfocus)" = "$wid" ]; }
wait_until window_has_focus || fail "the window did not get the focus"
xdotool key --clearmodifiers Escape
wait_until program_ended || { kill "$pid"; fail "the program did not end after Escape"; }
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
echo "program: window with icons $sizes, class $class"
