#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quorvane-logo command as a user runs it: its help, its exit statuses,
# make followed by check, and the check's two report forms.
# Usage: command_test.sh QUORVANE_LOGO SAMPLE_PHOTO
set -uo pipefail
logo=$1
sample_photo=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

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

for command in "" make check preview; do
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
contains "$scratch/photo.png: not a logo; no palette animation"
contains "  not-bitmap: "
contains "$scratch/missing.bmp: not a logo; no palette animation"
contains "  unreadable: "

expect 1 "$logo" check --json "$scratch/photo.png" "$scratch/start.sys"
contains "\"file\": \"$scratch/start.sys\", \"good\": true"
contains "\"cycle\": {\"first\": 236, \"last\": 255}"

# A picture that cannot be read leaves the target alone.
printf 'old' >"$scratch/kept.sys"
expect 1 "$logo" make "$scratch/missing.png" "$scratch/kept.sys"
[ "$(cat "$scratch/kept.sys")" = old ] || { echo "FAIL: a failed make touched its target"; failures=$((failures + 1)); }
expect 1 "$logo" make "$scratch/photo.png" "$scratch/no-such-folder/logo.sys"
grep -qF "the folder $scratch/no-such-folder does not exist" "$scratch/err" ||
    { echo "FAIL: a missing folder is not named as such"; cat "$scratch/err"; failures=$((failures + 1)); }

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

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
