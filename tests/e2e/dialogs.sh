#!/usr/bin/env bash
# The dialogs of the real program with real clients around it: at first start Quick Help
# comes up over the main window and, once closed, leaves the window usable; a key pasted
# into the key editor with its Paste button and confirmed is the key Encrypt! then uses (the
# same bytes as hushpad-cli with that key in a file); About's web button hands the maker's
# page to the desktop's opener each time; " I Disagree" ends the program with the options
# saved and exit code 0.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"

work=$(mktemp -d "$XDG_RUNTIME_DIR/dialogs.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg

# The desktop's opener of web pages, as Qt finds it without a desktop environment.
cat >"$work/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
SCRIPT
chmod +x "$work/browser"

BROWSER=$work/browser "$HUSHPAD" >"$work/hushpad.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# window_box WINDOW: the window's X Y WIDTH HEIGHT on screen.
window_box() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf "%s ", $2 }'
}

# --- First start: Quick Help over the main window.
wid=$(wait_for_main_window) || fail "the main window did not appear"
help=$(wait_for_window '^Quick Help$') || fail "no Quick Help at first start"
wait_until has_focus "$help" || fail "Quick Help did not get the focus"
# Its frame stands 10,10 dialog units (18,15 pixels) from the main window's client area, give
# or take a title bar: openbox may shift a window that asked for a place once more after
# framing it, as it does the main window, whose position Qt then learns late.
placed_over_main() {
    read -r mx my _ _ <<<"$(window_box "$wid")"
    read -r hx hy _ _ <<<"$(window_box "$help")"
    local extents left top
    extents=$(xprop -id "$help" _NET_FRAME_EXTENTS) || return 1
    read -r left _ top _ <<<"$(echo "${extents#*=}" | tr -d ,)"
    dx=$((hx - left - mx)) dy=$((hy - top - my))
    [ "$dx" -ge 16 ] && [ "$dx" -le 20 ] && [ "$dy" -ge $((15 - top)) ] && [ "$dy" -le $((15 + top)) ]
}
dx=unknown dy=unknown
wait_until placed_over_main ||
    fail "Quick Help's frame stands at $dx,$dy from the main window's client area, not 18,15"
click "$help" 126 180 # OK
wait_until no_visible_window '^Quick Help$' || fail "Quick Help's OK did not close it"
wait_until has_focus "$wid" || fail "the main window did not get the focus back"
# Written once the dialog's loop has ended, which on a busy machine can come after the focus
# is back on the main window.
wait_until grep -qx '"ShowQHelp"=dword:00000001' "$settings" ||
    fail "ShowQHelp not kept: $(cat "$settings")"
# Auto Paste off, so the text box takes the clipboard only on Paste, when the copy is there.
click "$wid" 176 172

# --- Key...: key help first, then the editor; a key from the clipboard by its Paste button.
click "$wid" 256 146 # Key...
keyhelp=$(wait_for_window "^What's a KEY for\?\?$") || fail "no key help before the editor"
wait_until has_focus "$keyhelp" || fail "key help did not get the focus"
xdotool key --clearmodifiers Escape
editor=$(wait_for_window '^Change Key$') || fail "the key editor did not follow the key help"
wait_until has_focus "$editor" || fail "the key editor did not get the focus"
printf 'Our "shared" phrase\nline two' >"$work/key-copied"
clip_set <"$work/key-copied"
wait_until clipboard_is "$work/key-copied" || fail "xclip did not copy the key"
click "$editor" 58 160 # Paste
click "$editor" 162 160 # OK
wait_until no_visible_window '^Change Key$' || fail "OK did not accept the pasted key"

# --- Encrypt! with that key: the box's line break is CR LF, so the key file holds one.
printf 'Our "shared" phrase\r\nline two' >"$work/key"
printf 'Meet me at the gate at 10:30.\nBring both lanterns!' >"$work/message"
"$HUSHPAD_CLI" encrypt --key-file "$work/key" <"$work/message" >"$work/expected"
"$HUSHPAD_CLI" encrypt <"$work/message" >"$work/shipped"
cmp -s "$work/expected" "$work/shipped" && fail "the new key and the shipped one agree"
clip_set <"$work/message"
wait_until clipboard_is "$work/message" || fail "xclip did not copy the message"
click "$wid" 256 38 # Paste
click "$wid" 58 146 # Encrypt!
wait_until clipboard_is "$work/expected" ||
    fail "Encrypt! did not use the pasted key: $(od -c "$work/now" | head -3)"

# --- About: the web button twice, then " I Disagree".
click "$wid" 142 196 # &About
about=$(wait_for_window '^About Hushpad!$') || fail "About did not come up"
wait_until has_focus "$about" || fail "About did not get the focus"
click "$about" 106 168 # the web-page button
wait_until grep -q . "$work/opened" || fail "the web button opened nothing: $(cat "$work/hushpad.log")"
click "$about" 106 168
opened_twice() { [ "$(grep -c . "$work/opened")" -eq 2 ]; }
wait_until opened_twice || fail "the second press opened nothing"
printf 'https://hushpad.example/\nhttps://hushpad.example/\n' | cmp -s - "$work/opened" ||
    fail "opened: $(cat "$work/opened")"
e2e_visible_windows '^About Hushpad!$' >/dev/null || fail "About closed on the web button"
click "$about" 152 100 # " I Disagree"
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_until program_ended || fail "the program did not end on I Disagree"
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after I Disagree"
for value in AutoCopy:1 TrayIcon:1 AutoPaste:0 Wrap:0; do
    grep -qx "\"${value%:*}\"=dword:0000000${value#*:}" "$settings" ||
        fail "${value%:*} not saved: $(cat "$settings")"
done
