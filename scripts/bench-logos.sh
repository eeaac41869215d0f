#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Logos made from real pictures, fit and fill, side by side with what a
# careful user would run instead, two peers: ImageMagick alone (its
# resampling, then its own 256 colours, Floyd-Steinberg dithered) and
# pngquant (ImageMagick's resampling, then pngquant at its slowest and best,
# --speed 1, dithered), each written as an uncompressed 8-bit bitmap by
# ImageMagick (-compress None). The peers place the picture where the
# screen puts it, exactly (ImageMagick's Lanczos resize at eight times the
# size, put over black at its offset and resized down to the 320 x 400
# stored pixels, place() below), as make does. Each result is scored against the reference: the
# source laid over black and placed so by ImageMagick, kept at 16 bits a
# channel, so that rounding to 8 bits counts against all three, and with
# no colour reduction. The reference follows the screen, not any of the
# three. PSNR (dB) and SSIM are taken over the stored pixels the picture
# covers whole (all of them for fill); the border is not scored. Every
# output is checked as a logo by quorvane-logo check; time and peak memory
# are of the whole pipeline.
#
# The pictures come from Debian packages (photos of scikit-image's test
# data, wallpapers, logos and icons of desktop-base), fetched with
# apt-get download and unpacked into the build folder, not installed; the
# 16:10 pictures and the panoramas are cut from them here.
#
# Run by scripts/bench.sh, or alone:
#
#     scripts/bench-logos.sh [RUNS] [BUILD_FOLDER]
#
# prints one row a picture and framing, and a row of means.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
build=$(realpath -m "${2:-build/release}")
logo=$build/quorvane-logo/quorvane-logo
timer=$build/bench/quorvane-timer
score=$build/bench/quorvane-picture-score
# ImageMagick's own program, not a wrapper that a machine may put before it
# on the path.
im=$(command -v convert-im6.q16 || command -v convert)
profile_tool=$build/bench/quorvane-srgb-profile
for tool in "$logo" "$timer" "$score" "$profile_tool"; do
    [ -x "$tool" ] || { echo "build $tool first (scripts/bench.sh does)" >&2; exit 1; }
done

