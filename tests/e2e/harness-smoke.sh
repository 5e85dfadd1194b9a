#!/usr/bin/env bash
# Checks the end-to-end harness itself, run through `x-session --tray`: the X
# server, window manager and tray host are up, the clipboard carries text between
# two real clients byte for byte, and the session's settings folder is fresh.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d "$XDG_RUNTIME_DIR/smoke.XXXXXX")

# --- The session's environment: nothing of a user's desktop leaks in.
[ -n "${DISPLAY-}" ] || fail "DISPLAY is not set"
[ -z "${WAYLAND_DISPLAY-}" ] || fail "WAYLAND_DISPLAY is set: $WAYLAND_DISPLAY"
[ -z "${DBUS_SESSION_BUS_ADDRESS-}" ] || fail "DBUS_SESSION_BUS_ADDRESS is set"
[ -d "$XDG_CONFIG_HOME" ] || fail "XDG_CONFIG_HOME is not a folder: $XDG_CONFIG_HOME"
[ "$XDG_CONFIG_HOME" != "${HOME-}/.config" ] || fail "XDG_CONFIG_HOME is the user's own"
leftover=$(ls -A "$XDG_CONFIG_HOME")
[ -z "$leftover" ] || fail "XDG_CONFIG_HOME is not fresh, it holds: $leftover"
[ "$(stat -c '%a %u' "$XDG_RUNTIME_DIR")" = "700 $(id -u)" ] ||
    fail "XDG_RUNTIME_DIR is not a private folder: $(stat -c '%a %U' "$XDG_RUNTIME_DIR")"

# --- The X server, at the size the tests lay windows out for.
geometry=$(timeout 5 xdotool getdisplaygeometry) || fail "cannot reach the X server on $DISPLAY"
[ "$geometry" = "1280 800" ] || fail "screen is '$geometry', expected '1280 800'"

# --- The window manager announces itself on the root window.
check=$(xprop -root _NET_SUPPORTING_WM_CHECK) || fail "xprop cannot read the root window"
wm_window=${check##* }
[[ $wm_window == 0x* ]] || fail "no window manager: $check"
wm_name=$(xprop -id "$wm_window" _NET_WM_NAME) || fail "cannot read the window manager's name"
[[ $wm_name == *'"Openbox"'* ]] || fail "unexpected window manager: $wm_name"

# --- The tray host shows its panel.
[ -n "$(timeout 5 xdotool search --onlyvisible --class trayer)" ] || fail "the tray panel is not mapped"

# --- wait_for_window finds a mapped window by its title and gives up in time.
[ "$(wait_for_window '^panel$' 2)" = "$(timeout 5 xdotool search --onlyvisible --class trayer)" ] ||
    fail "wait_for_window did not find the tray panel"
if wait_for_window '^no such window$' 1 2>/dev/null; then
    fail "wait_for_window found a window that does not exist"
fi

# --- The clipboard, between real clients: what one copies the others read back
# exactly, with no line break added, changed or dropped.
# Each case: a name, then the bytes (printf escapes).
cases=(
    "ascii" 'Meet me at the old mill at nine.'
    "utf8" 'Gr\303\274\303\237e, \316\272\316\261\316\273\316\267\316\274\341\275\263\317\201\316\261, \346\227\245\346\234\254\350\252\236 \342\234\223'
    "crlf" 'first line\r\nsecond line\r\n'
    "trailing_lf" 'ends with two line breaks\n\n'
    "blanks" '  leading blanks\tand a tab  '
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    name=${cases[i]}
    expected=$work/$name.expected
    # shellcheck disable=SC2059 # the case is a printf format on purpose
    printf "${cases[i + 1]}" >"$expected"

    clip_set "$(cat "$expected"; echo x)" # any text first, so a stale copy cannot pass
    clip_set <"$expected"
    timeout 5 xsel --clipboard --output >"$work/$name.xsel" || fail "$name: xsel cannot read the clipboard"
    cmp -s "$expected" "$work/$name.xsel" ||
        fail "$name: xsel read back '$(od -An -c "$work/$name.xsel")', copied '$(od -An -c "$expected")'"
    clip_get >"$work/$name.xclip" || fail "$name: xclip cannot read the clipboard"
    cmp -s "$expected" "$work/$name.xclip" ||
        fail "$name: xclip read back '$(od -An -c "$work/$name.xclip")', copied '$(od -An -c "$expected")'"

    # And the other way round: copied with xsel, read with xclip.
    timeout 5 xsel --clipboard --input <"$expected" >/dev/null 2>&1 || fail "$name: xsel cannot copy"
    clip_get >"$work/$name.from_xsel" || fail "$name: xclip cannot read what xsel copied"
    cmp -s "$expected" "$work/$name.from_xsel" ||
        fail "$name: copied with xsel, xclip read back '$(od -An -c "$work/$name.from_xsel")'"
done

# clip_set TEXT copies the argument as given, with no line break added.
clip_set 'no newline'
[ "$(clip_get | od -An -c | tr -s ' ')" = " n o n e w l i n e" ] || fail "clip_set TEXT changed its text"

# --- wait_until is bounded and returns as soon as its command succeeds.
start=$SECONDS
if wait_until -t 1 false; then fail "wait_until reported success for a command that never succeeds"; fi
[ $((SECONDS - start)) -le 3 ] || fail "wait_until -t 1 took $((SECONDS - start)) s"
touch "$work/flag"
wait_until -t 1 test -e "$work/flag" || fail "wait_until missed a condition that holds"

echo "harness OK on $DISPLAY"
