#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the before and after pictures of quorvane-logo that
# docs/companion.md shows, under a virtual X display:
#
#     scripts/logo-screenshots.sh FOLDER [BUILD_FOLDER]
#
# writes FOLDER/logo-photo.png, a photo-like picture drawn in code, and
# FOLDER/logo-preview.png, the preview window on the start-up logo that
# "quorvane-logo make --band" turns it into. BUILD_FOLDER (build/default when
# not given) is configured and built first; nothing else is left behind.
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
cmake --build "$build" -j "$(nproc)" --target quorvane-logo quorvane-logo-sample-photo >/dev/null
tool=$build/quorvane-logo

work=$(mktemp -d)
xvfb_pid=""
preview_pid=""
cleanup() {
    [ -n "$preview_pid" ] && kill "$preview_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source scripts/xvfb.sh
# A screen whose work area gives a preview of 640 x 480 (nine tenths of it).
start_xvfb 712x534x24

"$tool/quorvane-logo-sample-photo" "$out/logo-photo.png" 480 320
"$tool/quorvane-logo" make "$out/logo-photo.png" "$work/start.bmp" --band
"$tool/quorvane-logo" check "$work/start.bmp"

"$tool/quorvane-logo" preview "$work/start.bmp" &
preview_pid=$!
id=""
for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "Quorvane logo preview" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || { echo "the preview window did not show" >&2; exit 1; }
# A few steps into the cycle, so the band has moved from where it starts.
sleep 1
xwd -silent -id "$id" -out "$work/preview.xwd"
convert "$work/preview.xwd" "$out/logo-preview.png"
echo "wrote $out/logo-photo.png and $out/logo-preview.png"