pictures=$build/bench-pictures
if [ ! -e "$pictures/.unpacked" ]; then
    rm -rf "$pictures"
    mkdir -p "$pictures/debs"
    (cd "$pictures/debs" && apt-get download -qq python3-skimage desktop-base 2>/dev/null)
    for deb in "$pictures"/debs/*.deb; do
        dpkg-deb -x "$deb" "$pictures/root"
    done
    touch "$pictures/.unpacked"
fi
skimage=$pictures/root/usr/lib/python3/dist-packages/skimage/data
share=$pictures/root/usr/share
set_of_pictures=(
    "astronaut (photo)|$skimage/astronaut.png"
    "chelsea (photo)|$skimage/chelsea.png"
    "coffee (photo)|$skimage/coffee.png"
    "motorcycle (photo)|$skimage/motorcycle_left.png"
    "rocket (photo, JPEG)|$skimage/rocket.jpg"
    "hubble (photo, JPEG)|$skimage/hubble_deep_field.jpg"
    "lines (wallpaper with text, JPEG)|$share/desktop-base/lines-theme/login/sddm-preview.jpg"
    "joy (wallpaper, 4:3)|$share/desktop-base/joy-theme/grub/grub-4x3.png"
    "futureprototype (wallpaper, 1920 x 1200)|$share/plymouth/themes/futureprototype/plymouth_background_future.png"
    "scikit-image logo (text, transparent)|$skimage/logo.png"
    "emerald logo (text, transparent)|$share/plymouth/themes/emerald/logo+emerald.png"
    "spacefun logo (text, transparent)|$share/plymouth/themes/spacefun/logo.png"
    "Debian emblem, 256 px (transparent)|$share/icons/hicolor/256x256/emblems/emblem-debian.png"
    "Debian emblem, 32 px icon (transparent)|$share/icons/hicolor/32x32/emblems/emblem-debian.png"
    "astronaut cut to 16:10|cut:512x320+0+96:$skimage/astronaut.png"
    "coffee cut to 16:10|cut:600x375+0+12:$skimage/coffee.png"
    "chelsea panorama (3:1)|cut:450x150+0+80:$skimage/chelsea.png"
    "joy panorama (4:1)|cut:1600x400+0+400:$share/desktop-base/joy-theme/grub/grub-4x3.png"
    "motorcycle portrait panorama (1:3)|cut:200x600+300+0:$skimage/motorcycle_left.png"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
srgb=$work/sRGB.icc
"$profile_tool" "$srgb"

# A picture cut from another, "cut:GEOMETRY:FILE", written in the work
# folder as a PNG; any other source is itself.
source_file() {
    case $1 in
    cut:*)
        local rest=${1#cut:}
        local geometry=${rest%%:*} file=${rest#*:}
        [ -f "$file" ] || { echo "missing $file" >&2; exit 1; }
        local out=$work/cut-${geometry//[^0-9]/_}.png
        "$im" "$file[0]" -crop "$geometry" +repage "PNG:$out"
        echo "$out"
        ;;
    *) echo "$1" ;;
    esac
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Where the screen puts the picture in the 320 x 400 stored pixels, whose
# pixels show 5/3 as wide as tall: "SX SY TX TY X0 Y0 X1 Y1", the scale and
# offset of source pixels to stored ones, and the stored pixels it covers
# whole, from X0, Y0 up to X1, Y1. Fit shows all of it, fill covers the
# screen.
placement() {
    identify -format '%w %h\n' "$1[0]" | head -n 1 | awk -v framing="$2" '
    function up(v) { if (v <= 0) return 0; return v == int(v) ? v : int(v) + 1 }
    {
        w = $1; h = $2; aspect = 5 / 3
        fit_y = 400 / h; fit_x = 320 * aspect / w
        sy = (framing == "fit") ? (fit_x < fit_y ? fit_x : fit_y) : (fit_x > fit_y ? fit_x : fit_y)
        sx = sy / aspect
        tx = (320 - w * sx) / 2; ty = (400 - h * sy) / 2
        x0 = up((tx > 0 ? tx : 0) - 1e-6); y0 = up((ty > 0 ? ty : 0) - 1e-6)
        x1 = int((tx > 0 ? 320 - tx : 320) + 1e-6); y1 = int((ty > 0 ? 400 - ty : 400) + 1e-6)
        printf "%.10f %.10f %.10f %.10f %d %d %d %d\n", sx, sy, tx, ty, x0, y0, x1, y1 }'
}

# The source placed so over black by ImageMagick's Lanczos resize, at the
# depth given: DEPTH OUT. ImageMagick resizes to whole pixels only, so the
# picture is resized to eight times its place, rounded up to whole pixels,
# put exactly in place on a black screen eight times the stored pixels by
# an affine map at that size (the rest of its scale and its offset, both
# fractions of a pixel there: what that map's own filter does at eight
# times the stored pixels' scale is far below what the last step keeps),
# and that is resized down to the stored pixels, by Lanczos again: the
# edges fall where the screen puts them, and the filter at the stored
# pixels' scale stays ImageMagick's Lanczos. (Offset and size rounded to
# whole pixels at eight times, instead, put the edges up to a sixteenth of
# a stored pixel off, which on a sharp text logo costs a picture placed
# exactly up to 9 dB against one rounded as the reference is.)
place() {
    local size map
    read -r size map < <(awk -v w="$source_w" -v h="$source_h" -v sx="$sx" -v sy="$sy" -v tx="$tx" -v ty="$ty" 'BEGIN {
        W = int(w * sx * 8 + 0.999999); H = int(h * sy * 8 + 0.999999)
        printf "%dx%d! %.10f,0,0,%.10f,%.10f,%.10f\n", W, H, w * sx * 8 / W, h * sy * 8 / H, tx * 8, ty * 8 }')
    "$im" "$source[0]" "${to_srgb[@]}" -background black -alpha remove -alpha off -depth 16 -filter Lanczos \
        -resize "$size" -virtual-pixel black -define distort:viewport=2560x3200+0+0 -distort AffineProjection "$map" \
        +repage -filter Lanczos -resize '320x400!' -depth "$1" -strip "$2"
}

# A file's scored pixels as a PPM.
area_ppm() {
    "$im" "$1" -alpha off -crop "$((x1 - x0))x$((y1 - y0))+${x0}+${y0}" +repage -depth 8 -strip "ppm:$2"
}

# The program and the peers, each: one run, printing "MS KB" (a peer's
# time is the sum of its commands, its memory the largest peak).
run_make() { "$timer" -- "$logo" make "--$framing" "$1" "$2" | awk '{ printf "%.1f %d\n", $1 / 1e6, $2 }'; }
sum_runs() { awk '{ t = 0; m = 0; for (i = 1; i < NF; i += 2) { t += $i; if ($(i + 1) > m) m = $(i + 1) }
    printf "%.1f %d\n", t / 1e6, m }'; }
run_magick() {
    local runs
    runs=$("$timer" -- bash -c "$(declare -f place); $(declare -p im source to_srgb source_w source_h sx sy tx ty); place 8 PNG24:$2.png")
    runs+=" $("$timer" -- "$im" "$2.png" -dither FloydSteinberg -colors 256 -type Palette -compress None "BMP3:$2")"
    sum_runs <<<"$runs"
}
run_pngquant() {
    local runs
    runs=$("$timer" -- bash -c "$(declare -f place); $(declare -p im source to_srgb source_w source_h sx sy tx ty); place 8 PNG24:$2.png")
    runs+=" $("$timer" -- pngquant --speed 1 --force --output "$2-256.png" 256 "$2.png")"
    runs+=" $("$timer" -- "$im" "$2-256.png" -type Palette -compress None "BMP3:$2")"
    sum_runs <<<"$runs"
}

printf '%-48s %15s %15s %15s %8s %8s %8s %7s\n' "Picture, framing" "make PSNR/SSIM" "magick PSNR/SSIM" \
    "pngquant" "make ms" "magick" "pngquant" "logos"
sums=(0 0 0 0 0 0) count=0 behind=0 behind_names=""
for entry in "${set_of_pictures[@]}"; do
    name=${entry%%|*}
    source=$(source_file "${entry#*|}")
    [ -f "$source" ] || { echo "missing $source" >&2; exit 1; }
    to_srgb=()
    if "$im" "$source[0]" "icc:$work/own.icc" 2>/dev/null; then
        to_srgb=(-profile "$srgb")
    fi
    for framing in fit fill; do
        read -r sx sy tx ty x0 y0 x1 y1 < <(placement "$source" "$framing")
        read -r source_w source_h < <(identify -format '%w %h\n' "$source[0]" | head -n 1)
        # The reference: the source placed as the screen shows it, unreduced.
        # A picture with a profile of its own (an Adobe RGB photo) is turned
        # into sRGB first, as make does; ImageMagick does so only when asked.
        place 16 "ppm:$work/reference-full.ppm"
        "$im" "$work/reference-full.ppm" -crop "$((x1 - x0))x$((y1 - y0))+${x0}+${y0}" +repage -depth 16 \
            "ppm:$work/reference.ppm"

        declare -A ms=() kb=()
        for tool in make magick pngquant; do
            ms[$tool]="" kb[$tool]=""
        done
        for _ in $(seq "$runs"); do
            for tool in make magick pngquant; do
                read -r t m < <("run_$tool" "$source" "$work/$tool.bmp")
                ms[$tool]+="$t"$'\n' kb[$tool]+="$m"$'\n'
            done
        done
        scores=() logos=""
        for tool in make magick pngquant; do
            area_ppm "$work/$tool.bmp" "$work/$tool.ppm"
            read -r psnr ssim < <("$score" "$work/reference.ppm" "$work/$tool.ppm")
            scores+=("$psnr" "$ssim")
            if "$logo" check "$work/$tool.bmp" >/dev/null; then logos+="y"; else logos+="n"; fi
        done
        printf '%-48s %8.2f %.4f %8.2f %.4f %8.2f %.4f %8s %8s %8s  %s\n' "$name, $framing" "${scores[@]}" \
            "$(median <<<"${ms[make]%$'\n'}")" "$(median <<<"${ms[magick]%$'\n'}")" \
            "$(median <<<"${ms[pngquant]%$'\n'}")" "${logos:0:1}/${logos:1:1}/${logos:2:1}"
        for i in 0 1 2 3 4 5; do
            sums[i]=$(awk -v a="${sums[i]}" -v b="${scores[i]}" 'BEGIN { printf "%f", a + b }')
        done
        if awk -v mp="${scores[0]}" -v ms="${scores[1]}" -v ap="${scores[2]}" -v as="${scores[3]}" \
            -v qp="${scores[4]}" -v qs="${scores[5]}" 'BEGIN { exit !(mp < ap || mp < qp || ms < as || ms < qs) }'; then
            behind=$((behind + 1))
            behind_names+="${behind_names:+; }$name, $framing"
        fi
        count=$((count + 1))
    done
done
awk -v n="$count" -v mp="${sums[0]}" -v ms="${sums[1]}" -v ap="${sums[2]}" -v as="${sums[3]}" -v qp="${sums[4]}" \
    -v qs="${sums[5]}" 'BEGIN {
    printf "%-48s %8.2f %.4f %8.2f %.4f %8.2f %.4f\n", "Mean of " n " pictures and framings", mp / n, ms / n, ap / n, as / n, qp / n, qs / n }'
echo "make at or above both peers on PSNR and SSIM on $((count - behind)) of $count (goal: all)${behind_names:+; behind on: $behind_names}"
echo "logos: whether quorvane-logo check calls each output (make / magick / pngquant) a good logo"
