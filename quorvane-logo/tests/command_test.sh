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
expect 0 "$logo" make --fill "$scratch/photo.png" "$scratch/still.bmp"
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
expect 1 "$logo" preview "$scratch/photo.png"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
