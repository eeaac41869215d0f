#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quorvane-logo command as a user runs it: its help, its exit statuses,
# make followed by check, the check's two report forms, and the start-up
# screen taken out of a made-up IO.SYS, on a host path and on drives of a
# drive map of its own (a folder and a FAT disk image).
# Usage: command_test.sh QUORVANE_LOGO SAMPLE_PHOTO SAMPLE_IO_SYS
set -uo pipefail
logo=$1
sample_photo=$2
sample_io_sys=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# Never the user's own drive map.
export XDG_CONFIG_HOME=$scratch/config

# expect STATUS COMMAND...: runs the command, keeps its output in
# $scratch/out and $scratch/err, and counts a failure when the status differs.
expect() {
    local want=$1
    shift
    "$@" >"$scratch/out" 2>"$scratch/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: '$*' exited $got, not $want"
        sed 's/^/  | /' "$scratch/out" "$scratch/err"
        failures=$((failures + 1))
    fi
}

# contains TEXT: counts a failure when the last output lacks the text.
contains() {
    if ! grep -qF -- "$1" "$scratch/out"; then
        echo "FAIL: the output lacks '$1'"
        sed 's/^/  | /' "$scratch/out"
        failures=$((failures + 1))
    fi
}

for command in "" make check preview extract; do
    expect 0 "$logo" $command --help
    contains "Usage: quorvane-logo $command"
done
expect 0 "$logo" --version
contains "quorvane-logo "

expect 2 "$logo"
expect 2 "$logo" paint
expect 2 "$logo" make only-one-file
expect 2 "$logo" make a.png b.bmp --fit --fill
expect 2 "$logo" make a.png b.bmp --sideways
expect 2 "$logo" check
expect 2 "$logo" preview
expect 2 "$logo" extract only-one-file
expect 2 "$logo" extract a.sys b.bmp --all

"$sample_photo" "$scratch/photo.png" 400 300 || failures=$((failures + 1))
expect 0 "$logo" make "$scratch/photo.png" "$scratch/start.sys" --band
contains "made $scratch/start.sys from $scratch/photo.png (400 x 300 pixels): fit, with a band that moves in palette entries 236 to 255"
[ "$(wc -l <"$scratch/out")" -eq 1 ] || { echo "FAIL: make printed more than one line"; failures=$((failures + 1)); }
expect 0 "$logo" make --fill "$scratch/photo.png" "$scratch/still.bmp"
contains "made $scratch/still.bmp from $scratch/photo.png (400 x 300 pixels): fill, no band"
expect 0 "$logo" check "$scratch/start.sys" "$scratch/still.bmp"
contains "$scratch/start.sys: good logo; palette entries 236 to 255 cycle"
contains "$scratch/still.bmp: good logo; no palette animation"

expect 1 "$logo" check "$scratch/start.sys" "$scratch/photo.png" "$scratch/missing.bmp"
# Of a file whose header cannot be read, the cycle cannot be told either.
contains "$scratch/photo.png: not a logo; which palette entries cycle cannot be told"
contains "  not-bitmap: "
contains "$scratch/missing.bmp: not a logo; which palette entries cycle cannot be told"
contains "  unreadable: "

expect 1 "$logo" check --json "$scratch/photo.png" "$scratch/start.sys"
contains "\"file\": \"$scratch/start.sys\", \"good\": true"
contains "\"cycle\": {\"first\": 236, \"last\": 255}"

# A name in Latin-1, not UTF-8, still gives JSON that a parser reads; ImageMagick
# writes 256 in the important-colours field of an 8-bit bitmap, which is a
# good logo without a band.
latin1=$scratch/$(printf 'caf\351.bmp')
cp "$scratch/still.bmp" "$latin1"
printf '\000\001\000\000' | dd of="$latin1" bs=1 seek=50 conv=notrunc status=none
expect 0 "$logo" check --json "$latin1"
python3 -c 'import json, sys; r = json.load(sys.stdin)[0]; assert r["good"] and r["cycle"] is None, r' <"$scratch/out" \
    || { echo "FAIL: check --json on a Latin-1 name"; cat "$scratch/out"; failures=$((failures + 1)); }
expect 0 "$logo" make "$scratch/photo.png" "$scratch/black.bmp" --border=black
expect 2 "$logo" make "$scratch/photo.png" "$scratch/black.bmp" --border=white

