#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program beside a virtual machine, run as a user runs it on a qcow2
# image: while it shows the logos, QEMU's lock is free and no daemon of its
# runs; ended by SIGTERM, SIGHUP or SIGINT it runs its close-down and exits
# 0 with nothing left in its runtime folder; killed, it leaves no daemon,
# mount or lock; its main window destroyed by another program with About
# open, at scale 1 and 2, or its X connection cut, it closes down and exits
# 0 with nothing on its error output. On an X server of its own, since it
# cuts its own connection. The launcher's helper, given, checks the image
# leaving nothing behind. Usage: lifetime_test.sh PATH-TO-QUORVANE
# [PATH-TO-QUORVANE-MACHINES]
set -uo pipefail
quorvane=$(realpath "$1")
machines=${2:+$(realpath "$2")}
here=$(dirname "$(realpath "$0")")
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
for tool in qemu-img qemu-storage-daemon xdotool xkill mkfs.fat mcopy convert; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
done
[ -w /dev/fuse ] || { echo "SKIPPED: no /dev/fuse to use"; exit 0; }

scratch=$(mktemp -d)
xvfb_pid=""
run=""
trap '[ -n "$run" ] && kill -9 "$run" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
source "$here/../scripts/xvfb.sh"
start_xvfb 1280x1024x24

# c: a qcow2 image of a FAT disk holding the three logos; the home on z:.
mkdir -p "$scratch/config/quorvane/dosdevices" "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
for colour in red green blue; do
    convert -size 320x400 "xc:$colour" -type palette "BMP3:$scratch/$colour.bmp"
done
mkfs.fat -C -F 16 "$scratch/disk.img" 32768 >/dev/null
mmd -i "$scratch/disk.img" ::/windows
mcopy -i "$scratch/disk.img" "$scratch/red.bmp" ::/logo.sys
mcopy -i "$scratch/disk.img" "$scratch/green.bmp" ::/windows/logow.sys
mcopy -i "$scratch/disk.img" "$scratch/blue.bmp" ::/windows/logos.sys
image=$scratch/win98.qcow2
qemu-img convert -f raw -O qcow2 "$scratch/disk.img" "$image"
ln -s "$image" "$scratch/config/quorvane/dosdevices/c:"
ln -s / "$scratch/config/quorvane/dosdevices/z:"
: >"$scratch/home/logo.dat"
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime

# start SCALE: runs the program, $run, with its main window $window once
# its start-up is done.
start() {
    rm -f "$scratch/home/logoexit.dat"
    (cd "$scratch/home" && exec env QUORVANE_SCALE="$1" "$quorvane") >/dev/null 2>"$scratch/err" &
    run=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^Quorvane \(v1\.0\)$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    # The start-up refresh made the back-up of the logos.
    for _ in $(seq 100); do
        [ -s "$scratch/home/original/logos.sys" ] && break
        sleep 0.05
    done
    sleep 0.3
}
# ended: waits up to five seconds for the run to end; its exit status in
# $status.
ended() {
    for _ in $(seq 50); do
        kill -0 "$run" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$run" 2>/dev/null; then
        kill -9 "$run"
        wait "$run" 2>/dev/null
        run=""
        status="still running"
        return
    fi
    wait "$run" 2>/dev/null
    status=$?
    run=""
}
daemons() {
    pgrep -f "qemu-storage-daemon.*$scratch/runtime" | tr '\n' ' '
}
mounts() {
    grep -c " $scratch/runtime/" /proc/self/mounts
}

# A run that ends before its windows show, its start-up hint having read
# the image: with no display it exits 1 and, another run showing, it leaves
# that run to the front and exits 0; either way nothing of its own is left
# in the runtime folder.
(cd "$scratch/home" && exec env -u DISPLAY "$quorvane") >/dev/null 2>"$scratch/err"
status=$?
[ "$status" = 1 ] || fail "with no display the program exited with $status"
[ -z "$(ls -A "$scratch/runtime/quorvane" 2>/dev/null)" ] ||
    fail "with no display, left in the runtime folder: $(ls "$scratch/runtime/quorvane")"
