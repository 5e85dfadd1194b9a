#!/usr/bin/env bash
# Builds the Debian package once, for the checks that read it, as a packager does: from a
# copy of the source tree, with dpkg-buildpackage, then the source package beside it.
#   package-build.sh SOURCE_DIR OUT_DIR
# OUT_DIR gets hushpad_VERSION_ARCH.deb, hushpad_VERSION.dsc with its tarball, and
# build.log. The tests themselves are left out of this build (nocheck): ./test runs them.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
source=$1 out=$2
rm -rf "$out"
tree=$out/src/hushpad

copy_tree "$source" "$tree"

# The source package first, from the tree as it came, before the build adds to it.
(cd "$out/src" && dpkg-source -b hushpad) >"$out/build.log" 2>&1 ||
    fail "dpkg-source could not build the source package (see $out/build.log)"
(
    cd "$tree"
    # At a lower priority: the tests that run beside it wait on windows and clocks.
    DEB_BUILD_OPTIONS="nocheck noddebs parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck \
        nice -n 10 dpkg-buildpackage -us -uc -b
) >>"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    fail "dpkg-buildpackage failed (the whole log: $out/build.log)"
}
mv "$out/src"/hushpad_*.deb "$out/src"/hushpad_*.dsc "$out/src"/hushpad_*.tar.* "$out/"

# Every compile and link got Debian's hardening flags: the fortified functions and a stack
# protector on each compile, immediate binding on each link. lintian reads the binaries, but
# cannot tell a program whose calls have no checked form from one built without the flags.
compiles=$(grep -E '/c\+\+ .* -c ' "$out/build.log") || fail "no compile commands in the log"
links=$(grep -E '/c\+\+ .* -o \.\./hushpad(-cli)? ' "$out/build.log") || fail "no link commands in the log"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong; do
    if grep -vF -- "$flag" <<<"$compiles" >&2; then fail "compiled without $flag (above)"; fi
done
[ "$(wc -l <<<"$links")" -eq 2 ] || fail "expected the links of hushpad and hushpad-cli: $links"
if grep -vF -- '-Wl,-z,now' <<<"$links" >&2; then fail "linked without -z now (above)"; fi
echo "package-build: $(cd "$out" && ls hushpad_*)"
