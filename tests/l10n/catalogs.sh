#!/usr/bin/env bash
# Every text the sources mark is translated in every catalog po/LINGUAS lists, none of them left
# fuzzy, and each translated format takes the values its English one takes (msgfmt --check);
# no catalog keeps texts the sources no longer have; and every note to translators in the sources
# reaches them (xgettext takes one only from the lines right above its text).
#   catalogs.sh SOURCE_DIR
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: ${0##*/}: $*" >&2
    exit 1
}

"$top/po/extract" "$work/hushpad.pot" || fail "po/extract could not gather the texts"
texts=$(grep -c '^msgid ' "$work/hushpad.pot")
# (The folders po/extract gathers from.)
(cd "$top" && find app cli common platform res seal strength ui \( -name '*.cpp' -o -name '*.h' \) \
    -exec grep -hoE '// TRANSLATORS:.*' {} + || true) | sed 's|^// |#. |' | LC_ALL=C sort -u >"$work/notes"
grep -E '^#\. TRANSLATORS:' "$work/hushpad.pot" | LC_ALL=C sort -u >"$work/notes-kept"
lost=$(LC_ALL=C comm -23 "$work/notes" "$work/notes-kept")
[ -z "$lost" ] || fail "notes to translators that xgettext does not attach to their text (put each
on the line right above the Tr, TrPlural, TrIn or N_ it explains):
$lost"
languages=0
while read -r language; do
    case $language in '' | '#'*) continue ;; esac
    languages=$((languages + 1))
    po=$top/po/$language.po
    [ -f "$po" ] || fail "po/LINGUAS lists $language, but there is no po/$language.po"
    msgfmt --check --output-file=/dev/null "$po" 2>"$work/check" ||
        fail "po/$language.po does not build: $(cat "$work/check")"
    # Untranslated and fuzzy entries count as missing.
    msgcmp "$po" "$work/hushpad.pot" 2>"$work/missing" ||
        fail "po/$language.po lacks translations (cmake --build build --target po-update, then translate):
$(grep -v '^msgcmp' "$work/missing" | head -40)"
    msgcmp --use-untranslated "$work/hushpad.pot" "$po" 2>"$work/extra" ||
        fail "po/$language.po has texts the sources no longer show:
$(grep -v '^msgcmp' "$work/extra" | head -20)"
    grep -q "^\"Language: $language\\\\n\"" "$po" || fail "po/$language.po does not name its language"
done <"$top/po/LINGUAS"
[ "$languages" -gt 0 ] || fail "po/LINGUAS lists no language"
echo "catalogs: $((texts - 1)) texts, translated in each of $languages languages"
