#!/usr/bin/env bash
# Sealed texts opened off the window's thread, with the real program under X and a private
# session bus (run under dbus-run-session), an XEmbed tray beside it. A text that asks for work
# factor 20 (1 GiB of memory to open) brings the question first, and the window answers the
# window manager's _NET_WM_PING (ping-window.py) while the question is up and while the key is
# stretched. Escape and the Cancel button end the stretching and its memory goes back, and a
# copy made meanwhile is taken into the box after it. Quit and SIGTERM meanwhile end the
# program, settings saved, before the stretching has filled its table. The tray's Decrypt and
# hushpad --decrypt give the result once the work has ended, the command its exit code with it;
# hushpad --quit meanwhile ends the work and the program, and the waiting command hears so.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
[ -x "$HUSHPAD_CLI" ] || fail "the filter is not built: $HUSHPAD_CLI"
[ -n "${DBUS_SESSION_BUS_ADDRESS-}" ] || fail "no session bus: run this under dbus-run-session"
here=$(cd "$(dirname "$0")" && pwd)
# The memory the program holds is measured: freed memory must not wait in a quarantine.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"

work=$(mktemp -d "$XDG_RUNTIME_DIR/seal-work.XXXXXX")
key='a long key of our own'
printf '%s' "$key" >"$work/key"
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg
mkdir -p "${settings%/*}"
write_settings() {
    printf '[Settings]\n"ShowQHelp"=dword:00000000\n"DefaultKey"="%s"\n%s' "$key" "${1-}" >"$settings"
}
"$here/crafted-armor.py" 20 >"$work/asks-20"
printf 'Meet me at the old gate.\nBring the map.' >"$work/message"
"$HUSHPAD_CLI" encrypt --age --key-file "$work/key" <"$work/message" >"$work/sealed"
# Opened, the block gives the message, and the line break after its END line stays.
{ cat "$work/message"; echo; } >"$work/opened"
trap 'kill "${pid-}" "${command_pid-}" 2>/dev/null || true' EXIT

MIB=1024
# The stretching has begun: its table is filling.
stretching() { [ "$(rss_kb)" -gt $((before + 100 * MIB)) ]; }
# The table, and whatever the stretching took, is given back.
given_back() { [ "$(rss_kb)" -lt $((before + 50 * MIB)) ]; }
gone() { ! kill -0 "$pid" 2>/dev/null; }

# ask_and_answer_yes: Decrypt! was pressed on a text that asks for much work; the question is
# on screen, and the window answers pings meanwhile; Yes, and the stretching begins.
ask_and_answer_yes() {
    local question
    question=$(wait_for_window '^Hushpad$') || fail "no question before a text asking for 1 GiB"
    "$here/ping-window.py" "$wid" 1 0.1 >"$work/ping" || fail "the window froze under the question: $(cat "$work/ping")"
    echo "under the question: $(cat "$work/ping")"
    wait_until has_focus "$question" || fail "the question did not get the focus"
    xdotool key --clearmodifiers alt+y
    wait_until no_visible_window '^Hushpad$' || fail "Yes did not close the question"
    wait_until -t 30 stretching || fail "the key is not being stretched: $(rss_kb) kB"
}

# --- The question, pings answered throughout, Escape ending the work and a copy made meanwhile
# taken in after it.
write_settings
start_hushpad "$work/hushpad.log"
before=$(rss_kb)
clip_set <"$work/asks-20" || fail "cannot copy the text"
click "$wid" 190 146 # Decrypt!
ask_and_answer_yes
"$here/ping-window.py" "$wid" 1.5 0.1 >"$work/ping" ||
    fail "the window froze while the key was stretched: $(cat "$work/ping")"
echo "while stretching: $(cat "$work/ping"), $(rss_kb) kB held"
clip_set "copied meanwhile" || fail "cannot copy meanwhile"
wait_until has_focus "$wid" || fail "the main window did not get the focus back"
xdotool key --clearmodifiers Escape
wait_until given_back || fail "Escape left the stretching's memory held: $(rss_kb) kB"
kill -0 "$pid" || fail "Escape ended the program instead of the work"
echo "cancelled by Escape: $(rss_kb) kB held, peak $(peak_kb) kB"
box_is "copied meanwhile" || fail "the copy made meanwhile did not come into the box after the cancel"

# --- The Cancel button: the work ends, nothing lands, nothing is copied.
clip_set <"$work/asks-20" || fail "cannot copy the text"
click "$wid" 190 146 # Decrypt!
ask_and_answer_yes
click "$wid" 190 146 # the same button, now Cancel
wait_until given_back || fail "Cancel left the stretching's memory held: $(rss_kb) kB"
clipboard_is "$work/asks-20" || fail "the cancelled work copied: $(head -c 100 "$work/now")"
close_hushpad Escape

