#!/usr/bin/env bash
# Endings that must not crash, each with its exit code and the check boxes saved:
# - Exit from a StatusNotifierItem host's menu while "No valid key to encrypt with!" is up;
# - " I Disagree" in About, opened from the host's menu over the start-up Quick Help, ends the
#   program (Quick Help goes with it);
# - SIGTERM while the start-up Quick Help is up: exit 0;
# - the X server killing the program's connection (xkill of its window): exit 1;
# - the X server going away under the program: exit 1.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
for tool in dbus-daemon gdbus xkill Xvfb; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup test installs it)"
done
# The system's Python, which python3-gi belongs to (the host runs on it too).
python=/usr/bin/python3
"$python" -c 'import gi' 2>/dev/null || fail "python3-gi is not installed (scripts/setup test installs it)"

work=$(mktemp -d "$XDG_RUNTIME_DIR/teardown.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

# A session bus of our own with the host on it, for the cases driven from the host's menu.
dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 >"$work/bus" ||
    fail "dbus-daemon did not start"
bus_address=$(sed -n 1p "$work/bus")
pids+=("$(sed -n 2p "$work/bus")")
DBUS_SESSION_BUS_ADDRESS=$bus_address "$python" "$(dirname "$0")/sni-host" >"$work/watcher" 2>&1 &
pids+=($!)
wait_until grep -qx READY "$work/watcher" || fail "the host did not come up: $(cat "$work/watcher")"

# auto_copy_on: Auto Copy, off in the settings, checked by a click in the window $wid. The
# program then copies the text box (which Auto Paste filled), which shows the click was taken.
auto_copy_on() {
    printf 'Meet me at the gate.' >"$work/message"
    clip_copy_once "$work/message" || fail "$case_name: the program did not take the copied text"
    click "$wid" 220 172 # Auto Copy
    wait_until clipboard_is "$work/message" ||
        fail "$case_name: checking Auto Copy did not copy the text box"
}

# fresh_settings [LINE...]: the settings file holds only the given lines.
fresh_settings() {
    mkdir -p "${settings%/*}"
    { echo '[Settings]'; printf '%s\n' "$@"; } >"$settings"
}

# saved NAME:VALUE...: each check box setting holds that value.
saved() {
    local value
    for value in "$@"; do
        grep -qx "\"${value%:*}\"=dword:0000000${value#*:}" "$settings" ||
            fail "$case_name: ${value%:*} is not ${value#*:}: $(cat "$settings" 2>&1)"
    done
}

# ended CODE: the program ($pid) ends by itself, with that exit code.
ended() {
    wait_until eval "! kill -0 $pid 2>/dev/null" ||
        fail "$case_name: the program did not end: $(cat "$work/log")"
    local code=0
    wait "$pid" || code=$?
    [ "$code" -eq "$1" ] || fail "$case_name: exit code $code, not $1: $(cat "$work/log")"
}

# start_with_host: the program on the private bus; waits for its item and reads the ids of
# its exported menu's items into menu_ids (label -> id).
declare -A menu_ids
start_with_host() {
    : >"$work/log"
    local before
    before=$(grep -c '^REGISTER ' "$work/watcher" || true)
    DBUS_SESSION_BUS_ADDRESS=$bus_address "$HUSHPAD" >>"$work/log" 2>&1 &
    pid=$!
    pids+=("$pid")
    registered() { [ "$(grep -c '^REGISTER ' "$work/watcher")" -gt "$before" ]; }
    wait_until registered || fail "$case_name: the item did not register with the host"
    local item
    item=$(sed -n 's/^REGISTER //p' "$work/watcher" | tail -n 1)
    dest=${item%%/*}
    menu_path=$(DBUS_SESSION_BUS_ADDRESS=$bus_address timeout 5 gdbus call --session --dest "$dest" \
        --object-path /StatusNotifierItem --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierItem Menu | sed -n "s/.*objectpath '\([^']*\)'.*/\1/p")
    [ -n "$menu_path" ] && [ "$menu_path" != /NO_DBUSMENU ] || fail "$case_name: the item exports no menu"
    DBUS_SESSION_BUS_ADDRESS=$bus_address "$python" - "$dest" "$menu_path" >"$work/menu" <<'PY' ||
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
reply = bus.call_sync(sys.argv[1], sys.argv[2], "com.canonical.dbusmenu", "GetLayout",
                      GLib.Variant("(iias)", (0, -1, [])), None, 0, 5000, None)
_, (_, _, children) = reply.unpack()
for child_id, props, _ in children:
    if props.get("type") != "separator":
        print(child_id, props.get("label", ""))
PY
        fail "$case_name: cannot read the exported menu"
    menu_ids=()
    local id label
    while read -r id label; do menu_ids[$label]=$id; done <"$work/menu"
}

# choose LABEL: the host's menu item with that label is clicked.
choose() {
    DBUS_SESSION_BUS_ADDRESS=$bus_address timeout 5 gdbus call --session --dest "$dest" \
        --object-path "$menu_path" --method com.canonical.dbusmenu.Event "${menu_ids[$1]}" \
        clicked '<"">' 0 >/dev/null || fail "$case_name: the menu's Event call for $1 failed"
}

# Exit while a message box is up: the box goes, the window goes, and nothing is freed twice.
exit_during_message_box() {
    case_name="Exit during a message box"
    fresh_settings '"ShowQHelp"=dword:00000000' '"AutoCopy"=dword:00000000' '"DefaultKey"="a"'
    start_with_host
    wid=$(wait_for_window '^Hushpad!$') || fail "$case_name: no main window"
    auto_copy_on
    choose Encrypt
    wait_for_window '^Hushpad$' >/dev/null || fail "$case_name: Encrypt with the key \"a\" gave no message box"
    choose Exit
    ended 0
    saved AutoCopy:1 Wrap:0 AutoPaste:1 TrayIcon:1
}

# " I Disagree" in About from the host's menu, over the start-up Quick Help: the program
# ends; it does not wait for Quick Help to be closed by hand.
disagree_over_quick_help() {
    case_name="I Disagree over Quick Help"
    rm -f "$settings"
    start_with_host
    wait_for_window '^Quick Help$' >/dev/null || fail "$case_name: no Quick Help at first start"
    choose About...
    about=$(wait_for_window '^About Hushpad!$') || fail "$case_name: About... did not open About"
    click "$about" 152 100 # " I Disagree"
    ended 0
    saved Wrap:0 AutoPaste:1 AutoCopy:1 TrayIcon:1
}

# SIGTERM while the start-up Quick Help is up (a first start at login, then the logout): Quick
# Help goes as a quit takes it, and the program ends as its Quit does once its start is done.
signal_over_quick_help() {
    case_name="SIGTERM over Quick Help"
    rm -f "$settings"
    : >"$work/log"
    "$HUSHPAD" >>"$work/log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for_window '^Quick Help$' >/dev/null || fail "$case_name: no Quick Help at first start"
    kill -TERM "$pid"
    ended 0
    saved ShowQHelp:1 Wrap:0 AutoPaste:1 AutoCopy:1 TrayIcon:1
}

# The X server ends the program's connection (xkill): exit 1, the check boxes saved.
connection_killed() {
    case_name="xkill"
    fresh_settings '"ShowQHelp"=dword:00000000' '"AutoCopy"=dword:00000000'
    : >"$work/log"
    start_hushpad "$work/log"
    pids+=("$pid")
    auto_copy_on
    xkill -id "$wid" >/dev/null 2>&1 || fail "$case_name: xkill failed"
    ended 1
    saved AutoCopy:1 Wrap:0 AutoPaste:1 TrayIcon:1
}

# start_server: a second X server of our own (pid xvfb, display number display), up and
# answering. It takes the session's cookie, which is for any display number, so no client of
# this test can reach another session's server by mistake. Xvfb chooses a free display, and
# one started at the same moment elsewhere on the machine can take it from under it; then it
# exits, and another is started. It does not reset when the check's client goes (see
# x-session).
start_server() {
    local attempt
    for attempt in 1 2 3; do
        : >"$work/display" # before the server starts: no number of an earlier one is read
        Xvfb -displayfd 3 -auth "$XAUTHORITY" -noreset -screen 0 1024x768x24 -nolisten tcp \
            3>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb=$!
        disown "$xvfb" # its end is the point, not news
        pids+=("$xvfb")
        if wait_until grep -q '^[0-9][0-9]*$' "$work/display"; then
            display=$(cat "$work/display")
            server_answers() { kill -0 "$xvfb" && DISPLAY=:$display xprop -root >/dev/null; }
            wait_until server_answers && return 0
        fi
        kill "$xvfb" 2>/dev/null || true
    done
    fail "$case_name: the second X server did not start: $(cat "$work/xvfb.log")"
}

# The X server goes away: a server of our own, ended under the program.
server_gone() {
    case_name="X server gone"
    fresh_settings '"ShowQHelp"=dword:00000000' '"AutoCopy"=dword:00000000'
    start_server
    (
        export DISPLAY=:$display
        : >"$work/log"
        "$HUSHPAD" >>"$work/log" 2>&1 &
        pid=$!
        wid=$(wait_for_window '^Hushpad!$') || fail "$case_name: no main window: $(cat "$work/log")"
        auto_copy_on
        # To the program, a server that is terminated and one that is killed end its connection
        # alike; a killed one leaves its lock file and socket behind, for the X servers that
        # other tests start on this machine to trip on.
        kill -TERM "$xvfb"
        ended 1
    )
    saved AutoCopy:1 Wrap:0 AutoPaste:1 TrayIcon:1
}

# The cases named on the command line, or all of them.
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(exit_during_message_box disagree_over_quick_help signal_over_quick_help connection_killed
    server_gone)
for name in "${cases[@]}"; do
    "$name"
done
