# Helpers for end-to-end test scripts, which run inside x-session (or, for the Wayland
# helpers, wayland-session):
#
#   . "$(dirname "$0")/lib.sh"
#
# Every helper is bounded in time: nothing here waits longer than its timeout
# (E2E_TIMEOUT seconds unless told otherwise), so a broken program fails a test
# instead of hanging it. The helpers do not change the caller's shell options.

: "${E2E_TIMEOUT:=10}"

# Time a single X client call may take before it counts as hung.
e2e_client_timeout=5

# fail MESSAGE...: report the failure on stderr and end the test script.
fail() {
    echo "FAIL: ${0##*/}: $*" >&2
    exit 1
}

# Milliseconds since the epoch, for deadlines shorter than a second.
e2e_now_ms() {
    local now=${EPOCHREALTIME/[.,]/}
    echo $((now / 1000))
}

# wait_until [-t SECONDS] COMMAND ARGS...: run COMMAND every 0.1 s until it
# succeeds (returns 0) or the time is up (returns 1). Its output is discarded.
# The timeout comes first so that it can never be taken for COMMAND's argument.
wait_until() {
    local timeout=$E2E_TIMEOUT
    if [ "${1-}" = -t ]; then
        timeout=$2
        shift 2
    fi
    [ $# -gt 0 ] || fail "wait_until: no command given"
    local deadline=$(($(e2e_now_ms) + timeout * 1000))
    until "$@" >/dev/null 2>&1; do
        if [ "$(e2e_now_ms)" -ge $deadline ]; then
            return 1
        fi
        sleep 0.1
    done
}

# e2e_search XDOTOOL-SEARCH-ARGUMENT...: xdotool search, which gives up with an X error
# (BadWindow) when a window it looks at goes away meanwhile, as windows of menus and of
# clipboard transfers do all the time: such a search is made again. Prints the ids found;
# fails when there is none.
e2e_search() {
    local out attempt
    for attempt in 1 2 3 4 5; do
        out=$(timeout $e2e_client_timeout xdotool search "$@" 2>&1) || true
        case $out in
        *"X Error"*) continue ;;
        esac
        out=$(grep -E '^[0-9]+$' <<<"$out") || return 1
        echo "$out"
        return 0
    done
    return 1
}

# Prints the ids of the visible windows whose title matches the regular
# expression; fails when there is none.
e2e_visible_windows() {
    e2e_search --onlyvisible --name "$1"
}

# wait_for_window NAME [TIMEOUT]: wait until a visible window's title matches
# NAME (a regular expression, as xdotool takes it) and print its id, the first
# one when several match. Returns 1, with a message on stderr, when none came.
wait_for_window() {
    local name=$1 timeout=${2:-$E2E_TIMEOUT}
    if ! wait_until -t "$timeout" e2e_visible_windows "$name"; then
        echo "${0##*/}: no visible window named '$name' after $timeout s" >&2
        return 1
    fi
    e2e_visible_windows "$name" | head -n 1
}

