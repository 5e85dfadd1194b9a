#!/usr/bin/env bash
# The installed desktop data as the desktop's own tools read it: desktop-file-validate,
# appstreamcli, and man with its warnings on, each page holding the sections a reader
# looks for.
#   validate.sh STAGE_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
stage=$1
export LC_ALL=C.UTF-8

desktop=$stage/usr/share/applications/$APP_ID.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
# Hints are suggestions; errors and warnings are not.
if grep -E '(error|warning):' <<<"$report" >&2; then
    fail "desktop-file-validate found problems in $desktop"
fi

metainfo=$stage/usr/share/metainfo/$APP_ID.metainfo.xml
report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $report"

for page in hushpad hushpad-cli; do
    file=$stage/usr/share/man/man1/$page.1.gz
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man cannot show $page.1"
    [ -z "$warnings" ] || fail "man warns on $page.1: $warnings"
    # The NAME line as whatis and apropos index it.
    name=$(lexgrog "$file") || fail "lexgrog cannot parse the NAME section of $page.1"
    [[ $name == *": \"$page - "* ]] || fail "unexpected NAME line of $page.1: $name"
    text=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEY 'EXIT STATUS' FILES ENVIRONMENT EXAMPLES; do
        grep -qx "$section" <<<"$text" || fail "$page.1 has no $section section"
    done
    grep -qF 'Tallowmere/Hushpad.reg' <<<"$text" || fail "$page.1 does not name the settings file"
    ! grep -n '@[A-Z_]*@' <<<"$text" >&2 || fail "$page.1 has placeholders left"
done
echo "validate: desktop entry, metainfo and both man pages are clean"