# A picture that cannot be read leaves the target alone.
printf 'old' >"$scratch/kept.sys"
expect 1 "$logo" make "$scratch/missing.png" "$scratch/kept.sys"
[ "$(cat "$scratch/kept.sys")" = old ] || { echo "FAIL: a failed make touched its target"; failures=$((failures + 1)); }
expect 1 "$logo" make "$scratch/photo.png" "$scratch/no-such-folder/logo.sys"
grep -qF "the folder $scratch/no-such-folder does not exist" "$scratch/err" ||
    { echo "FAIL: a missing folder is not named as such"; cat "$scratch/err"; failures=$((failures + 1)); }

# A logo replaced keeps its mode.
cp "$scratch/still.bmp" "$scratch/private.bmp"
chmod 600 "$scratch/private.bmp"
expect 0 "$logo" make "$scratch/photo.png" "$scratch/private.bmp"
[ "$(stat -c %a "$scratch/private.bmp")" = 600 ] ||
    { echo "FAIL: make changed a mode of 600 to $(stat -c %a "$scratch/private.bmp")"; failures=$((failures + 1)); }

# OUT must be a regular file or a new name: a FIFO stays a FIFO, and a link
# to a logo has the logo it points to replaced.
mkfifo "$scratch/pipe"
expect 1 "$logo" make "$scratch/photo.png" "$scratch/pipe"
[ -p "$scratch/pipe" ] || { echo "FAIL: the FIFO was replaced"; failures=$((failures + 1)); }
ln -s still.bmp "$scratch/link.bmp"
expect 0 "$logo" make --band "$scratch/photo.png" "$scratch/link.bmp"
{ [ -L "$scratch/link.bmp" ] && cmp -s "$scratch/start.sys" "$scratch/still.bmp"; } ||
    { echo "FAIL: make did not write where the link points"; failures=$((failures + 1)); }

# The threads that choose the colours sleep while they wait, and there is
# one for each processor make may run on; a policy the user sets is kept.
# The OpenMP run-time shows what it took on (the last block it prints).
last_setting() {
    grep -F "$1 =" "$scratch/err" | tail -n 1 | tr -d ' '
}
expect 0 env OMP_DISPLAY_ENV=verbose taskset -c 0,1 "$logo" make "$scratch/photo.png" "$scratch/threads.sys"
[ "$(last_setting GOMP_SPINCOUNT)" = "GOMP_SPINCOUNT='0'" ] ||
    { echo "FAIL: make's threads spin: $(last_setting GOMP_SPINCOUNT)"; failures=$((failures + 1)); }
[ "$(last_setting OMP_NUM_THREADS)" = "OMP_NUM_THREADS='2'" ] ||
    { echo "FAIL: not a thread for each allowed processor: $(last_setting OMP_NUM_THREADS)"; failures=$((failures + 1)); }
expect 0 env OMP_DISPLAY_ENV=verbose OMP_WAIT_POLICY=active "$logo" make "$scratch/photo.png" "$scratch/threads.sys"
[ "$(last_setting OMP_WAIT_POLICY)" = "OMP_WAIT_POLICY='ACTIVE'" ] ||
    { echo "FAIL: the user's wait policy was not kept"; failures=$((failures + 1)); }

# check reads of a bitmap its headers only: a sparse 8192 x 8192 bitmap of
# 256 MiB is told its size and depth in less memory than a tenth of it
# (the sanitizers' shadow memory needs more room than a limit allows).
python3 -c '
import struct, sys
w = h = 8192; stride = w * 4; size = 54 + stride * h
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", size, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, stride * h, 0, 0, 0, 0))
    f.truncate(size)' "$scratch/huge.bmp"
if ldd "$logo" | grep -q libasan; then
    expect 1 "$logo" check "$scratch/huge.bmp"
else
    expect 1 bash -c 'ulimit -v 160000 && exec "$@"' _ "$logo" check "$scratch/huge.bmp"
fi
contains "  size: 8192 x 8192 pixels, not 320 x 400"
contains "  depth: 32 bits a pixel, not 8"

# A six-byte GIF is refused at once, in one line.
printf 'GIF89a' >"$scratch/six.gif"
expect 1 "$logo" make "$scratch/six.gif" "$scratch/six.sys"
[ "$(wc -l <"$scratch/err")" -eq 1 ] || { echo "FAIL: not one line for a six-byte GIF"; failures=$((failures + 1)); }

