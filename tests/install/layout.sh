#!/usr/bin/env bash
# What `cmake --install` put in place: exactly the expected files with their modes, icons of
# the sizes their folders promise, a menu entry and metainfo that point at each other and at
# the icon, and the project's own README and licence.
#   layout.sh SOURCE_DIR STAGE_DIR VERSION
set -euo pipefail
. "$(dirname "$0")/lib.sh"
source_dir=$1 stage=$2 version=$3
[ -d "$stage/usr" ] || fail "nothing installed in $stage"

diff -u <(expected_files) <(files_under "$stage") >&2 ||
    fail "the installed files differ from the expected ones (- expected, + installed)"

while read -r file; do
    case $file in
    usr/bin/*) want=755 ;;
    *) want=644 ;;
    esac
    mode=$(stat -c %a "$stage/$file")
    [ "$mode" = "$want" ] || fail "$file has mode $mode, expected $want"
done < <(expected_files)

# PNG: the 8-byte signature, then the IHDR chunk with width and height as 32-bit big-endian.
png_size() {
    local header
    header=$(od -An -tx1 -N24 "$1" | tr -d ' \n')
    [ "${header:0:16}" = 89504e470d0a1a0a ] || return 1
    echo "$((16#${header:32:8}))x$((16#${header:40:8}))"
}
for size in "${ICON_SIZES[@]}"; do
    png=$stage/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    got=$(png_size "$png") || fail "$png is not a PNG image"
    [ "$got" = "${size}x${size}" ] || fail "$png is $got, expected ${size}x${size}"
done
# The panel sizes are drawn for their pixel grid: only corners and curves are partly
# transparent, well under a tenth of the icon (a scaled drawing has a fifth and more).
/usr/bin/python3 "$(dirname "$0")/icon-sharpness" 8 \
    "$stage/usr/share/icons/hicolor/22x22/apps/$APP_ID.png" \
    "$stage/usr/share/icons/hicolor/24x24/apps/$APP_ID.png" || fail "a panel-size icon is blurred"
svg=$stage/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg
grep -q '<svg' "$svg" || fail "$svg is not an SVG image"

desktop=$stage/usr/share/applications/$APP_ID.desktop
check_key() {
    local got
    got=$(desktop_value "$desktop" "$1" "${3:-Desktop Entry}")
    [ "$got" = "$2" ] || fail "$1 in the desktop entry's ${3:-Desktop Entry} is '$got', expected '$2'"
}
check_key Type Application
check_key Name Hushpad
check_key Exec hushpad
check_key Icon "$APP_ID"
check_key Categories 'Utility;Security;'
check_key StartupNotify true
# A launcher's menu offers the two commands; a desktop that activates over D-Bus asks the
# session bus, the others run Exec.
check_key Actions 'encrypt;decrypt;'
check_key Name 'Encrypt the clipboard' 'Desktop Action encrypt'
check_key Exec 'hushpad --encrypt' 'Desktop Action encrypt'
check_key Name 'Decrypt the clipboard' 'Desktop Action decrypt'
check_key Exec 'hushpad --decrypt' 'Desktop Action decrypt'
check_key DBusActivatable true
service=$stage/usr/share/dbus-1/services/$APP_ID.service
[ "$(cat "$service")" = "$(printf '[D-BUS Service]\nName=%s\nExec=/usr/bin/hushpad' "$APP_ID")" ] ||
    fail "the D-Bus service does not start /usr/bin/hushpad as $APP_ID: $(cat "$service")"
for key in GenericName Comment Keywords; do
    [ -n "$(desktop_value "$desktop" "$key")" ] || fail "the desktop entry has no $key"
done

metainfo=$stage/usr/share/metainfo/$APP_ID.metainfo.xml
expect_in_metainfo() {
    grep -qF "$1" "$metainfo" || fail "the metainfo lacks $1"
}
expect_in_metainfo "<id>$APP_ID</id>"
expect_in_metainfo "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>"
expect_in_metainfo "<project_license>MIT</project_license>"
expect_in_metainfo "<release version=\"$version\""
expect_in_metainfo "<content_rating type=\"oars-1.1\""
expect_in_metainfo "https://hushpad.example/"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo shows no screenshot"
# The screenshot is the README's picture, which docs_main_window_picture holds to what the build
# draws of the real window.
expect_in_metainfo '<image type="source">https://hushpad.example/docs/main-window.png</image>'
grep -qF '![The main window](docs/main-window.png)' "$source_dir/README.md" ||
    fail "the README does not show docs/main-window.png"
[ -f "$source_dir/docs/main-window.png" ] || fail "docs/main-window.png is not in the tree"
! grep -n '@[A-Z_]*@' "$metainfo" >&2 || fail "the metainfo has placeholders left"

for file in README.md LICENSE; do
    cmp -s "$source_dir/$file" "$stage/usr/share/doc/hushpad/$file" ||
        fail "share/doc/hushpad/$file is not the project's $file"
done
grep -q '^MIT License$' "$source_dir/LICENSE" || fail "LICENSE is not the MIT licence"
grep -q 'MIT' "$source_dir/README.md" || fail "the README does not name the licence"
gzip -t "$stage/usr/share/doc/hushpad/changelog.gz" || fail "changelog.gz is not gzip data"
zcat "$stage/usr/share/doc/hushpad/changelog.gz" | head -n 1 | grep -qF "hushpad ($version)" ||
    fail "the changelog does not start with version $version"
echo "layout: $(expected_files | wc -l) files in place"
