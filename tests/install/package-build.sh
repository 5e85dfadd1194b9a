#!/usr/bin/env bash
# Builds the Debian package once, into a fresh folder, for the checks that read it.
#   package-build.sh CPACK BUILD_DIR OUT_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cpack=$1 build=$2 out=$3
keep_install_manifest "$build"
rm -rf "$out"
cd "$build"
"$cpack" -G DEB -B "$out" --config "$build/CPackConfig.cmake"
