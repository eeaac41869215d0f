#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's entry as a user meets it from a terminal: --help and
# --version, a wrong argument, no display, a second start from the same home
# folder, and a run that writes nothing in the home folder but the drive map;
# the launcher's --help and --version; the manual pages' footers. Usage:
# entry_test.sh PATH-TO-QUORVANE PATH-TO-QUORVANE-LAUNCH
set -uo pipefail
quorvane=$(realpath "$1")
launcher=$(realpath "$2")
machines=$(realpath "$3")
sample_io_sys=$(realpath "$4")
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'kill $first 2>/dev/null; rm -rf "$scratch"' EXIT
first=""

# --help and --version print to standard output and end at once, with
# nothing written anywhere.
mkdir -p "$scratch/home/empty"
out=$(cd "$scratch/home/empty" && env -u DISPLAY HOME="$scratch/home/empty" XDG_CONFIG_HOME= "$quorvane" --help) ||
    fail "--help exited with $?"
grep -q '^Usage: quorvane \[--help | --version\]$' <<<"$out" || fail "--help printed: $out"
out=$(env -u DISPLAY "$quorvane" --version) || fail "--version exited with $?"
[ "$out" = "quorvane 1.0" ] || fail "--version printed: $out"
env -u DISPLAY "$quorvane" --frobnicate 2>"$scratch/err" >/dev/null
status=$?
[ $status -eq 2 ] || fail "an unknown argument exited with $status"
grep -q "unknown argument '--frobnicate'" "$scratch/err" || fail "an unknown argument said: $(cat "$scratch/err")"
# An argument after --help or --version is the one named.
for first_argument in --help --version; do
    env -u DISPLAY "$quorvane" "$first_argument" extra 2>"$scratch/err" >/dev/null
    status=$?
    [ $status -eq 2 ] || fail "$first_argument extra exited with $status"
    grep -q "unknown argument 'extra'" "$scratch/err" || fail "$first_argument extra said: $(cat "$scratch/err")"
done

