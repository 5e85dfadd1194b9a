#!/usr/bin/env bash
# The program's main job with real programs around it: text copied by another program
# arrives in the text box, Encrypt! puts the scrambled text on the clipboard (the same bytes
# as hushpad-cli gives), the program serves its copy to any reader, Decrypt! brings the
# original back, and another program exiting does not wipe the text box.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"

quick_help_off
work=$(mktemp -d "$XDG_RUNTIME_DIR/clipboard.XXXXXX")
printf 'Meet me at the "old" gate, 10:30.\nBring the map & 2 lanterns!\n\tcaf\xc3\xa9 ~ 100%%' >"$work/message"

start_hushpad "$work/hushpad.log"
trap 'kill "$pid" 2>/dev/null || true' EXIT


# Another program copies; Auto Paste takes it into the text box (the copying program ends
# once the text has been read, which empties the clipboard but is no copy).
clip_copy_once "$work/message" || fail "Auto Paste did not take the message"

# The focus starts on Quick Help; Encrypt! is eight tab stops on.
xdotool key --clearmodifiers --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab space
"$HUSHPAD_CLI" encrypt <"$work/message" >"$work/expected"
cmp -s "$work/expected" "$work/message" && fail "the cipher left the message unchanged"
wait_until clipboard_is "$work/expected" || fail "the clipboard does not hold the scrambled text: $(cat "$work/now")"
# The program serves its copy to every reader.
xsel --clipboard --output >"$work/xsel" || fail "xsel could not read the program's copy"
cmp -s "$work/xsel" "$work/expected" || fail "xsel read something else"
clipboard_is "$work/expected" || fail "a second read differs"

# Decrypt! is the next tab stop.
xdotool key --clearmodifiers --delay 30 Tab space
wait_until clipboard_is "$work/message" || fail "Decrypt! did not restore the message: $(cat "$work/now")"

# Another program copies and then exits: X empties the clipboard, which is no copy.
printf 'short note' >"$work/note"
clip_copy_once "$work/note" || fail "Auto Paste did not take the note"
xdotool key --clearmodifiers --delay 30 shift+Tab space # back to Encrypt!
"$HUSHPAD_CLI" encrypt <"$work/note" >"$work/expected-note"
wait_until clipboard_is "$work/expected-note" ||
    fail "the text box lost the note when its owner exited: $(cat "$work/now" 2>/dev/null)"

close_hushpad Escape
