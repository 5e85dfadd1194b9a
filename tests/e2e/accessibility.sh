#!/usr/bin/env bash
# What a screen reader finds of the real program over AT-SPI: the main window as a frame and
# each dialog as a dialog, named by their captions, every button and check box named by its
# label, the text boxes and the list named, and the static texts as labels with their whole
# text.
# It needs a session bus with the accessibility bus on it; without one, it runs itself again
# under dbus-run-session, which starts both.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_session_bus "$@"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
use_atspi

work=$(mktemp -d "$XDG_RUNTIME_DIR/accessibility.XXXXXX")

# First start: Quick Help over the main window.
"$HUSHPAD" >"$work/hushpad.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wid=$(wait_for_main_window) || fail "the main window did not appear: $(cat "$work/hushpad.log")"
expect_tree 'Hushpad!' <<'TREE'
frame: Hushpad!
  panel: 
  panel: 
  push button: Quit
  push button: About
  push button: Encrypt!
  push button: Decrypt!
  push button: Paste
  push button: Copy
  check box: Word Wrap
  push button: Quick Help
  check box: Auto Paste
  check box: Auto Copy
  push button: Key...
  check box: Show in Tray
  push button: Clear
  text: Text
TREE
expect_tree 'Quick Help' <<'TREE'
dialog: Quick Help
  push button: OK
  check box: Show this on startup
  label: This program is pretty straight forward.  Simply cut or copy the text to encrypt out of the source application, press "Encrypt" button and the text will be encrypted.  Now go back to your source application and PASTE the encrypted text in.
  label: The text is scrambled with a keyed substitution.  It keeps casual eyes out, but it is not strong encryption: do not trust it with real secrets.  You and whoever else is to read your scrambled messages should use a unique KEY.  A message can only be decrypted using the same key that was used to encrypt it.
  label: Check off the "Show in Tray" box to put a small icon in the taskbar tray (next to the time).  You can right click on this icon to quickly encrypt or decrypt the clipboard without the need to use the main window.  Single left-click to hide the window, and double left-click to show it.
TREE
close_quick_help || fail "Quick Help did not go"

# Key...: the key help, then, after its OK, the key editor.
wait_until has_focus "$wid" || fail "the main window did not get the focus back"
click "$wid" 256 146
help=$(wait_for_window "^What's a KEY for\\?\\?\$") || fail "Key... did not show the key help"
expect_tree "What's a KEY for??" <<'TREE'
dialog: What's a KEY for??
  push button: OK
  check box: Show this on key edit
  label: This KEY is what the program uses to encrypt the text.  Think of it as a password of sorts.  Text encrypted with a certain key must have the EXACT SAME KEY to decrypt it correctly.  If you are transmitting the encrypted material across the internet, it is not a good idea to send the key with it.  Press "Generate" in the key editor for a key of random words, or use a long phrase of random words, and give it to the other side some other way.  Both of you must keep it from everyone else.
  label: Please note that a valid key must be more than 1 character and should be less than a few paragraphs.  The default key comes with every copy of Hushpad, so anyone who has Hushpad can read text scrambled with it.
  label: Or share no key at all: press "Recipients..." in the key editor, add the public keys your friends send you, send them yours, and seal to these people instead.  Only they can open what you seal, each with their own secret key.
TREE
wait_until has_focus "$help" || fail "the key help did not get the focus"
xdotool key --clearmodifiers Return
editor=$(wait_for_window '^Change Key$') || fail "the key help's OK did not open the key editor"
# The strength line is there, hidden and empty, until the seal box is ticked.
expect_tree 'Change Key' <<'TREE'
dialog: Change Key
  push button: OK
  push button: Cancel
  text: Key
  push button: Copy
  push button: Paste
  push button: What's This?
  check box: Remember this key in the keyring
  check box: Seal with the key as a passphrase (age format)
  label: 
  push button: Generate
  push button: Recipients...
TREE
wait_until has_focus "$editor" || fail "the key editor did not get the focus"
# Recipients...: the list and the public key named by their labels. The session's bus starts
# GNOME Keyring when asked, which keeps no identity yet.
click "$editor" 34 225
recipients=$(wait_for_window '^Recipients$') || fail "Recipients... did not open the dialog"
expect_tree 'Recipients' <<'TREE'
dialog: Recipients
  label: People you seal to:
  list: People you seal to:
  push button: Add...
  push button: Remove
  check box: Seal to these people instead of the key
  label: Encrypt! then seals to everyone listed and to your own key, while "Seal with the key as a passphrase (age format)" is ticked in Change Key.
  label: Your own public key, which others seal to:
  text: Your own public key, which others seal to:
  label: You have no key of your own yet.  Create makes one; Import takes the one you have (AGE-SECRET-KEY-1…).
  push button: Copy
  push button: Create
  push button: Import...
  push button: Close
TREE
wait_until has_focus "$recipients" || fail "Recipients did not get the focus"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^Recipients$' || fail "Escape did not close Recipients"
wait_until has_focus "$editor" || fail "the key editor did not get the focus back"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^Change Key$' || fail "Escape did not close the key editor"

# About, with the version and the terms.
wait_until has_focus "$wid" || fail "the main window did not get the focus back"
click "$wid" 142 196
about=$(wait_for_window '^About Hushpad!$') || fail "About did not open"
expect_tree 'About Hushpad!' <<TREE
dialog: About Hushpad!
  image: 
  label: Hushpad! Version $HUSHPAD_VERSION
  push button: I Agree
  push button:  I Disagree
  label: Hushpad is provided as is, without warranty of any kind.
  label: You may use, copy, change and pass on Hushpad, free of charge, under the MIT licence.  Keep its copyright notice and the LICENSE file with every copy.
  push button: CLICK HERE!  hushpad.example/  CLICK HERE!
  label: Visit us on the web!!!!!
TREE
wait_until has_focus "$about" || fail "About did not get the focus"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^About Hushpad!$' || fail "Escape did not close About"
wait_until has_focus "$wid" || fail "the main window did not get the focus back"
close_hushpad Escape