[ -z "$(daemons)" ] || fail "with no display, a daemon is left: $(daemons)"

# The launcher's helper, checking the image before c: is linked to it,
# leaves nothing in the runtime folder either.
if [ -n "$machines" ]; then
    "$machines" --check "$image" 2>"$scratch/err" || fail "the helper refused the image: $(cat "$scratch/err")"
    [ -z "$(ls -A "$scratch/runtime/quorvane" 2>/dev/null)" ] ||
        fail "the helper's --check left in the runtime folder: $(ls "$scratch/runtime/quorvane")"
    [ -z "$(daemons)" ] || fail "the helper's --check left a daemon: $(daemons)"
fi

# While the program shows the logos, the image is free.
start 1
[ -n "$window" ] || fail "the window did not show"
before=$(ls -A "$scratch/runtime/quorvane" 2>/dev/null)
(cd "$scratch/home" && exec "$quorvane") >/dev/null 2>"$scratch/err2"
status=$?
[ "$status" = 0 ] || fail "a second run exited with $status: $(cat "$scratch/err2")"
[ "$(ls -A "$scratch/runtime/quorvane" 2>/dev/null)" = "$before" ] ||
    fail "a second run left in the runtime folder: $(ls "$scratch/runtime/quorvane")"
qemu-img info "$image" >/dev/null 2>&1 || fail "while the program shows the logos, qemu-img cannot open the image"
[ -z "$(daemons)" ] || fail "a daemon runs while the program only shows: $(daemons)"

# Signals: the close-down runs, exit status 0, nothing left behind.
for signal in TERM HUP INT KILL; do
    [ -n "$run" ] || start 1
    kill -"$signal" "$run"
    pid=$run
    ended
    sleep_for=0
    while [ $sleep_for -lt 20 ] && { [ -n "$(daemons)" ] || [ "$(mounts)" != 0 ]; }; do
        sleep 0.1
        sleep_for=$((sleep_for + 1))
    done
    qemu-img info "$image" >/dev/null 2>&1 || fail "SIG$signal: qemu-img cannot open the image 2 s later"
    [ -z "$(daemons)" ] || fail "SIG$signal: a daemon is left: $(daemons)"
    [ "$(mounts)" = 0 ] || fail "SIG$signal: a view is left mounted"
    if [ "$signal" != KILL ]; then
        [ "$status" = 0 ] || fail "SIG$signal: the program exited with $status"
        [ -e "$scratch/home/logoexit.dat" ] || fail "SIG$signal: the close-down did not run"
        [ -z "$(ls -A "$scratch/runtime/quorvane" 2>/dev/null)" ] ||
            fail "SIG$signal: left in the runtime folder: $(ls "$scratch/runtime/quorvane")"
        [ ! -s "$scratch/err" ] || fail "SIG$signal: the program said: $(cat "$scratch/err")"
    else
        rm -f "$scratch/runtime/quorvane/run-$pid.lock"
    fi
done

# The main window destroyed by another program with About open, at each
# scale, and the X connection cut.
for case in "1 windowclose" "2 windowclose" "1 xkill" "2 xkill"; do
    read -r scale how <<<"$case"
    start "$scale"
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key alt+a
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^About' >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool search --onlyvisible --name '^About' >/dev/null 2>&1 || fail "scale $scale: About did not open"
    if [ "$how" = windowclose ]; then
        xdotool windowclose "$window"
    else
        xkill -id "$window" >/dev/null 2>&1
    fi
    ended
    [ "$status" = 0 ] || fail "scale $scale, $how with About open: the program exited with $status"
    [ -e "$scratch/home/logoexit.dat" ] || fail "scale $scale, $how: the close-down did not run"
    [ ! -s "$scratch/err" ] || fail "scale $scale, $how: the program said: $(cat "$scratch/err")"
done

[ $failures -eq 0 ] && echo "lifetime: all checks passed"
exit $((failures > 0))
