#!/usr/bin/env bash
# The Debian package: its name, its control fields, the same files as `cmake --install` to
# /usr, a machine-readable copyright file, binaries with immediate binding, and a hushpad-cli
# that runs from an unpacked copy.
#   package.sh PACKAGE_DIR STAGE_DIR VERSION
set -euo pipefail
. "$(dirname "$0")/lib.sh"
out=$1 stage=$2 version=$3
arch=$(dpkg --print-architecture)
deb=$out/hushpad_${version}_$arch.deb
[ -f "$deb" ] || fail "no $deb; the folder holds: $(ls "$out")"

field() { dpkg-deb --field "$deb" "$1"; }
expect_field() {
    local got
    got=$(field "$1")
    [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}
expect_field Package hushpad
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section utils
expect_field Priority optional
expect_field Maintainer 'Hushpad developers <maintainers@hushpad.example>'
expect_field Homepage https://hushpad.example/

# Depends: what dpkg-shlibdeps found in the binaries, and what no library can tell it.
depends=$(field Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libssl3 fonts-liberation2 \
    qt6-qpa-plugins libsecret-1-0 libzxcvbn0; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

# Without an X server, only Qt's Wayland plugin can open the window; Qt's own texts (the line
# edits' menu, the names of keys) come in the user's language with Qt's translations.
expect_field Recommends 'qt6-wayland, qt6-translations-l10n'

# Debian's form: a synopsis line, then the long text, each line indented by one space and
# an empty line written as " .".
description=$(dpkg-deb --info "$deb" control | sed -n '/^Description:/,/^[A-Z][A-Za-z-]*:/p' |
    sed '$ { /^[A-Z][A-Za-z-]*:/d }')
synopsis=$(head -n 1 <<<"$description")
synopsis=${synopsis#Description: }
[ ${#synopsis} -le 80 ] || fail "the synopsis is longer than 80 characters: $synopsis"
long=$(tail -n +2 <<<"$description")
[ "$(wc -l <<<"$long")" -ge 2 ] || fail "the description has no long text: $description"
if grep -nv '^ ' <<<"$long" >&2; then fail "long description lines must start with a space"; fi
if grep -n '^ *$' <<<"$long" >&2; then fail "an empty description line must be ' .'"; fi

# cmake --install's files, no more and no fewer.
diff -u <(files_under "$stage") <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./||; /[^/]$/p' | LC_ALL=C sort) >&2 ||
    fail "the package's files differ from cmake --install's (- expected, + packaged)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

copyright=$work/root/usr/share/doc/hushpad/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not give the MIT (Expat) licence"

for program in hushpad hushpad-cli; do
    readelf -d "$work/root/usr/bin/$program" | grep -Eq '\(FLAGS(_1)?\).* NOW' ||
        fail "$program is not bound at start (-z now)"
done

cli=$work/root/usr/bin/hushpad-cli
got=$("$cli" --version) || fail "the packaged hushpad-cli --version failed"
[ "$got" = "hushpad-cli $version" ] || fail "the packaged hushpad-cli says '$got'"

echo "package: ${deb##*/}, Depends: $depends"
