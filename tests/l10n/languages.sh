#!/usr/bin/env bash
# The programs speak the user's language as gettext picks it: LANGUAGE first (a list, the first
# language with a catalog wins, a region's language takes its language's catalog), then LC_ALL,
# LC_MESSAGES and LANG; English where none has a catalog, and in the C locale, where GNU programs
# give their texts as written whatever LANGUAGE says. The locales of the second part are made by
# the test itself (localedef into a folder of its own, LOCPATH), so that it needs none generated
# on the machine.
#   HUSHPAD=... HUSHPAD_CLI=... languages.sh SOURCE_DIR
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: ${0##*/}: $*" >&2
    exit 1
}
[ -x "$HUSHPAD_CLI" ] || fail "not built: $HUSHPAD_CLI"
[ -x "$HUSHPAD" ] || fail "not built: $HUSHPAD"

# help PROGRAM VARIABLE=VALUE...: PROGRAM --help in exactly that environment.
help() {
    local program=$1
    shift
    env -i PATH="$PATH" "$@" "$program" --help
}
# first_word PROGRAM VARIABLE=VALUE...: the help's first word, "Usage:" as English writes it.
first_word() { help "$@" | head -n 1 | cut -d ' ' -f 1; }

english=$(help "$HUSHPAD_CLI" LANG=C.UTF-8)
[[ $english == "Usage: hushpad-cli "* ]] || fail "the English help starts otherwise: ${english:0:60}"

# Each shipped language's help is its own, and all of it is: no line of the English stays,
# other than the synopsis lines, which name the commands and options as they are.
while read -r language; do
    case $language in '' | '#'*) continue ;; esac
    translated=$(help "$HUSHPAD_CLI" LANG=C.UTF-8 LANGUAGE="$language")
    [ "$translated" != "$english" ] || fail "LANGUAGE=$language: hushpad-cli --help is English"
    same=$(comm -12 <(grep -v '^ *\(hushpad-cli\|printf\)\|^ *$' <<<"$english" | sort -u) \
        <(sort -u <<<"$translated"))
    [ -z "$same" ] || fail "LANGUAGE=$language: lines of hushpad-cli --help left in English:
$same"
    [ "$(help "$HUSHPAD" LANG=C.UTF-8 LANGUAGE="$language")" != "$(help "$HUSHPAD" LANG=C.UTF-8)" ] ||
        fail "LANGUAGE=$language: hushpad --help is English"
done <"$top/po/LINGUAS"

# French puts a no-break space before its colon.
french="Utilisation$(printf '\302\240'):"
check() {
    local expected=$1
    shift
    local got
    got=$(first_word "$HUSHPAD_CLI" "$@")
    [ "$got" = "$expected" ] || fail "with $*: the help begins '$got', expected '$expected'"
}
check Aufruf: LANG=C.UTF-8 LANGUAGE=de
check Aufruf: LANG=C.UTF-8 LANGUAGE=de_AT
check "$french" LANG=C.UTF-8 LANGUAGE=pt:fr:de
check Usage: LANG=C.UTF-8 LANGUAGE=xx
check Usage: LANG=C.UTF-8 LANGUAGE=
check Usage: LANG=C LANGUAGE=de
check Usage: LANGUAGE=de

# A message on the error output, and the exit status as ever.
status=0
said=$(env -i PATH="$PATH" LANG=C.UTF-8 LANGUAGE=de "$HUSHPAD_CLI" frobnicate 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "an unknown command ends with $status in German, not 2"
[[ $said == "hushpad-cli: unbekannter Befehl »frobnicate«; Aufruf: "* ]] ||
    fail "an unknown command in German says: $said"

# The locale variables, with locales of the test's own.
[ -d /usr/share/i18n/locales ] || fail "no locale sources to make locales from (Debian's locales package)"
mkdir -p "$work/locales"
for locale in de_DE fr_FR es_ES; do
    localedef --no-archive -f UTF-8 -i "$locale" "$work/locales/$locale.UTF-8" >/dev/null 2>&1 || true
    [ -f "$work/locales/$locale.UTF-8/LC_MESSAGES/SYS_LC_MESSAGES" ] ||
        fail "localedef did not make $locale.UTF-8"
done
export LOCPATH=$work/locales
check Aufruf: LOCPATH="$LOCPATH" LANG=de_DE.UTF-8
check "$french" LOCPATH="$LOCPATH" LANG=de_DE.UTF-8 LC_MESSAGES=fr_FR.UTF-8
check Uso: LOCPATH="$LOCPATH" LANG=de_DE.UTF-8 LC_MESSAGES=fr_FR.UTF-8 LC_ALL=es_ES.UTF-8
check Aufruf: LOCPATH="$LOCPATH" LC_ALL=es_ES.UTF-8 LANGUAGE=de
check Usage: LOCPATH="$LOCPATH" LANG=xx_XX.UTF-8
echo "languages: the help follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG, English otherwise"
