#!/usr/bin/env bash
# How the real program starts on a real X server with a window manager: its window, frame
# and title bar included, stands centred on the screen. (The toolkit's own options, such as
# -geometry, are refused before it starts: command-line.sh.)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"

quick_help_off

start_hushpad "$XDG_RUNTIME_DIR/hushpad.log"
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The window manager reports the frame around the client as _NET_FRAME_EXTENTS.
frame_known() { xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q '='; }
wait_until frame_known || fail "the window manager gave the window no frame"

# centred_by_frame: the frame's centre is the screen's, to within a pixel.
centred_by_frame() {
    local extents x y width height screen_w screen_h left right top bottom
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r left right top bottom <<<"$extents"
    # xwininfo gives the client's place on the screen; xdotool adds the frame to it.
    local info
    info=$(xwininfo -id "$wid")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/.*Width: *//p' <<<"$info")
    height=$(sed -n 's/.*Height: *//p' <<<"$info")
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    local centre_x2=$((2 * (x - left) + width + left + right))
    local centre_y2=$((2 * (y - top) + height + top + bottom))
    local dx=$((centre_x2 - screen_w)) dy=$((centre_y2 - screen_h))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
wait_until centred_by_frame ||
    fail "the window is not centred: $(xwininfo -id "$wid" | grep -E 'Absolute|Width|Height' | tr -s ' \n' ' '), $(xprop -id "$wid" _NET_FRAME_EXTENTS)"


close_hushpad Escape
