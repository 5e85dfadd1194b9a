#!/usr/bin/env bash
# lintian on the package: no errors and no warnings. lintian unpacks what it checks, so as
# root it runs as nobody, on a copy in a folder of its own.
#   lintian.sh PACKAGE_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
packages=("$1"/hushpad_*.deb)
[ -f "${packages[0]}" ] || fail "no package in $1"
[ ${#packages[@]} -eq 1 ] || fail "more than one package in $1: ${packages[*]}"

options=('--fail-on=error,warning' --display-info --pedantic)
if [ "$(id -u)" -eq 0 ]; then
    # Under /tmp, which nobody can reach whatever TMPDIR says.
    work=$(mktemp -d /tmp/hushpad-lintian.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    cp "${packages[0]}" "$work/"
    chown -R nobody "$work"
    cd "$work"
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
        env HOME="$work" TMPDIR="$work" lintian "${options[@]}" "$work/${packages[0]##*/}"
else
    lintian "${options[@]}" "${packages[0]}"
fi || fail "lintian found errors or warnings (above)"
echo "lintian: no errors or warnings on ${packages[0]##*/}"
