#!/usr/bin/env bash
# Every byte another program copies comes through the program unchanged: bytes that are not
# valid UTF-8, a byte-order mark, U+2028 and U+2029, NULs, CRs that are no line break, a text
# large enough to travel in pieces (INCR), and 3 MB of random bytes. Encrypt! gives what
# hushpad-cli gives on the same bytes and Decrypt! gives the bytes back. An owner that exits
# leaves the text box alone; a clipboard cleared on purpose empties it, whoever held it.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
[ -x "$HUSHPAD_CLI" ] || fail "hushpad-cli is not built: $HUSHPAD_CLI"

work=$(mktemp -d "$XDG_RUNTIME_DIR/clipboard-bytes.XXXXXX")
mkdir -p "$XDG_CONFIG_HOME/Tallowmere"
# No start-up help in the way, and both auto boxes on, whatever the defaults.
printf '[Settings]\n"ShowQHelp"=dword:00000000\n"AutoPaste"=dword:00000001\n"AutoCopy"=dword:00000001\n' \
    >"$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg"

# Name, then the text as printf's format gives it.
cases=(
    latin-1 'caf\xe9 na\xefve!'
    broken-utf-8 'lone \x80 continuation, cut \xe2\x82 short, \xf0\x9f\x98 and \xed\xa0\x80 surrogate, \xc0\xaf overlong, \xf5\xff past the end'
    valid-utf-8 'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0no-break'
    marks '\xef\xbb\xbfBOM first\xe2\x80\xa8line separator\xe2\x80\xa9paragraph separator\xef\xb7\x90frame mark\n\ttab\x01\x7f'
    trailing-nul 'NUL\x00 inside and at the end\x00'
    lone-cr 'a\rb, a\r\r\nb, \r\n\r and CR LF\r\n'
)
names=()
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    # shellcheck disable=SC2059 # the case is the format
    printf "${cases[i + 1]}" >"$work/${cases[i]}"
    names+=("${cases[i]}")
done
# Over 1 MB, so xclip hands it over in pieces, with something of every kind above in it.
cat "$work"/latin-1 "$work"/broken-utf-8 "$work"/marks "$work"/lone-cr >"$work/large"
printf '\n' >>"$work/large"
while [ "$(stat -c %s "$work/large")" -lt $((2 * 1024 * 1024)) ]; do
    cat "$work/large" "$work/large" >"$work/large.next"
    mv "$work/large.next" "$work/large"
done
names+=(large)
# Random bytes, the same each run: CRs and LFs in every combination, and every other byte.
/usr/bin/python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(16).randbytes(3000000))' \
    >"$work/random"
names+=(random)

clip_bytes() { timeout "$e2e_client_timeout" xclip -selection clipboard -o -t UTF8_STRING; }
clipboard_is() { clip_bytes >"$work/now" 2>/dev/null && cmp -s "$work/now" "$1"; }
gone() { ! kill -0 "$1" 2>/dev/null; }

start_hushpad "$work/hushpad.log"
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The focus starts on Quick Help; Encrypt! is eight tab stops on, Decrypt! the next.
xdotool key --clearmodifiers --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab
for name in "${names[@]}"; do
    clip_copy_once "$work/$name" || fail "the program did not paste what was copied ($name)"
    "$HUSHPAD_CLI" encrypt <"$work/$name" >"$work/$name.expected"
    cmp -s "$work/$name.expected" "$work/$name" && fail "$name: the cipher left the text unchanged"
    xdotool key --clearmodifiers space
    wait_until clipboard_is "$work/$name.expected" ||
        fail "$name: Encrypt! differs from hushpad-cli: $(cmp "$work/now" "$work/$name.expected" 2>&1)"
    xdotool key --clearmodifiers --delay 30 Tab space
    wait_until clipboard_is "$work/$name" ||
        fail "$name: Decrypt! did not give the bytes back: $(cmp "$work/now" "$work/$name" 2>&1)"
    xdotool key --clearmodifiers shift+Tab
done

# A clear on purpose while the program holds the clipboard (it does since Decrypt!).
xsel --clipboard --clear
box_is '' || fail "the text box kept its text after the clipboard was cleared: $(cat "$work/now")"

# A clear on purpose while another program holds it, after the program took its text.
printf 'password: hunter2' >"$work/secret"
xclip -selection clipboard -i -loops 2 -verbose <"$work/secret" >"$work/xclip.log" 2>&1 &
xclip_pid=$!
wait_until grep -q 'request 2 of 2' "$work/xclip.log" || fail "the program did not paste the secret"
xsel --clipboard --clear
wait_until gone "$xclip_pid" || fail "xclip kept the clipboard after the clear"
box_is '' || fail "the secret stayed in the text box after the clipboard was cleared: $(cat "$work/now")"

close_hushpad Escape