# Pictures as ImageMagick writes them: bitmaps with its 124-byte header,
# with and without alpha, and a CMYK JPEG.
if command -v convert >/dev/null; then
    convert "$scratch/photo.png" "$scratch/magick.bmp"
    convert "$scratch/photo.png" -alpha set -channel A -evaluate set 50% "$scratch/magick-alpha.bmp"
    convert "$scratch/photo.png" -colorspace CMYK "$scratch/magick-cmyk.jpg"
    [ "$(od -An -tu4 -j14 -N4 "$scratch/magick.bmp" | tr -d ' ')" = 124 ] ||
        { echo "FAIL: ImageMagick wrote another header than the 124-byte one"; failures=$((failures + 1)); }
    for picture in magick.bmp magick-alpha.bmp magick-cmyk.jpg; do
        expect 0 "$logo" make "$scratch/$picture" "$scratch/$picture.sys"
        expect 0 "$logo" check "$scratch/$picture.sys"
    done
else
    echo "FAIL: ImageMagick's convert is missing (scripts/setup.sh installs it)"
    failures=$((failures + 1))
fi
expect 1 "$logo" preview "$scratch/photo.png"

# same FILE FILE: counts a failure unless the two files are equal byte for byte.
same() {
    if ! cmp -s "$1" "$2"; then
        echo "FAIL: $1 differs from $2"
        failures=$((failures + 1))
    fi
}

# The start-up screen of a made-up IO.SYS, byte for byte.
"$sample_io_sys" "$scratch/IO.SYS" "$scratch/screen.bmp" || failures=$((failures + 1))
"$sample_io_sys" "$scratch/OTHER.SYS" --no-screen || failures=$((failures + 1))
expect 0 "$logo" extract "$scratch/IO.SYS" "$scratch/extracted.bmp"
same "$scratch/extracted.bmp" "$scratch/screen.bmp"
expect 0 "$logo" check "$scratch/extracted.bmp" "$scratch/IO.SYS"
contains "$scratch/extracted.bmp: good logo; palette entries 236 to 255 cycle"
contains "$scratch/IO.SYS: good logo; palette entries 236 to 255 cycle"
printf 'old' >"$scratch/kept.bmp"
expect 1 "$logo" extract "$scratch/OTHER.SYS" "$scratch/kept.bmp"
grep -qF "no built-in start-up screen found in $scratch/OTHER.SYS" "$scratch/err" ||
    { echo "FAIL: no message for an IO.SYS without a screen"; failures=$((failures + 1)); }
[ "$(cat "$scratch/kept.bmp")" = old ] || { echo "FAIL: a failed extract touched its target"; failures=$((failures + 1)); }
expect 1 "$logo" extract "$scratch/screen.bmp" "$scratch/kept.bmp"
grep -qF "(it is a bitmap, not an IO.SYS)" "$scratch/err" ||
    { echo "FAIL: no message for a bitmap given as IO.SYS"; failures=$((failures + 1)); }
expect 1 "$logo" extract "$scratch/missing.sys" "$scratch/kept.bmp"
expect 1 "$logo" check "$scratch/OTHER.SYS"
contains "  not-bitmap: "
expect 1 "$logo" extract "$scratch/IO.SYS" "$scratch/no-such-folder/screen.bmp"
# Never written over a system file, the IO.SYS read included.
cp "$scratch/IO.SYS" "$scratch/io-copy.sys"
for out in "$scratch/io-copy.sys" "$scratch/WinBoot.Sys" "$scratch/io.sys"; do
    expect 1 "$logo" extract "$scratch/io-copy.sys" "$out"
    grep -qF "would replace a system file" "$scratch/err" ||
        { echo "FAIL: extract over $out was not refused"; failures=$((failures + 1)); }
done
same "$scratch/io-copy.sys" "$scratch/IO.SYS"
[ -e "$scratch/WinBoot.Sys" ] && { echo "FAIL: a WinBoot.Sys was written"; failures=$((failures + 1)); }

# Windows paths on the drive map: c: a folder, d: a FAT disk image, whose
# IO.SYS is read in place and which the screen is written to.
map=$XDG_CONFIG_HOME/quorvane/dosdevices
mkdir -p "$map" "$scratch/drive_c"
cp "$scratch/IO.SYS" "$scratch/drive_c/IO.SYS"
ln -s "$scratch/drive_c" "$map/c:"
truncate -s 2M "$scratch/disk.img"
mkfs.fat -n WIN98 "$scratch/disk.img" >/dev/null
mcopy -i "$scratch/disk.img" "$scratch/IO.SYS" ::/IO.SYS
ln -s "$scratch/disk.img" "$map/d:"
expect 0 "$logo" extract 'c:\io.sys' "$scratch/from-c.bmp"
same "$scratch/from-c.bmp" "$scratch/screen.bmp"
expect 0 "$logo" extract 'D:\IO.SYS' 'd:\logo.sys'
mcopy -i "$scratch/disk.img" ::/LOGO.SYS "$scratch/from-d.bmp"
same "$scratch/from-d.bmp" "$scratch/screen.bmp"
expect 0 "$logo" check 'd:\io.sys' 'd:\logo.sys'
contains 'd:\io.sys: good logo; palette entries 236 to 255 cycle'
expect 1 "$logo" extract 'c:\winboot.sys' "$scratch/kept.bmp"
grep -qF 'cannot read c:\winboot.sys: File not found' "$scratch/err" ||
    { echo "FAIL: no message for a missing Windows path"; sed 's/^/  | /' "$scratch/err"; failures=$((failures + 1)); }
