#!/usr/bin/env bash
# Sealing to people with the real program under X, its own identity in a desktop keyring of the
# test's own (run inside tests/keyring/keyring-session), and the real age, age-keygen and
# ssh-keygen on the other side. What age -r sealed to the identity's public key opens with
# Decrypt!; a text sealed to someone else is refused with its message and the clipboard kept;
# Encrypt! seals to an age key and an SSH key from the recipients file and to the own key, and
# age -d -i opens it with each; with nobody listed Encrypt! refuses, copies nothing, and
# hushpad --encrypt ends with 1 and the window's words.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
for tool in age age-keygen ssh-keygen secret-tool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup test installs it)"
done
[ -n "${DBUS_SESSION_BUS_ADDRESS-}" ] || fail "no session bus: run this in keyring-session"

work=$(mktemp -d "$XDG_RUNTIME_DIR/people.XXXXXX")
settings=$XDG_CONFIG_HOME/Tallowmere/Hushpad.reg
recipients=$XDG_CONFIG_HOME/Tallowmere/Hushpad.recipients
mkdir -p "${settings%/*}"
printf '[Settings]\n"ShowQHelp"=dword:00000000\n"AgeEncrypt"=dword:00000001\n' >"$settings"
printf '"SealToRecipients"=dword:00000001\n' >>"$settings"
trap 'kill "${pid-}" 2>/dev/null || true' EXIT

# The own identity, kept where Hushpad keeps it, as secret-tool puts it there.
age-keygen -o "$work/own" 2>/dev/null
grep '^AGE-SECRET-KEY-1' "$work/own" | tr -d '\n' |
    secret-tool store --label="Hushpad identity (age)" server Hushpad user identity ||
    fail "secret-tool could not keep the identity"
own_public=$(age-keygen -y "$work/own")
# Two people to seal to.
age-keygen -o "$work/alice" 2>/dev/null
ssh-keygen -q -t ed25519 -N '' -C bob@laptop -f "$work/bob"
printf 'Meet me at the old gate.\nBring the map!' >"$work/message"
{ cat "$work/message"; echo; } >"$work/opened" # the line break after the END line stays

start_hushpad "$work/hushpad.log"

# --- What age sealed to the own public key opens.
age -a -r "$own_public" -o "$work/to-me.age" "$work/message"
clip_set <"$work/to-me.age" || fail "cannot copy the sealed text"
click "$wid" 190 146 # Decrypt!
wait_until -t 30 clipboard_is "$work/opened" ||
    fail "Decrypt! did not open what age sealed to the own key: $(head -c 100 "$work/now")"

# --- Sealed to someone else: its message, and the clipboard as it was.
age -a -r "$(age-keygen -y "$work/alice")" -o "$work/to-alice.age" "$work/message"
clip_set <"$work/to-alice.age" || fail "cannot copy the sealed text"
click "$wid" 190 146 # Decrypt!
box=$(wait_for_window '^Hushpad$' 30) || fail "a text sealed to someone else said nothing"
wait_until has_focus "$box" || fail "the message did not get the focus"
xdotool key --clearmodifiers Return
wait_until no_visible_window '^Hushpad$' || fail "Return did not close the message"
clipboard_is "$work/to-alice.age" || fail "the refused text changed the clipboard: $(head -c 100 "$work/now")"
wait_until has_focus "$wid" || fail "the main window did not get the focus back"

# --- Nobody listed: refused, nothing copied, and the command says why.
clip_set <"$work/message" || fail "cannot copy the message"
code=0
timeout 30 "$HUSHPAD" --encrypt >"$work/command" 2>&1 </dev/null || code=$?
[ "$code" -eq 1 ] || fail "hushpad --encrypt with nobody listed ended with $code: $(cat "$work/command")"
grep -q '^hushpad: There is nobody to seal to: add the people' "$work/command" ||
    fail "hushpad --encrypt with nobody listed said: $(cat "$work/command")"
box=$(wait_for_window '^Hushpad$' 30) || fail "no message in the window"
wait_until has_focus "$box" || fail "the message did not get the focus"
xdotool key --clearmodifiers Return
wait_until no_visible_window '^Hushpad$' || fail "Return did not close the message"
clipboard_is "$work/message" || fail "the refusal copied: $(head -c 100 "$work/now")"
wait_until has_focus "$wid" || fail "the main window did not get the focus back"

# --- Two people listed: sealed to both and to the own key; age opens it with each identity.
printf '# Alice\n%s\n# Bob\n%s\n' "$(age-keygen -y "$work/alice")" "$(cat "$work/bob.pub")" >"$recipients"
click "$wid" 58 146 # Encrypt!
sealed_on_clipboard() { clip_get 2>/dev/null | head -n 1 | grep -qx -- '-----BEGIN AGE ENCRYPTED FILE-----'; }
wait_until -t 30 sealed_on_clipboard || fail "Encrypt! did not seal: $(clip_get | head -c 200)"
clip_get >"$work/sealed.age"
for identity in alice bob own; do
    age -d -i "$work/$identity" -o "$work/opened-by-$identity" "$work/sealed.age" 2>"$work/age.log" ||
        fail "age -d -i $identity did not open what Encrypt! sealed: $(cat "$work/age.log")"
    cmp -s "$work/opened-by-$identity" "$work/message" || fail "age -d -i $identity opened something else"
done
close_hushpad Escape
echo "people: opened with the own key, refused for others, sealed to everyone listed and to the own key"
