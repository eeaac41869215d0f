#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package on a machine that has never built Quorvane and
# starts it from its desktop entry: a minimal Debian 12 made by debootstrap
# in a scratch folder, the package installed there with `apt install`, the
# program started as a new user by the desktop entry (through dex) on an
# Xvfb display: first with no drive map, where the launcher's advice is
# followed to link c: to a demo drive, then again. Checks that the window
# shows, that the backup equals the logos byte for byte, that Exit ends the
# program, that nothing but the logos was written on c:, and that purging the package
# leaves none of its files; then the same with c: a FAT disk image. Needs
# root (chroot) and Debian's mirror.
#
#     scripts/clean-install.sh [PACKAGE.deb [SCREENSHOT.png]]
#
# The package defaults to the one scripts/package.sh left in build/package,
# whose build tree also gives the demo drive.
set -euo pipefail
cd "$(dirname "$0")/.."

package=${1:-$(ls build/package/quorvane_*.deb 2>/dev/null | head -n 1)}
screenshot=${2:-build/package/clean-install.png}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
demo_tool=build/package/demo/quorvane-demo-drive
[ -f "$package" ] || { echo "No package: run scripts/package.sh first" >&2; exit 2; }
[ -x "$demo_tool" ] || { echo "No $demo_tool: run scripts/package.sh first" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0 must run as root (it uses chroot)" >&2; exit 2; }
scripts/setup.sh

scratch=$(mktemp -d)
root=$scratch/root
xvfb_pid=""
mounted=()
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
    # Only removed when nothing of the host is mounted in it any more.
    if ! grep -q " $scratch" /proc/mounts; then rm -rf "$scratch"; fi
}
trap cleanup EXIT
bind() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounted+=("$root$2")
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
as_tester() { chroot "$root" su - tester -c "DISPLAY=$DISPLAY $1"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== debootstrap bookworm (minbase) from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
    { tail -n 20 "$scratch/debootstrap.log"; fail "debootstrap"; }
bind proc /proc -t proc
bind /dev /dev --bind
bind /dev/pts /dev/pts --bind
in_root sh -c 'command -v cmake || [ -e /usr/include/FL ]' >/dev/null && fail "the new machine has build tools"

echo "== apt install ./$(basename "$package")"
cp "$package" "$root/root/"
in_root sh -c "apt-get update -qq && cd /root && DEBIAN_FRONTEND=noninteractive apt install -y ./$(basename "$package")" \
    >"$scratch/apt.log" 2>&1 || { tail -n 20 "$scratch/apt.log"; fail "apt install"; }
grep -E "newly installed" "$scratch/apt.log"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dex' >/dev/null 2>&1 ||
    fail "installing dex, which starts desktop entries"
# Every program of the package finds its libraries and answers with the
# package's version (less its Debian revision).
version=$(dpkg-deb -f "$package" Version)
version=${version%-*}
for program in quorvane quorvane-logo; do
    answer=$(in_root "$program" --version) || fail "$program --version"
    [ "$answer" = "$program $version" ] || fail "$program --version said: $answer"
    echo "$answer"
done
in_root useradd -m tester

echo "== start from the desktop entry, c: a demo drive"
source scripts/xvfb.sh
start_xvfb 1024x768x24
bind /tmp/.X11-unix /tmp/.X11-unix --bind
home=$root/home/tester
"$demo_tool" "$home/demo" >/dev/null
in_root chown -R tester:tester /home/tester/demo
map=$home/.config/quorvane/dosdevices
mkdir -p "$(dirname "$screenshot")"

# The first start finds no drive map: the launcher makes it with z: and
# says, in a dialog, the one command that links c:.
as_tester 'dex /usr/share/applications/quorvane.desktop' >"$scratch/first.log" 2>&1 &
first=$!
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvane$' | head -n 1) ||
    { cat "$scratch/first.log"; fail "no dialog from the launcher"; }
sleep 1
xwd -root -silent | convert xwd:- "${screenshot%.png}-first-start.png"
echo "screenshot: ${screenshot%.png}-first-start.png"
[ "$(readlink "$map/z:")" = / ] || fail "the launcher made no z: for the host's root"
[ -e "$map/c:" ] && fail "c: mapped before the user linked it"
xdotool windowfocus --sync "$dialog" key Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Quorvane$' >/dev/null || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Quorvane$' >/dev/null && fail "the dialog did not close on Return"
wait "$first" || true
link=$(grep -E '^ +ln -s ' "$scratch/first.log" | sed 's#/path/to/windows-drive#~/demo/drive_c#') ||
    { cat "$scratch/first.log"; fail "the launcher gave no ln -s command"; }
echo "the launcher's advice, followed:$link"

as_tester "$link"
as_tester 'dex /usr/share/applications/quorvane.desktop' >"$scratch/run.log" 2>&1 &
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvane \(v' | head -n 1) ||
    { cat "$scratch/run.log"; fail "no Quorvane window"; }
sleep 1
xwd -root -silent | convert xwd:- "$screenshot"
echo "screenshot: $screenshot"

original=$home/.local/share/quorvane/original
# The demo drive has no start-up logo (its start-up screen is built into
# IO.SYS), so the backup holds the two others, and no logo.sys is made.
for logo in windows/logow.sys windows/logos.sys; do
    cmp "$home/demo/drive_c/$logo" "$original/$(basename "$logo")" || fail "backup of $logo"
done
[ -e "$original/logo.sys" ] && fail "a backup of a start-up logo that does not exist"
[ -e "$home/demo/drive_c/logo.sys" ] && fail "a c:\\logo.sys written for the built-in screen"
echo "backup: the two logos, byte for byte"

# Exit is the first item of the menu bar.
xdotool mousemove --window "$window" 14 9 click 1
for _ in $(seq 50); do
    pgrep -f "^/usr/bin/quorvane" >/dev/null || break
    sleep 0.1
done
pgrep -f "^/usr/bin/quorvane" >/dev/null && fail "still running after Exit"
[ -e "$home/demo/drive_c/temp" ] && fail "a folder c:\\temp was made on the drive"
echo "exit: the program ended, and made no c:\\temp"

# c: a disk image instead, read and written in place with the package's
# mtools: the same logos on a FAT file system made there.
as_tester 'truncate -s 8M ~/win98.img && mformat -i ~/win98.img -T 16384 -h 64 -s 32 -v WIN98 :: &&
    mmd -i ~/win98.img ::/windows && mcopy -i ~/win98.img ~/demo/drive_c/IO.SYS ::/IO.SYS &&
    mcopy -i ~/win98.img ~/demo/drive_c/windows/logow.sys ~/demo/drive_c/windows/logos.sys ::/windows/ &&
    ln -sfn ~/win98.img ~/.config/quorvane/dosdevices/c:' || fail "making a disk image"
as_tester 'dex /usr/share/applications/quorvane.desktop' >"$scratch/image.log" 2>&1 &
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvane \(v' | head -n 1) ||
    { cat "$scratch/image.log"; fail "no Quorvane window on the disk image"; }
sleep 1
xwd -root -silent | convert xwd:- "${screenshot%.png}-image.png"
echo "screenshot: ${screenshot%.png}-image.png"
as_tester 'mdir -i ~/win98.img ::/temp' >/dev/null 2>&1 || fail "no staging folder c:\\temp in the image"
xdotool mousemove --window "$window" 14 9 click 1
for _ in $(seq 50); do
    pgrep -f "^/usr/bin/quorvane" >/dev/null || break
    sleep 0.1
done
pgrep -f "^/usr/bin/quorvane" >/dev/null && fail "still running after Exit on the disk image"
as_tester 'mdir -i ~/win98.img ::/temp' >/dev/null 2>&1 && fail "staging folder c:\\temp left in the image"
for logo in IO.SYS windows/logow.sys windows/logos.sys; do
    as_tester "mcopy -i ~/win98.img ::/$logo -" | cmp - "$home/demo/drive_c/$logo" || fail "$logo in the image changed"
done
echo "disk image: the window showed, c:\\temp came and went, the logos unchanged"

echo "== apt purge quorvane"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorvane' >/dev/null 2>&1 || fail "apt purge"
left=$(in_root sh -c 'ls -d /usr/bin/quorvane* /usr/share/doc/quorvane /usr/share/icons/hicolor/*/apps/quorvane.png \
    /usr/share/metainfo/*quorvane* /usr/share/applications/quorvane.desktop 2>/dev/null' || true)
[ -z "$left" ] || fail "left after purge: $left"
echo "purge: none of the package's files left"
echo "Clean install: passed"