# The launcher answers --help and --version with no drive map made, and no
# home either.
mkdir -p "$scratch/bin" "$scratch/home/fresh"
cp "$launcher" "$scratch/bin/quorvane-launch"
ln -s "$quorvane" "$scratch/bin/quorvane"
ln -s "$machines" "$scratch/bin/quorvane-machines"
out=$(env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$scratch/home/fresh" "$scratch/bin/quorvane-launch" --help) ||
    fail "quorvane-launch --help exited with $?"
grep -q '^Usage: quorvane-launch \[--help | --version | --machines | --choose | PATH | ARGUMENT...\]$' <<<"$out" ||
    fail "quorvane-launch --help printed: $out"
out=$(env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$scratch/home/fresh" "$scratch/bin/quorvane-launch" --version) ||
    fail "quorvane-launch --version exited with $?"
[ "$out" = "quorvane 1.0" ] || fail "quorvane-launch --version printed: $out"
[ -z "$(ls -A "$scratch/home/fresh")" ] || fail "the launcher's --help or --version wrote: $(find "$scratch/home/fresh" -mindepth 1)"

# The manual pages name the program alike in their footers.
pages=$(dirname "$launcher")
for page in "$pages/quorvane.1" "$pages/quorvane-launch.1" "$pages/../quorvane-logo/quorvane-logo.1"; do
    footer=$(grep '^\.TH ' "$page" | awk -F'"' '{ print $4 }')
    [ "$footer" = "Quorvane 1.0" ] || fail "$(basename "$page") has the footer '$footer'"
done

# Without a display: a message, a failure, and nothing written in the home
# (the drive map is made only once the windows can be shown).
(cd "$scratch/home/empty" && env -u DISPLAY HOME="$scratch/home/empty" XDG_CONFIG_HOME= "$quorvane") 2>"$scratch/err"
status=$?
[ $status -eq 1 ] || fail "with no display the program exited with $status"
grep -q "no X display" "$scratch/err" || fail "with no display it said: $(cat "$scratch/err")"
[ -z "$(ls -A "$scratch/home/empty")" ] || fail "with no display it wrote: $(find "$scratch/home/empty" -mindepth 1)"

# A second start from the home folder of a running copy steps aside; one
# from another folder runs.
if [ -n "${DISPLAY:-}" ]; then
    mkdir -p "$scratch/config/quorvane/dosdevices" "$scratch/c/home" "$scratch/c/other"
    ln -s "$scratch/c" "$scratch/config/quorvane/dosdevices/c:"
    : >"$scratch/c/home/logo.dat"
    : >"$scratch/c/other/logo.dat"
    export XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home/empty
    (cd "$scratch/c/home" && exec "$quorvane") &
    first=$!
    for _ in $(seq 100); do
        xdotool search --sync --onlyvisible --pid "$first" --name 'Quorvane' >/dev/null 2>&1 && break
        sleep 0.1
    done
    (cd "$scratch/c/home" && timeout 10 "$quorvane")
    status=$?
    [ $status -eq 0 ] || fail "a second start from the same folder exited with $status"
    kill -0 "$first" 2>/dev/null || fail "the first copy ended"
    (cd "$scratch/c/other" && timeout 3 "$quorvane")
    status=$?
    [ $status -eq 124 ] || fail "a start from another folder did not run (status $status)"
fi

# A run writes nothing in the home folder but the drive map: FLTK keeps
# no preference files of its own there either. The window gets the focus
# and keys, which is when FLTK would first have read them.
if [ -n "${DISPLAY:-}" ]; then
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""
    home=$scratch/home/clean
    mkdir -p "$home/.config/quorvane/dosdevices"
    ln -s "$scratch/c" "$home/.config/quorvane/dosdevices/c:"
    ln -s / "$home/.config/quorvane/dosdevices/z:"
    before=$(cd "$home" && find . | sort)
    (cd "$scratch/c/home" && env -u XDG_CONFIG_HOME HOME="$home" "$quorvane") &
    first=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^Quorvane \(v1\.0\)$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "the window of a run in a clean home did not show"
    xdotool key --window "$window" Tab space Escape 2>/dev/null
    sleep 0.5
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""
    after=$(cd "$home" && find . | sort)
    [ "$before" = "$after" ] || fail "a run wrote in the home folder: $(diff <(echo "$before") <(echo "$after") | grep '^>')"
fi

# The window's size on the screen follows the scale: QUORVANE_SCALE, then
# GDK_SCALE, then the screen (the virtual screen of the tests says 100 dpi by
# its size, which is scale 1; controls_window_test reads Xft.dpi).
if [ -n "${DISPLAY:-}" ]; then
    size_with() {
        (cd "$scratch/c/home" && exec env "$@" "$quorvane") &
        first=$!
        local window="" geometry=""
        for _ in $(seq 100); do
            window=$(xdotool search --onlyvisible --name '^Quorvane \(v1\.0\)$' 2>/dev/null | head -n 1)
            [ -n "$window" ] && break
            sleep 0.1
        done
        [ -n "$window" ] && geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
        kill "$first" 2>/dev/null
        wait "$first" 2>/dev/null
        first=""
        echo "$geometry"
    }
    for case in "528x403 -u QUORVANE_SCALE -u GDK_SCALE" "1056x806 QUORVANE_SCALE=2" "1056x806 -u QUORVANE_SCALE GDK_SCALE=2" \
        "528x403 QUORVANE_SCALE=1 GDK_SCALE=2" "528x403 -u GDK_SCALE QUORVANE_SCALE=huge"; do
        read -r expected settings <<<"$case"
        # shellcheck disable=SC2086 # the settings are words for env
        got=$(size_with $settings)
        [ "$got" = "$expected" ] || fail "with $settings the window is '$got', not $expected"
    done
fi

# The desktop entry is valid and offers the program for the disk images
# shared-mime-info knows, handing the file to the launcher.
entry=$(dirname "$launcher")/quorvane.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refused the desktop entry"
grep -qx 'Exec=quorvane-launch %f' "$entry" || fail "the desktop entry does not give the launcher the file: $(grep '^Exec=' "$entry")"
for type in application/x-raw-disk-image application/x-raw-floppy-disk-image application/x-qemu-disk \
    application/x-qed-disk application/x-vdi-disk application/x-vhd-disk application/x-vhdx-disk application/x-vmdk-disk; do
    grep '^MimeType=' "$entry" | tr ';=' '\n\n' | grep -qx "$type" || fail "the desktop entry does not declare $type"
done

# Disk images of Windows 98 made here: FAT, IO.SYS with its start-up
# screen, WINDOWS; the first has a start-up logo of one colour, red.
red_bitmap() {
    printf 'BM\x36\xf8\x01\x00\x00\x00\x00\x00\x36\x04\x00\x00'
    printf '\x28\x00\x00\x00\x40\x01\x00\x00\x90\x01\x00\x00\x01\x00\x08\x00\x00\x00\x00\x00\x00\xf4\x01\x00'
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00'
    printf '\x00\x00\xff\x00'
    head -c $((255 * 4 + 320 * 400)) /dev/zero
}
windows_image() {
    mkfs.fat -C -F 12 -n "$2" "$1" 1440 >/dev/null &&
        mcopy -i "$1" "$scratch/io.sys" ::IO.SYS && mmd -i "$1" ::WINDOWS
}
"$sample_io_sys" "$scratch/io.sys" "$scratch/screen.bmp" || fail "the sample IO.SYS was not made"
red_bitmap >"$scratch/red.bmp"
mkdir -p "$scratch/vms"
windows_image "$scratch/vms/win98.img" WIN98 && mcopy -i "$scratch/vms/win98.img" "$scratch/red.bmp" ::LOGO.SYS ||
    fail "the first image was not made"
windows_image "$scratch/vms/games.img" GAMES || fail "the second image was not made"
printf 'not a disk image\n' >"$scratch/notes.txt"

# The main window of a run, and a pixel of it (RGB, as "#RRGGBB").
main_window() {
    local window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^Quorvane \(v1\.0\)$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    echo "$window"
}
pixel_of() {
    xwd -id "$1" -silent | convert xwd:- -crop "1x1+$2+$3" +repage txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

if [ -n "${DISPLAY:-}" ]; then
    # Open With on a fresh home: c: is linked to the image, the launcher
    # says it was not linked before, and the window shows the image's logo.
    fresh=$scratch/home/open
    mkdir -p "$fresh"
    (cd "$scratch" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$fresh" QUORVANE_SCALE=1 \
        "$scratch/bin/quorvane-launch" vms/win98.img 2>"$scratch/open.err") &
    first=$!
    window=$(main_window)
    [ -n "$window" ] || fail "opening a disk image showed no window: $(cat "$scratch/open.err")"
    link=$(readlink "$fresh/.config/quorvane/dosdevices/c:")
    [ "$link" = "$scratch/vms/win98.img" ] || fail "opening a disk image linked c: to '$link'"
    grep -q "c: now links to $scratch/vms/win98.img (before, c: was not linked)" "$scratch/open.err" ||
        fail "opening a disk image said: $(cat "$scratch/open.err")"
    # The start-up preview, at the middle of its box below the menu bar.
    [ -n "$window" ] && sleep 0.5 && shown=$(pixel_of "$window" 92 291)
    [ "${shown:-}" = "#FF0000" ] || fail "the start-up preview shows ${shown:-nothing}, not the image's red logo"
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""
    # The backup of that drive holds the image's own logo.
    mcopy -n -i "$scratch/vms/win98.img" ::LOGO.SYS "$scratch/logo.out" 2>/dev/null
    cmp -s "$scratch/logo.out" "$fresh/.local/share/quorvane/original/logo.sys" ||
        fail "the backup does not hold the image's logo"

    # Another image: the launcher says what c: was.
    (cd "$scratch" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$fresh" \
        "$scratch/bin/quorvane-launch" "$scratch/vms/games.img" 2>"$scratch/open.err") &
    first=$!
    [ -n "$(main_window)" ] || fail "opening a second disk image showed no window"
    grep -q "c: now links to $scratch/vms/games.img (before, c: linked to $scratch/vms/win98.img)" "$scratch/open.err" ||
        fail "opening a second image said: $(cat "$scratch/open.err")"
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""
fi

# A file that is no disk image is refused with the reason, nothing linked.
refused=$scratch/home/refused
mkdir -p "$refused"
env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$refused" "$scratch/bin/quorvane-launch" "$scratch/notes.txt" \
    2>"$scratch/refused.err"
status=$?
[ $status -eq 1 ] || fail "a file that is no disk image exited with $status"
grep -q "cannot link c: to $scratch/notes.txt: $scratch/notes.txt is too short to be a disk image" "$scratch/refused.err" ||
    fail "a file that is no disk image said: $(cat "$scratch/refused.err")"
[ ! -e "$refused/.config/quorvane/dosdevices/c:" ] || fail "a file that is no disk image was linked"

# --machines lists the machines of the home's emulators, writing nothing.
listing=$scratch/home/listing
mkdir -p "$listing/.config/libvirt/qemu" "$listing/vms"
printf '<domain><name>w98</name><title>Windows 98</title><devices><disk device="disk"><source file="%s"/></disk></devices></domain>\n' \
    "$scratch/vms/win98.img" >"$listing/.config/libvirt/qemu/w98.xml"
cp "$scratch/vms/games.img" "$listing/vms/games.img"
before=$(cd "$listing" && find . -newer "$scratch/notes.txt" | sort)
out=$(env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$listing" "$scratch/bin/quorvane-launch" --machines 2>"$scratch/list.err")
expected=$(printf 'libvirt\tWindows 98\tWIN98\tlogo.sys\t%s\nfolder\tgames\tGAMES\t-\t%s' "$scratch/vms/win98.img" "$listing/vms/games.img")
[ "$out" = "$expected" ] || fail "--machines listed: $out"
[ ! -s "$scratch/list.err" ] || fail "--machines said: $(cat "$scratch/list.err")"
[ ! -e "$listing/.config/quorvane" ] || fail "--machines made the drive map"

if [ -n "${DISPLAY:-}" ]; then
    # Started with no c:, the picker shows the machines; Enter starts the
    # program on the first.
    (exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$listing" QUORVANE_SCALE=1 \
        "$scratch/bin/quorvane-launch" 2>"$scratch/pick.err") &
    first=$!
    picker=""
    for _ in $(seq 100); do
        picker=$(xdotool search --onlyvisible --name '^Quorvane - Choose a Machine$' 2>/dev/null | head -n 1)
        [ -n "$picker" ] && break
        sleep 0.1
    done
    [ -n "$picker" ] || fail "the launcher with no c: showed no picker: $(cat "$scratch/pick.err")"
    if [ -n "$picker" ]; then
        xdotool mousemove --window "$picker" 100 100 key --window "$picker" Return 2>/dev/null
        [ -n "$(main_window)" ] || fail "Enter in the picker started no window: $(cat "$scratch/pick.err")"
        link=$(readlink "$listing/.config/quorvane/dosdevices/c:")
        [ "$link" = "$scratch/vms/win98.img" ] || fail "Enter in the picker linked c: to '$link'"
    fi
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""

    # A scale the screen has no room for is lowered, and said: 3 on the
    # tests' 1280 x 1024 screen is 2.
    (cd "$scratch/c/home" && exec env -u GDK_SCALE QUORVANE_SCALE=3 "$quorvane" 2>"$scratch/scale.err") &
    first=$!
    window=$(main_window)
    geometry=""
    [ -n "$window" ] && geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
    [ "$geometry" = "1056x806" ] || fail "with QUORVANE_SCALE=3 the window is '$geometry', not 1056x806"
    grep -qx "quorvane: QUORVANE_SCALE=3 would put the windows off the 1280 x 1024 screen; they are shown at scale 2" \
        "$scratch/scale.err" || fail "with QUORVANE_SCALE=3 it said: $(cat "$scratch/scale.err")"
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""
fi

[ $failures -eq 0 ] && echo "entry: all checks passed"
exit $((failures > 0))