# e2e_copy HOLDS COPY-COMMAND... [-- TEXT]: copy TEXT (without it, standard input's bytes)
# with COPY-COMMAND, which reads them on its standard input, and wait until HOLDS FILE says
# the clipboard has them: a copying program can return before its background copy has taken
# the clipboard over. For clip_set and wl_set.
e2e_copy() {
    local holds=$1 file status=0 command=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        command+=("$1")
        shift
    done
    file=$(mktemp "${XDG_RUNTIME_DIR:-/tmp}/copy.XXXXXX")
    if [ $# -gt 1 ]; then
        printf '%s' "$2" >"$file"
    else
        cat >"$file"
    fi
    timeout $e2e_client_timeout "${command[@]}" <"$file" >/dev/null 2>&1 || status=$?
    if [ $status -eq 0 ] && ! wait_until "$holds" "$file"; then
        echo "${0##*/}: ${command[0]}: the clipboard did not take the text" >&2
        status=1
    fi
    rm -f "$file"
    return $status
}

# clip_set TEXT: copy TEXT to the clipboard, exactly, as another program would.
# clip_set < FILE: copy the file's bytes instead (for text an argument cannot
# hold, such as NUL bytes or a large text).
# xclip stays in the background serving the selection until something else
# copies; its output goes to /dev/null so it does not hold the caller's pipes.
clip_set() { e2e_copy clip_holds xclip -selection clipboard -i -- "$@"; }

# clip_holds FILE: the clipboard's text is FILE's bytes.
clip_holds() {
    cmp -s "$1" <(clip_get 2>/dev/null)
}

# clip_copy_once FILE: another program copies FILE and exits once it has served one reader
# (the program's Auto Paste); returns 1 when nobody read it in time. Its exit empties the
# clipboard, which is no copy. (-quiet keeps xclip in the foreground: by itself it forks and
# its first process ends at once, before anybody has read the copy.)
clip_copy_once() {
    xclip -quiet -selection clipboard -i -loops 1 <"$1" >/dev/null 2>&1 &
    local xclip_pid=$!
    if ! wait_until eval "! kill -0 $xclip_pid 2>/dev/null"; then
        kill "$xclip_pid" 2>/dev/null
        echo "${0##*/}: nobody read what was copied ($1)" >&2
        return 1
    fi
    wait "$xclip_pid" 2>/dev/null || true
}

# clip_get: print the clipboard's text, byte for byte, on stdout. Returns
# non-zero when the clipboard holds no text. Note that "$(clip_get)" drops
# trailing line breaks; compare through a file (clip_get >file) to keep them.
clip_get() {
    timeout $e2e_client_timeout xclip -selection clipboard -o
}

# has_focus WINDOW: whether the window has the keyboard focus.
has_focus() {
    [ "$(timeout $e2e_client_timeout xdotool getwindowfocus)" = "$1" ]
}

# no_visible_window NAME: whether no visible window's title matches NAME.
no_visible_window() {
    ! e2e_visible_windows "$1" >/dev/null
}

# quick_help_off: a settings file that keeps the start-up Quick Help away, for tests
# about something else. Call it before the program's first start.
quick_help_off() {
    mkdir -p "$XDG_CONFIG_HOME/Tallowmere"
    printf '[Settings]\n"ShowQHelp"=dword:00000000\n' >"$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg"
}

# close_quick_help: wait for the start-up Quick Help to come up and take the focus,
# close it with Escape, and wait until it is gone. Returns 1, with a message on
# stderr, when any of that does not happen in time.
close_quick_help() {
    local help
    help=$(wait_for_window '^Quick Help$') || return 1
    if ! wait_until has_focus "$help"; then
        echo "${0##*/}: Quick Help did not get the focus" >&2
        return 1
    fi
    xdotool key --clearmodifiers Escape
    if ! wait_until no_visible_window '^Quick Help$'; then
        echo "${0##*/}: Quick Help did not close on Escape" >&2
        return 1
    fi
}

# clipboard_is FILE: the clipboard's text is FILE's bytes. What it held is left in
# $work/now, for the failure message; scripts that use it set work to a folder of theirs.
clipboard_is() { clip_get >"${work:?}/now" 2>/dev/null && cmp -s "$work/now" "$1"; }

# box_is TEXT: the main window's ($wid) text box holds exactly TEXT (with LF line breaks).
# Typing a marker at its end and copying the whole box gives TEXT and the marker, by the
# script's own clipboard_is (clipboard-bytes.sh reads UTF8_STRING).
box_is() {
    xdotool mousemove --window "$wid" 60 60 click 1
    xdotool key --clearmodifiers ctrl+End
    xdotool type --clearmodifiers --delay 20 z
    xdotool key --clearmodifiers ctrl+a ctrl+c
    printf '%sz' "$1" >"${work:?}/box"
    wait_until clipboard_is "$work/box"
}

# window_state: the window $wid's ICCCM state (Normal, Iconic, Withdrawn).
window_state() { timeout $e2e_client_timeout xprop -id "$wid" WM_STATE | sed -n 's/.*window state: //p'; }
state_is() { [ "$(window_state)" = "$1" ]; }

# menu_open: a menu of the program is open. An open menu is a window of the program's
# straight on the screen, not in a frame (the main window's, $wid) nor in the tray's panel
# (the icon).
menu_open() {
    local top id
    top=$(timeout $e2e_client_timeout xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}') || return 1
    for id in $(timeout $e2e_client_timeout xdotool search --onlyvisible --class hushpad); do
        [ "$id" != "$wid" ] && grep -qxF "$(printf '0x%x' "$id")" <<<"$top" && return 0
    done
    return 1
}

# What the program $pid holds in memory, in kB: peak_kb its peak (since reset_peak, which sets
# it to what it holds now), rss_kb what it holds now. Under AddressSanitizer, freed memory
# waits in a quarantine and counts as held: a script that measures starts the program with
# quarantine_size_mb=0 in ASAN_OPTIONS.
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$pid/status"; }
reset_peak() { echo 5 >"/proc/$pid/clear_refs" 2>/dev/null || true; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }

# click WINDOW X Y: a left click at dialog units X, Y of the window's client area, converted
# with the dialog font's base units (7 x 12 pixels).
click() {
    xdotool mousemove --window "$1" $(($2 * 7 / 4)) $(($3 * 12 / 8)) click 1
}

# window_placed WINDOW: the window stands where the program puts a centred window: its frame
# (the window manager's decoration, as _NET_FRAME_EXTENTS gives it; none without a window
# manager) centred on the work area, to a pixel. The program centres its main window before it
# is shown, and once more when it hears that the window manager framed it, which can be well
# after the window is on screen and has the focus on a busy machine: a click aimed before that
# lands a title bar's height away from where it was aimed.
window_placed() {
    local geometry extents area x y w h left=0 right=0 top=0 bottom=0
    geometry=$(timeout $e2e_client_timeout xwininfo -id "$1") || return 1
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
    w=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
    h=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
    extents=$(timeout $e2e_client_timeout xprop -id "$1" -notype _NET_FRAME_EXTENTS) || return 1
    if [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
        left=${BASH_REMATCH[1]} right=${BASH_REMATCH[2]} top=${BASH_REMATCH[3]} bottom=${BASH_REMATCH[4]}
    fi
    # The work area of the first desktop, or the whole screen without a window manager.
    area=$(timeout $e2e_client_timeout xprop -root -notype _NET_WORKAREA) || return 1
    local ax=0 ay=0 aw ah
    if [[ $area =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
        ax=${BASH_REMATCH[1]} ay=${BASH_REMATCH[2]} aw=${BASH_REMATCH[3]} ah=${BASH_REMATCH[4]}
    else
        area=$(timeout $e2e_client_timeout xwininfo -root) || return 1
        aw=$(awk '/^ *Width:/ {print $2}' <<<"$area")
        ah=$(awk '/^ *Height:/ {print $2}' <<<"$area")
    fi
    [ -n "$x" ] && [ -n "$y" ] && [ -n "$w" ] && [ -n "$h" ] && [ -n "$aw" ] && [ -n "$ah" ] || return 1
    local fw=$((w + left + right)) fh=$((h + top + bottom))
    local dx=$((x - left - ((2 * ax + aw - 1) / 2 - fw / 2)))
    local dy=$((y - top - ((2 * ay + ah - 1) / 2 - fh / 2)))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}

# wait_for_main_window [TIMEOUT]: wait_for_window for the program's main window, and then until
# it stands where the program places it (window_placed), so that clicks aimed at it land where
# they were aimed. Prints its id; returns 1, with a message on stderr, when either does not come.
wait_for_main_window() {
    local id
    id=$(wait_for_window '^Hushpad!$' "$@") || return 1
    if ! wait_until window_placed "$id"; then
        echo "${0##*/}: the main window was not centred on the screen by its frame: $(xwininfo -id "$id" 2>&1 | grep -E 'Absolute|Width|Height' | tr -s ' \n' ' ')" >&2
        return 1
    fi
    echo "$id"
}

# start_hushpad LOG [ARGUMENT...]: starts $HUSHPAD in the background with its output in LOG
# (process id in $pid), waits for its main window (window id in $wid) to be on screen in its
# place and gives it the focus. Fails the test when the window or the focus does not come.
start_hushpad() {
    local log=$1
    shift
    "$HUSHPAD" "$@" >>"$log" 2>&1 &
    pid=$!
    wid=$(wait_for_main_window) || fail "the main window did not appear: $(cat "$log")"
    timeout $e2e_client_timeout xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
    wait_until has_focus "$wid" || fail "the main window did not get the focus"
}

# close_hushpad KEY...: presses the keys in the program's window and checks that the
# program started by start_hushpad ends, with exit code 0.
close_hushpad() {
    xdotool key --clearmodifiers "$@"
    wait_until eval "! kill -0 $pid 2>/dev/null" || { kill "$pid"; fail "the program did not end after $*"; }
    local code=0
    wait "$pid" || code=$?
    [ "$code" -eq 0 ] || fail "exit code $code after $*"
}

# --- On Wayland (inside wayland-session), with wl-clipboard.

# wl_set TEXT: copy TEXT on Wayland, exactly, as another program would; wl_set < FILE copies
# the file's bytes instead. wl-copy stays in the background serving the text until something
# else copies; its output goes to /dev/null so it does not hold the caller's pipes.
wl_set() { e2e_copy wl_clipboard_holds wl-copy --type text/plain -- "$@"; }

# wl_get: print the clipboard's UTF-8 text on stdout, byte for byte; non-zero when there is
# none.
wl_get() {
    timeout $e2e_client_timeout wl-paste --no-newline --type 'text/plain;charset=utf-8'
}

# wl_clipboard_holds FILE: the clipboard's text is FILE's bytes.
wl_clipboard_holds() {
    cmp -s "$1" <(wl_get 2>/dev/null)
}

# wl_clipboard_is FILE: the same, waiting for it; what the clipboard held is left in
# $work/now for the failure message.
wl_clipboard_is() {
    wait_until wl_now_is "$1"
}
wl_now_is() { wl_get >"${work:?}/now" 2>/dev/null && cmp -s "$work/now" "$1"; }

# wl_clipboard_empty: nothing is on the clipboard.
wl_clipboard_empty() {
    ! timeout $e2e_client_timeout wl-paste --list-types >/dev/null 2>&1
}

# sway_window NAME: the first window of sway's tree titled NAME, as "SHELL FOCUSED VISIBLE"
# (SHELL xdg_shell for a native client, xwayland for an X11 one; FOCUSED and VISIBLE true or
# false); fails when there is none.
sway_window() {
    timeout $e2e_client_timeout swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("type") in ("con", "floating_con"):
        print(node.get("shell"), str(node.get("focused")).lower(), str(node.get("visible")).lower())
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}

# sway_app_id NAME: the app_id of the first window of sway's tree titled NAME, the name by which
# the desktop links a native window to its desktop entry; fails when there is none.
sway_app_id() {
    timeout $e2e_client_timeout swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("type") in ("con", "floating_con"):
        print(node.get("app_id") or "")
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}

# wait_for_sway_window NAME: wait until sway shows a window titled NAME; prints sway_window's
# line, or returns 1 with a message on stderr.
wait_for_sway_window() {
    if ! wait_until sway_window "$1"; then
        echo "${0##*/}: sway shows no window named '$1' after $E2E_TIMEOUT s" >&2
        return 1
    fi
    sway_window "$1"
}

# --- Over AT-SPI, as a screen reader sees the program.

# e2e_session_bus ARGUMENT...: the script runs on a session bus of its own, with the
# accessibility bus on it: without one, it runs itself again under dbus-run-session, which
# starts both. Call it with the script's arguments.
e2e_session_bus() {
    if [ -z "${DBUS_SESSION_BUS_ADDRESS-}" ]; then
        exec dbus-run-session -- "$0" "$@"
    fi
}

# use_atspi: fails the test unless the system's Python (which python3-pyatspi belongs to,
# in $python from now on) can speak AT-SPI, and makes the program speak it (Qt does only when
# a screen reader is on, or when told to).
use_atspi() {
    python=/usr/bin/python3
    "$python" -c 'import pyatspi' 2>/dev/null ||
        fail "python3-pyatspi is not installed (scripts/setup test installs it)"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# box_has TEXT: the main window's text box holds TEXT somewhere, as a screen reader reads it
# (what it holds is left in $work/box). box_empty: it holds nothing.
box_read() {
    timeout "$E2E_TIMEOUT" "$python" "$(dirname "$0")/atspi-text" Hushpad 'Hushpad!' \
        >"${work:?}/box" 2>/dev/null
}
box_has() { box_read && grep -qF -- "$1" "$work/box"; }
box_empty() { box_read && [ ! -s "$work/box" ]; }
