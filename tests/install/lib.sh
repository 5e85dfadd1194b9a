# shellcheck shell=bash
# Shared by the install and package checks:
#
#   . "$(dirname "$0")/lib.sh"
#
# The facts below are what a user of the installed program relies on, written out here on
# purpose rather than read from the build, so that a change to the install rules shows up.

APP_ID=example.hushpad.Hushpad
ICON_SIZES=(16 22 24 32 48 64 128 256)

fail() {
    echo "FAIL: ${0##*/}: $*" >&2
    exit 1
}

# The files an installation to /usr holds, relative to /, sorted.
expected_files() {
    local size
    {
        echo usr/bin/hushpad
        echo usr/bin/hushpad-cli
        echo "usr/share/applications/$APP_ID.desktop"
        echo usr/share/bash-completion/completions/hushpad
        echo usr/share/bash-completion/completions/hushpad-cli
        echo "usr/share/dbus-1/services/$APP_ID.service"
        echo usr/share/doc/hushpad/LICENSE
        echo usr/share/doc/hushpad/README.md
        echo usr/share/doc/hushpad/changelog.gz
        echo usr/share/doc/hushpad/copyright
        for size in "${ICON_SIZES[@]}"; do
            echo "usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
        done
        echo usr/share/fish/vendor_completions.d/hushpad-cli.fish
        echo usr/share/fish/vendor_completions.d/hushpad.fish
        echo "usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"
        echo usr/share/man/man1/hushpad-cli.1.gz
        echo usr/share/man/man1/hushpad.1.gz
        echo "usr/share/metainfo/$APP_ID.metainfo.xml"
        echo usr/share/zsh/vendor-completions/_hushpad
        echo usr/share/zsh/vendor-completions/_hushpad-cli
    } | LC_ALL=C sort
}

# The files under a folder, relative to it, sorted; anything that is not a plain file (a
# link, a device) shows up with its type so that it cannot pass for one.
files_under() {
    (cd "$1" && find . -type f -printf '%P\n' -o ! -type d -printf '%P (of type %y)\n') |
        LC_ALL=C sort
}

# copy_tree SOURCE DEST: the files of the project into DEST, without build folders or
# anything else lying about, as a fresh clone would have them.
copy_tree() {
    mkdir -p "$2"
    if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$1" ls-files -z --cached --others --exclude-standard |
            (cd "$1" && xargs -0 cp --parents -t "$2")
    else
        tar -C "$1" --exclude='./build*' --exclude='./obj-*' --exclude=./.git -cf - . |
            tar -C "$2" -xf -
    fi
}

# The value of a key in a desktop entry's [Desktop Entry] group, or in GROUP.
desktop_value() {
    awk -F= -v key="$2" -v want="[${3:-Desktop Entry}]" '
        /^\[/ { group = $0 }
        group == want && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# keep_install_manifest BUILD_DIR: puts the build folder's install_manifest.txt back as it
# was when the script ends. cmake --install rewrites it, and it is what a user
# who installed from this folder uninstalls with.
keep_install_manifest() {
    _manifest=$1/install_manifest.txt
    _saved_manifest=
    if [ -e "$_manifest" ]; then
        _saved_manifest=$(mktemp)
        cp -p "$_manifest" "$_saved_manifest"
    fi
    trap _restore_install_manifest EXIT
}
_restore_install_manifest() {
    if [ -n "$_saved_manifest" ]; then
        mv -f "$_saved_manifest" "$_manifest"
    else
        rm -f "$_manifest"
    fi
}
