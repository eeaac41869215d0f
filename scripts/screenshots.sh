#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes PNG screenshots of Quorvane's windows under a virtual X display:
#
#     scripts/screenshots.sh FOLDER [BUILD_FOLDER]
#
# writes FOLDER/main-window.png, main-window-choosing.png, about.png and
# help.png, and the same at scale 2, as a screen of high density shows them,
# as main-window-scale-2.png and so on; at scale 1 also main-not-a-logo.png
# (the question a photo chosen as a logo gets) and main-made-logo.png (the
# logo made of it). The program runs on a fresh demo
# (its own drive map and home folder in a temporary folder) for each scale,
# is driven with the mouse as a user would drive it, and leaves nothing
# behind. BUILD_FOLDER (build/default when not given) is configured and
# built first.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
    echo "usage: $0 FOLDER [BUILD_FOLDER]" >&2
    exit 2
fi
out=$(realpath -m "$1")
build=$(realpath -m "${2:-build/default}")
mkdir -p "$out"

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorvane quorvane-demo-drive quorvane-logo-sample-photo >/dev/null

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, room enough for the windows at scale 2.
source scripts/xvfb.sh
start_xvfb 2560x1600x24

# The id of the visible window with exactly this caption, once it shows.
window_named() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    echo "no window \"$1\" showed" >&2
    exit 1
}

# A click (or, with a third argument, a double-click) at a point of a
# window's layout, its menu bar included: the screen shows it at $scale
# times its place.
click_in() {
    local id=$1 x=$2 y=$3 repeat=${4:-1}
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + x * scale + scale / 2)) $((Y + y * scale + scale / 2)) click --repeat "$repeat" --delay 120 1
    sleep 0.4
}

shoot() {
    sleep 0.3
    import -window "$1" "$out/$2$suffix.png"
    echo "wrote $out/$2$suffix.png"
}

# One run of the program on a fresh demo at a scale; its screenshots end in
# the suffix given.
run_at_scale() {
    scale=$1
    suffix=$2
    local demo=$work/demo-$scale
    "$build/demo/quorvane-demo-drive" "$demo"
    # A photo beside the demo's logos, 640 x 480 in 24-bit colour, which the
    # boot screen cannot show: the project's own sample photo, made a bitmap.
    "$build/quorvane-logo/quorvane-logo-sample-photo" "$work/photo.png" 640 480
    convert "$work/photo.png" "BMP3:$demo/drive_c/logos/photo.bmp"
    (cd "$demo/drive_c/Quorvane" && XDG_CONFIG_HOME="$demo/config" QUORVANE_SCALE=$scale exec "$build/quorvane") &
    program_pid=$!

    # The menu bar is 19 pixels high above the main window's client area;
    # the controls' places are those of the window's layout.
    local bar=19 main about help
    main=$(window_named 'Quorvane \(v1\.0\)')
    sleep 0.5
    shoot "$main" main-window

    # Choosing: double-click the shutting-down logo, which marks it, go up to
    # c:\, into the folder of bitmaps (the first folder below c:\) and pick
    # its first file.
    click_in "$main" $((184 + 80)) $((bar + 192 + 80)) 2
    click_in "$main" $((96 + 40)) $((bar + 32 + 2 + 8)) 2
    click_in "$main" $((96 + 60)) $((bar + 32 + 2 + 16 + 8)) 2
    click_in "$main" $((272 + 40)) $((bar + 16 + 2 + 6))
    shoot "$main" main-window-choosing

    if [ "$scale" = 1 ]; then
        # The photo, the second file, chosen for the start-up logo too: OK
        # asks first; Enter makes a logo of it, written over both marked
        # logos.
        click_in "$main" $((16 + 76)) $((bar + 192 + 80)) 2
        click_in "$main" $((272 + 40)) $((bar + 16 + 2 + 13 + 6))
        click_in "$main" $((448 + 36)) $((bar + 48 + 16))
        sleep 0.3
        import -window root -trim +repage "$out/main-not-a-logo.png"
        echo "wrote $out/main-not-a-logo.png"
        xdotool key Return
        sleep 0.5
        cmp -s "$demo/drive_c/logo.sys" "$demo/drive_c/windows/logow.sys" \
            || { echo "the logo made was not written over both marked logos" >&2; exit 1; }
        [ "$(stat -c %s "$demo/drive_c/logo.sys")" -eq 129078 ] \
            || { echo "the logo made is not 320 x 400 pixels in 256 colours" >&2; exit 1; }
        shoot "$main" main-made-logo
    fi

    # About and Help, from the menu bar: E_xit, _About, _Help side by side.
    click_in "$main" 50 9
    about=$(window_named 'About Quorvane')
    shoot "$about" about
    click_in "$about" $((80 + 52)) $((144 + 16))

    click_in "$main" 88 9
    help=$(window_named 'Help For Quorvane')
    shoot "$help" help
    click_in "$help" $((144 + 64)) $((152 + 16))

    # Exit: the program closes down and ends.
    click_in "$main" 12 9
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "the program did not end on Exit" >&2
        exit 1
    fi
    wait "$program_pid" || true
    program_pid=""
}

run_at_scale 1 ""
run_at_scale 2 -scale-2
