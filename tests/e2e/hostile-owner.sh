#!/usr/bin/env bash
# No other program can stall the program through the clipboard. For each kind of clipboard
# owner that breaks the rules (hostile-owner.py: one that never answers, endless INCR, INCR
# one piece every 1.5 s, INCR that stalls, 5000 changes of owner in a burst):
#   - the window answers the window manager's _NET_WM_PING within 3 s all the while;
#   - the program's peak memory grows by less than RSS_BOUND_MB;
#   - an owner that does not deliver in time says so once on the program's stderr and leaves
#     the text box alone;
#   - afterwards an ordinary xclip copy reaches the text box again.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
[ -x "$HUSHPAD_CLI" ] || fail "hushpad-cli is not built: $HUSHPAD_CLI"
here=$(cd "$(dirname "$0")" && pwd)

# One transfer may hold at most 64 MiB (the reader's cap) and the X library's reply of one
# piece beside it; the rest is slack for the allocator. Once a transfer is given up its memory
# is back: what the program holds then stays within FREED_BOUND_MB of what it held before.
RSS_BOUND_MB=100
FREED_BOUND_MB=16

work=$(mktemp -d "$XDG_RUNTIME_DIR/hostile.XXXXXX")
mkdir -p "$XDG_CONFIG_HOME/Tallowmere"
printf '[Settings]\n"ShowQHelp"=dword:00000000\n"AutoPaste"=dword:00000001\n"AutoCopy"=dword:00000001\n' \
    >"$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg"

gone() { ! kill -0 "$1" 2>/dev/null; }
# Lines the program wrote about clipboard transfers it gave up on.
given_up() { grep -c 'ignored a copy' "$work/hushpad.log" || true; }

# Under AddressSanitizer freed memory would wait in its quarantine, and count as held.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
start_hushpad "$work/hushpad.log"
owner=
trap 'kill "$pid" ${owner:+"$owner"} 2>/dev/null || true' EXIT
# Encrypt! is eight tab stops on from where the focus starts.
xdotool key --clearmodifiers --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab

# A first ordinary copy, so that the text box holds something the owners must not change.
printf 'before anything' >"$work/before"
clip_copy_once "$work/before" || fail "the program did not paste an ordinary copy"
resident=$(rss_kb)

# Mode, then how many lines the program should write about a transfer it gave up on.
attacks=(silent 1 endless-incr 1 slow-incr 1 stalled-incr 1 burst 0)
for ((i = 0; i < ${#attacks[@]}; i += 2)); do
    mode=${attacks[i]} complaints=${attacks[i + 1]}
    before=$(given_up)
    reset_peak
    baseline=$(peak_kb)
    /usr/bin/python3 "$here/hostile-owner.py" "$mode" >"$work/$mode.out" 2>&1 &
    owner=$!
    wait_until grep -qx ready "$work/$mode.out" || fail "$mode: the owner did not start: $(cat "$work/$mode.out")"

    /usr/bin/python3 "$here/ping-window.py" "$wid" 6 3 >"$work/$mode.ping" 2>&1 ||
        fail "$mode: the window froze: $(cat "$work/$mode.ping")"
    peak=$(peak_kb) now=$(rss_kb)
    echo "$mode: $(cat "$work/$mode.ping"); memory at its peak $(((peak - baseline) / 1024)) MB above what it held before, now $(((now - resident) / 1024)) MB above the start"
    [ $((peak - baseline)) -lt $((RSS_BOUND_MB * 1024)) ] ||
        fail "$mode: peak memory grew by $(((peak - baseline) / 1024)) MB"
    [ $((now - resident)) -lt $((FREED_BOUND_MB * 1024)) ] ||
        fail "$mode: the program still holds $(((now - resident) / 1024)) MB more than before"

    if [ "$mode" = burst ]; then
        # The newest owner's text, and only once the burst is over.
        printf 'owner 5000' >"$work/expected-text"
    else
        cp "$work/before" "$work/expected-text"
    fi
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true
    owner=
    after=$(given_up)
    [ $((after - before)) -eq "$complaints" ] ||
        fail "$mode: expected $complaints line(s) about the clipboard, found $((after - before)): $(cat "$work/hushpad.log")"

    # What the text box holds now: Encrypt! puts it on the clipboard, scrambled.
    "$HUSHPAD_CLI" encrypt <"$work/expected-text" >"$work/expected"
    xdotool key --clearmodifiers space
    wait_until clipboard_is "$work/expected" ||
        fail "$mode: the text box does not hold '$(cat "$work/expected-text")': the clipboard has $(cat "$work/now")"

    # An ordinary copy comes through again.
    printf 'after %s' "$mode" >"$work/before"
    clip_copy_once "$work/before" || fail "$mode: an ordinary copy no longer reaches the program"
done

# The text box's menu asks whether there is text to paste while the owner never answers: the
# program's own reader says, not a wait on the owner, so the menu opens and the window answers.
/usr/bin/python3 "$here/hostile-owner.py" silent >"$work/menu.out" 2>&1 &
owner=$!
wait_until grep -qx ready "$work/menu.out" || fail "menu: the owner did not start: $(cat "$work/menu.out")"
xdotool mousemove --window "$wid" 105 90 click 3 # inside the text box
/usr/bin/python3 "$here/ping-window.py" "$wid" 4 2 >"$work/menu.ping" 2>&1 ||
    fail "the text box's menu froze the window: $(cat "$work/menu.ping")"
wait_until menu_open || fail "the text box's menu did not open"
xdotool key --clearmodifiers Escape
wait_until eval '! menu_open' || fail "Escape did not close the text box's menu"
kill "$owner" 2>/dev/null || true
wait "$owner" 2>/dev/null || true
owner=

close_hushpad Escape