# make reads and writes through the drive map too: from a folder drive to a
# disk image and back, and nothing named "c:..." appears where it runs.
cp "$scratch/photo.png" "$scratch/drive_c/PHOTO.PNG"
mkdir -p "$scratch/here"
expect 0 bash -c 'cd "$1" && "$2" make "c:\photo.png" "d:\logo.sys" --band' _ "$scratch/here" "$logo"
contains 'made d:\logo.sys from c:\photo.png (400 x 300 pixels): fit, with a band'
mcopy -o -i "$scratch/disk.img" ::/LOGO.SYS "$scratch/made-on-d.bmp"
same "$scratch/made-on-d.bmp" "$scratch/start.sys"
expect 0 bash -c 'cd "$1" && "$2" make "$3" "c:\logo.sys" --band' _ "$scratch/here" "$logo" "$scratch/photo.png"
same "$scratch/drive_c/logo.sys" "$scratch/start.sys"
[ -z "$(ls -A "$scratch/here")" ] || { echo "FAIL: make wrote into the folder it ran in: $(ls -A "$scratch/here")"; failures=$((failures + 1)); }
expect 1 "$logo" make 'c:\nothing.png' "$scratch/kept.bmp"
grep -qF 'cannot read c:\nothing.png: File not found' "$scratch/err" ||
    { echo "FAIL: no message for a missing picture on the drive map"; sed 's/^/  | /' "$scratch/err"; failures=$((failures + 1)); }
expect 1 "$logo" make "$scratch/photo.png" 'q:\logo.sys'
grep -qF "cannot write q:\logo.sys: drive q: is not on the drive map $map" "$scratch/err" ||
    { echo "FAIL: make to an unmapped drive is not refused"; sed 's/^/  | /' "$scratch/err"; failures=$((failures + 1)); }

expect 1 "$logo" extract 'q:\io.sys' "$scratch/kept.bmp"
grep -qF "cannot read q:\io.sys: drive q: is not on the drive map $map" "$scratch/err" ||
    { echo "FAIL: no message for an unmapped drive"; sed 's/^/  | /' "$scratch/err"; failures=$((failures + 1)); }
# A drive that cannot be used says why, as the window does below its
# message: e: a link to an image that is not there, f: a file that holds
# no FAT drive.
ln -s "$scratch/gone/win98.qcow2" "$map/e:"
head -c 65536 /dev/zero >"$scratch/blank.img"
ln -s "$scratch/blank.img" "$map/f:"
expect 1 "$logo" extract 'e:\io.sys' "$scratch/kept.bmp"
grep -qF "$scratch/gone/win98.qcow2 cannot be found" "$scratch/err" ||
    { echo "FAIL: no reason for a drive whose image is gone"; sed 's/^/  | /' "$scratch/err"; failures=$((failures + 1)); }
expect 1 "$logo" extract 'f:\io.sys' "$scratch/kept.bmp"
grep -qF "$scratch/blank.img holds neither a FAT file system nor a partition table" "$scratch/err" ||
    { echo "FAIL: no reason for an image with no FAT drive"; sed 's/^/  | /' "$scratch/err"; failures=$((failures + 1)); }

# A drive that is a file but not a disk image: the reason the file layer
# gives stands beneath the error, not only its number.
truncate -s 1M "$scratch/notes.img"
ln -sfn "$scratch/notes.img" "$map/e:"
for command in "extract e:\\io.sys $scratch/kept.bmp" "check e:\\logo.sys"; do
    expect 1 "$logo" $command
    cat "$scratch/out" "$scratch/err" >"$scratch/said"
    grep -qF "cannot read e:\\" "$scratch/said" && grep -qF "I/O error 21. $scratch/notes.img holds" "$scratch/said" &&
        grep -qF "neither a FAT file system nor a partition table" "$scratch/said" ||
        { echo "FAIL: no reason for a drive that is not a disk image ($command)"; sed 's/^/  | /' "$scratch/err"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
