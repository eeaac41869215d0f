#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quorvane and starts it on the demo: a drive map of its own under
# build/demo (c: a demo drive as most Windows 98 machines have it, with no
# c:\logo.sys but the start-up screen built into a made-up IO.SYS, the two
# other logos and a folder of bitmaps; z: the host's root) and its home
# folder c:\Quorvane. Nothing of the user's own map or home is touched. A
# second start reuses the demo as the first one left it; `rm -rf build/demo`
# starts it afresh.
#
#     scripts/demo.sh           c: is a folder
#     scripts/demo.sh --image   c: is a hard-disk image (an MBR partition
#                               table and a FAT16 partition, as a virtual
#                               machine's), made under build/demo-image;
#                               the home folder is build/demo-image/home
set -euo pipefail
cd "$(dirname "$0")/.."

image=false
case "${1:-}" in
"") ;;
--image) image=true ;;
*)
    echo "usage: $0 [--image]" >&2
    exit 2
    ;;
esac

scripts/setup.sh
cmake -S . -B build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/default -j "$(nproc)" --target quorvane quorvane-demo-drive

if ! $image; then
    demo=$PWD/build/demo
    build/default/demo/quorvane-demo-drive "$demo"
    cd "$demo/drive_c/Quorvane"
    XDG_CONFIG_HOME=$demo/config exec "$OLDPWD/build/default/quorvane"
fi

# The same files on a 64 MB disk image: the partition starts at sector 2048
# and holds the drive; the label is the file system's own.
demo=$PWD/build/demo-image
disk=$demo/win98.img
if [ ! -f "$disk" ]; then
    rm -rf "$demo"
    build/default/demo/quorvane-demo-drive "$demo/files"
    truncate -s 64M "$disk.new"
    echo 'start=2048, type=6, bootable' | sfdisk --quiet "$disk.new"
    mkfs.fat -F 16 -n DEMO --offset 2048 -h 2048 "$disk.new" $((64 * 1024 - 1024)) >/dev/null
    mcopy -s -i "$disk.new@@$((2048 * 512))" "$demo/files/drive_c/IO.SYS" "$demo/files/drive_c/windows" \
        "$demo/files/drive_c/logos" ::/
    # As Windows keeps its IO.SYS: read-only, hidden, a system file.
    mattrib -i "$disk.new@@$((2048 * 512))" +r +h +s ::/IO.SYS
    mv "$disk.new" "$disk"
    mkdir -p "$demo/config/quorvane/dosdevices" "$demo/home"
    ln -s "$disk" "$demo/config/quorvane/dosdevices/c:"
    ln -s / "$demo/config/quorvane/dosdevices/z:"
    : >"$demo/home/logo.dat"
    rm -rf "$demo/files"
fi
cd "$demo/home"
XDG_CONFIG_HOME=$demo/config exec "$OLDPWD/build/default/quorvane"