# --- Quit and SIGTERM during the work end the program at once, with the check boxes saved: it
# is gone before the stretching has filled its 1 GiB table. (Word Wrap is ticked meanwhile.)
for ending in Quit SIGTERM; do
    write_settings
    start_hushpad "$work/hushpad.log"
    before=$(rss_kb)
    clip_set <"$work/asks-20" || fail "cannot copy the text"
    click "$wid" 190 146 # Decrypt!
    ask_and_answer_yes
    click "$wid" 20 168 # Word Wrap
    reset_peak
    peak=$(peak_kb)
    if [ "$ending" = Quit ]; then
        click "$wid" 238 196 # Quit
    else
        kill -TERM "$pid"
    fi
    until gone; do
        now=$(peak_kb 2>/dev/null) && [ -n "$now" ] && peak=$now
        sleep 0.02
    done
    code=0
    wait "$pid" || code=$?
    [ "$code" -eq 0 ] || fail "$ending during the work ended with $code"
    [ "$peak" -lt $((before + 900 * MIB)) ] ||
        fail "$ending waited for the stretching: $peak kB at the end"
    echo "$ending during the work: the program ended holding at most $peak kB"
    grep -q '^"Wrap"=dword:00000001' "$settings" || fail "$ending during the work saved nothing: $(cat "$settings")"
done

# --- hushpad --decrypt: its answer comes when the work ends. A text that asks for much work:
# the command waits through the question and the stretching, then ends with 1 and the window's
# words. A text sealed as usual: 0, and the text on the clipboard.
write_settings '"AutoCopy"=dword:00000000
'
start_hushpad "$work/hushpad.log"
before=$(rss_kb)
clip_set <"$work/asks-20" || fail "cannot copy the text"
"$HUSHPAD" --decrypt >"$work/command" 2>&1 </dev/null &
command_pid=$!
ask_and_answer_yes
kill -0 "$command_pid" 2>/dev/null || fail "hushpad --decrypt ended before the work: $(cat "$work/command")"
box=$(wait_for_window '^Hushpad$' 60) || fail "the work ended without a word"
code=0
wait "$command_pid" || code=$?
[ "$code" -eq 1 ] || fail "hushpad --decrypt of a text the key does not open ended with $code"
grep -qx "hushpad: This key does not open the sealed text.*" "$work/command" ||
    fail "hushpad --decrypt said: $(cat "$work/command")"
wait_until has_focus "$box" || fail "the message did not get the focus"
xdotool key --clearmodifiers Return
wait_until no_visible_window '^Hushpad$' || fail "Return did not close the message"

clip_set <"$work/sealed" || fail "cannot copy the sealed text"
code=0
timeout 60 "$HUSHPAD" --decrypt >"$work/command" 2>&1 </dev/null || code=$?
[ "$code" -eq 0 ] || fail "hushpad --decrypt ended with $code: $(cat "$work/command")"
clipboard_is "$work/opened" || fail "hushpad --decrypt left on the clipboard: $(head -c 100 "$work/now")"

# --- The tray's Decrypt: the result on the clipboard once the work ends, Auto Copy or not.
icon_centre() {
    local panel icon
    panel=$(timeout 5 xdotool search --onlyvisible --class trayer | head -n 1) || return 1
    icon=$(timeout 5 xwininfo -tree -id "$panel" | awk '/"Hushpad": / {print $1; exit}') || return 1
    [ -n "$icon" ] || return 1
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$icon")" || return 1
    [ "$WIDTH" -gt 1 ] && [ "$WIDTH" -lt 64 ] || return 1
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
wait_until icon_centre || fail "the icon did not dock in the tray"
read -r ix iy < <(icon_centre)
clip_set <"$work/sealed" || fail "cannot copy the sealed text"
xdotool mousemove "$ix" "$iy" click 3
wait_until menu_open || fail "the right button did not open the tray menu"
xdotool key --delay 50 Down Down Return
wait_until -t 30 clipboard_is "$work/opened" ||
    fail "Decrypt from the tray menu left on the clipboard: $(head -c 100 "$work/now")"

# --- hushpad --quit while a command waits for the work: the work stops, the program ends, and
# the waiting command hears why.
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
wait_until has_focus "$wid" || fail "the main window did not get the focus"
before=$(rss_kb)
clip_set <"$work/asks-20" || fail "cannot copy the text"
"$HUSHPAD" --decrypt >"$work/command" 2>&1 </dev/null &
command_pid=$!
ask_and_answer_yes
timeout 20 "$HUSHPAD" --quit || fail "hushpad --quit during the work ended with $?"
code=0
wait "$command_pid" || code=$?
[ "$code" -eq 1 ] || fail "the waiting hushpad --decrypt ended with $code: $(cat "$work/command")"
[ "$(cat "$work/command")" = "hushpad: Hushpad was closed before it was done" ] ||
    fail "the waiting hushpad --decrypt said: $(cat "$work/command")"
wait_until gone || fail "hushpad --quit did not end the program"
echo "seal-work: asked first, answered pings throughout, cancelled at once, commands told at the end"
