#!/usr/bin/env bash
# Another program's copy that is never served whole, on native Wayland (inside wayland-session,
# on a session bus of its own): one that never writes, and one that never stops writing
# (wayland_source, the first argument). The program reads them without holding up its window
# (a screen reader still reads the box meanwhile), gives each up once, after its 2 s deadline or
# at the 64 MiB cap, saying so once on its error output, keeps the box as it was, and follows
# the next copy as before. Its memory grows by less than RSS_BOUND_MB at the peak, and is back
# within FREED_BOUND_MB of what it held before once the copy is given up (the bounds of the X11
# reader's test, hostile-owner.sh: the cap, a piece read, and slack for the allocator).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_session_bus "$@"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
source_program=${1:?usage: wayland-hostile-source.sh WAYLAND_SOURCE}
use_atspi

RSS_BOUND_MB=100
FREED_BOUND_MB=16

work=$(mktemp -d "$XDG_RUNTIME_DIR/hostile.XXXXXX")
quick_help_off
said() { grep -cF -- "$1" "$work/hushpad.log" || true; }
copied() { grep -q '^copied$' "$work/source.out"; }

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
"$HUSHPAD" >"$work/hushpad.log" 2>&1 &
pid=$!
source_pid=
trap 'kill "$pid" ${source_pid:+"$source_pid"} 2>/dev/null || true' EXIT
wait_for_sway_window 'Hushpad!' >/dev/null || fail "the main window did not appear: $(cat "$work/hushpad.log")"
timeout 5 swaymsg workspace 2 >/dev/null
wl_set 'Before them (before)' || fail "wl-copy did not take the text"
wait_until box_has '(before)' || fail "Auto Paste did not follow a copy: $(cat "$work/box")"
resident=$(rss_kb)

given_up=0
for mode in stall endless; do
    # A copy without end reaches the cap, or on a busy machine the deadline first.
    case $mode in
    stall) why='ignored a copy to the clipboard: its text did not arrive within 2000 ms' ;;
    endless) why='ignored a copy to the clipboard: its text ' ;;
    esac
    given_up=$((given_up + 1))
    reset_peak
    baseline=$(peak_kb)
    "$source_program" "$mode" >"$work/source.out" 2>&1 &
    source_pid=$!
    wait_until copied || fail "wayland_source $mode did not copy: $(cat "$work/source.out")"
    # The window answers while the copy is read.
    box_has '(before)' || fail "while reading a copy that $mode, the box is not read: $(cat "$work/box")"
    wait_until eval '[ "$(said "ignored a copy")" -ge $given_up ]' ||
        fail "a copy that $mode was not given up: $(cat "$work/hushpad.log")"
    grep -qF -- "$why" "$work/hushpad.log" || fail "a copy that $mode was given up thus: $(cat "$work/hushpad.log")"
    peak=$(peak_kb) now=$(rss_kb)
    echo "$mode: memory at its peak $(((peak - baseline) / 1024)) MB above what it held before, now $(((now - resident) / 1024)) MB above the start"
    [ $((peak - baseline)) -lt $((RSS_BOUND_MB * 1024)) ] ||
        fail "a copy that $mode: peak memory grew by $(((peak - baseline) / 1024)) MB"
    [ $((now - resident)) -lt $((FREED_BOUND_MB * 1024)) ] ||
        fail "a copy that $mode: the program still holds $(((now - resident) / 1024)) MB more than before"
    box_has '(before)' || fail "a given-up copy changed the box: $(cat "$work/box")"
    # The next copy replaces it (and ends wayland_source), and is followed.
    wl_set "After it ($mode)" || fail "wl-copy did not take the text"
    wait_until box_has "($mode)" || fail "Auto Paste did not follow the copy after: $(cat "$work/box")"
    wait "$source_pid" || fail "wayland_source $mode ended with $?"
    source_pid=
    wl_set 'Before them (before)' || fail "wl-copy did not take the text"
    wait_until box_has '(before)' || fail "Auto Paste did not follow a copy: $(cat "$work/box")"
    [ "$(said "ignored a copy")" -eq $given_up ] ||
        fail "the program gave up other copies too: $(cat "$work/hushpad.log")"
done
kill "$pid"
wait "$pid" || fail "the program ended with $? on SIGTERM: $(cat "$work/hushpad.log")"
trap - EXIT
