#!/usr/bin/env bash
# Global shortcuts on X11, from the settings EncryptHotkey and DecryptHotkey: pressed while
# another program's window has the focus they encrypt and decrypt (the texts hushpad-cli
# makes), also with NumLock, CapsLock or both on, and leave the focus where it was; a key held
# down runs its command once. A shortcut another program already holds is reported once on
# stderr, and that Hushpad runs on; so is a setting that is not a key of this keyboard.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"

work=$(mktemp -d "$XDG_RUNTIME_DIR/hotkeys.XXXXXX")
mkdir -p "$XDG_CONFIG_HOME/Tallowmere"
printf '[Settings]\n"ShowQHelp"=dword:00000000\n"EncryptHotkey"="Ctrl+Alt+E"\n"DecryptHotkey"="Ctrl+Alt+D"\n' \
    >"$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg"
printf 'Meet me at the "old" gate, 10:30.\nBring the map!' >"$work/message"
"$HUSHPAD_CLI" encrypt <"$work/message" >"$work/scrambled"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

start_hushpad "$work/first.log"
pids+=("$pid")
clip_copy_once "$work/message" || fail "the program did not read the copied text"

# Another program's window has the focus.
xmessage -name other -title Other 'another program' >/dev/null 2>&1 &
pids+=($!)
other=$(wait_for_window '^Other$') || fail "the other window did not appear"
timeout 5 xdotool windowactivate --sync "$other" >/dev/null 2>&1 || true
wait_until has_focus "$other" || fail "the other window did not get the focus"

xdotool key ctrl+alt+e
wait_until clipboard_is "$work/scrambled" || fail "Ctrl+Alt+E left on the clipboard: $(cat "$work/now")"
has_focus "$other" || fail "the shortcut took the focus from the other window"

# Held down, the keys repeat as the X server repeats any key: still one Encrypt.
xdotool keydown ctrl+alt+e
sleep 1.5 # the server's autorepeat starts after 660 ms and repeats 25 times a second
xdotool keyup ctrl+alt+e
"$HUSHPAD_CLI" encrypt <"$work/scrambled" >"$work/twice"
wait_until clipboard_is "$work/twice" || fail "Ctrl+Alt+E held down left on the clipboard: $(cat "$work/now")"
xdotool key ctrl+alt+d
wait_until clipboard_is "$work/scrambled" || fail "Ctrl+Alt+D left on the clipboard: $(cat "$work/now")"

# NumLock on, then CapsLock too, as the X server's pointer query shows them (Mod2, Lock).
lock_on() {
    /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
d = x.XOpenDisplay(None)
w = ctypes.c_ulong(); i = ctypes.c_int(); mask = ctypes.c_uint()
x.XQueryPointer(d, x.XDefaultRootWindow(d), ctypes.byref(w), ctypes.byref(w), ctypes.byref(i),
                ctypes.byref(i), ctypes.byref(i), ctypes.byref(i), ctypes.byref(mask))
sys.exit(0 if mask.value & int(sys.argv[1], 0) else 1)
PY
}
NUMLOCK=0x10 CAPSLOCK=0x2
lock_on $NUMLOCK && fail "NumLock is on before the test turned it on"
lock_on $CAPSLOCK && fail "CapsLock is on before the test turned it on"
xdotool key Num_Lock
wait_until lock_on $NUMLOCK || fail "NumLock did not come on"
xdotool key ctrl+alt+d
wait_until clipboard_is "$work/message" ||
    fail "Ctrl+Alt+D with NumLock on left on the clipboard: $(cat "$work/now")"
xdotool key Caps_Lock
wait_until lock_on $CAPSLOCK || fail "CapsLock did not come on"
xdotool key ctrl+alt+e
wait_until clipboard_is "$work/scrambled" ||
    fail "Ctrl+Alt+E with NumLock and CapsLock on left on the clipboard: $(cat "$work/now")"
xdotool key Num_Lock
wait_until eval "! lock_on $NUMLOCK" || fail "NumLock did not go off"
xdotool key ctrl+alt+d
wait_until clipboard_is "$work/message" ||
    fail "Ctrl+Alt+D with CapsLock on left on the clipboard: $(cat "$work/now")"
xdotool key Caps_Lock

# A second Hushpad (each is on its own without a session bus) finds both keys held by the
# first: one line for each, and its window comes up all the same.
"$HUSHPAD" >"$work/second.log" 2>&1 &
pids+=($!)
two_windows() { [ "$(e2e_search --onlyvisible --name '^Hushpad!$' | wc -l)" -eq 2 ]; }
wait_until two_windows || fail "the second Hushpad did not come up: $(cat "$work/second.log")"
cat >"$work/expected-report" <<'TEXT'
hushpad: the shortcut 'Ctrl+Alt+E': another program already uses this shortcut; Hushpad goes on without it
hushpad: the shortcut 'Ctrl+Alt+D': another program already uses this shortcut; Hushpad goes on without it
TEXT
# Its window is on the screen before its start has tried the keys, so the lines can come
# after the window: the report is read once it names both settings.
reported() {
    grep '^hushpad: the shortcut' "$work/$1.log" >"$work/$1.report" || true
    [ "$(wc -l <"$work/$1.report")" -ge "$2" ]
}
wait_until reported second 2 || true
diff -u "$work/expected-report" "$work/second.report" >&2 || fail "the second Hushpad reported otherwise"

# A setting that is no shortcut of this keyboard: one line saying why, and the window comes
# up all the same; an empty one takes nothing and says nothing.
windows() { xdotool search --onlyvisible --name '^Hushpad!$' | wc -l; }
while IFS='|' read -r keys why; do
    printf '[Settings]\n"ShowQHelp"=dword:00000000\n"EncryptHotkey"="%s"\n' "$keys" \
        >"$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg"
    "$HUSHPAD" >"$work/third.log" 2>&1 &
    third=$!
    pids+=("$third")
    wait_until eval '[ "$(windows)" -eq 3 ]' || fail "'$keys': Hushpad did not come up: $(cat "$work/third.log")"
    # Ended only once it has said why, when it has to: the line can follow the window.
    [ -z "$why" ] || wait_until reported third 1 || true
    kill "$third"
    wait "$third" || fail "'$keys': Hushpad ended with $?"
    expected=${why:+"hushpad: the shortcut '$keys': $why"}
    [ "$(grep '^hushpad: the shortcut' "$work/third.log")" = "$expected" ] ||
        fail "'$keys': Hushpad said: $(cat "$work/third.log")"
done <<'CASES'
Ctrl+Alt+Bogus|not a key (write it as in Ctrl+Alt+E)
Ctrl+Alt+E, Ctrl+Alt+D|not a key (write it as in Ctrl+Alt+E)
Ctrl+Alt+F35|no key of this keyboard gives it
|
CASES
