#!/usr/bin/env bash
# Installs the build into a fresh folder, as a packager does: DESTDIR=STAGE cmake --install.
#   stage.sh CMAKE BUILD_DIR STAGE_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cmake=$1 build=$2 stage=$3
keep_install_manifest "$build"
rm -rf "$stage"
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr
