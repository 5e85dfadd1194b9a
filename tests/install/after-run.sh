#!/usr/bin/env bash
# What ./run builds is enough to install: in a copy of the tree, build what ./run builds
# (scripts/setup run, which installs nothing when the packages are there), then
# `cmake --install` to a staging prefix. It must succeed and leave a whole install with its
# manifest, icons and man pages included.
#   after-run.sh SOURCE_DIR WORK_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
source=$1 work=$2
rm -rf "$work"
tree=$work/hushpad prefix=$work/prefix
copy_tree "$source" "$tree"

# At a lower priority: the tests that run beside it wait on windows and clocks.
nice -n 10 "$tree/scripts/setup" run >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    fail "scripts/setup run failed (the whole log: $work/build.log)"
}
cmake --install "$tree/build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "cmake --install failed after what ./run builds"
}
[ -s "$tree/build/install_manifest.txt" ] || fail "the install left no install_manifest.txt"

for size in "${ICON_SIZES[@]}"; do
    [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" ] ||
        fail "the ${size} px icon was not installed"
done
for page in hushpad hushpad-cli; do
    [ -s "$prefix/share/man/man1/$page.1.gz" ] || fail "the man page $page(1) was not installed"
done
[ -x "$prefix/bin/hushpad" ] && [ -x "$prefix/bin/hushpad-cli" ] ||
    fail "the programs were not installed"
echo "after-run: installed $(wc -l <"$tree/build/install_manifest.txt") files"
