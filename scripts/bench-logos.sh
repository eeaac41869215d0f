#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Logos made from real pictures, side by side with what a careful user would
# run instead: ImageMagick's Lanczos fit to the logo's 320 x 400 stored
# pixels (the same picture area as quorvane-logo make --fit), then pngquant
# at its slowest and best (--speed 1) to 256 colours, dithered, written as an
# uncompressed 8-bit bitmap by ImageMagick (-compress None). Each result
# is scored against the source fitted to the 4:3 screen, which the boot
# screen fills: the source laid over black and resized with ImageMagick's
# Lanczos to that picture area, kept at 16 bits a channel, so that rounding
# to 8 bits counts against both, and with no colour reduction. PSNR (dB) and SSIM are taken inside the picture
# area only; the border is not scored. Both outputs are checked as logos by
# quorvane-logo check; time and peak memory are of the whole pipeline.
#
# The pictures come from Debian packages (photos of scikit-image's test
# data, wallpapers, logos and icons of desktop-base), fetched with
# apt-get download and unpacked into the build folder, not installed.
#
# Run by scripts/bench.sh, or alone:
#
#     scripts/bench-logos.sh [RUNS] [BUILD_FOLDER]
#
# prints one row a picture and a row of means.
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
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
srgb=$work/sRGB.icc
"$profile_tool" "$srgb"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The picture area of a fit, as make lays it out: "WIDTH HEIGHT LEFT TOP".
picture_area() {
    identify -format '%w %h\n' "$1[0]" | head -n 1 | awk '{
        shape = $1 / $2; aspect = 5 / 3
        if (shape > 4 / 3) { w = 320; h = int(320 * aspect / shape + 0.5); if (h > 400) h = 400 }
        else { h = 400; w = int(400 * shape / aspect + 0.5); if (w > 320) w = 320 }
        if (w < 1) w = 1; if (h < 1) h = 1
        printf "%d %d %d %d\n", w, h, int((320 - w) / 2), int((400 - h) / 2) }'
}

# A file's picture area as a PPM, to score.
area_ppm() {
    "$im" "$1" -alpha off -crop "${area_w}x${area_h}+${area_x}+${area_y}" +repage -depth 8 -strip "ppm:$2"
}

# The program and the peers, each: one run, printing "MS KB" (the peers'
# time is the sum of their two commands, their memory the larger peak).
run_make() { "$timer" -- "$logo" make "$1" "$2" | awk '{ printf "%.1f %d\n", $1 / 1e6, $2 }'; }
run_peers() {
    local first second
    first=$("$timer" -- "$im" "$1[0]" "${to_srgb[@]}" -background black -alpha remove -alpha off -filter Lanczos \
        -resize "${area_w}x${area_h}!" -background black -extent "320x400-${area_x}-${area_y}" "PNG24:$2.png")
    second=$("$timer" -- pngquant --speed 1 --force --output "$2-256.png" 256 "$2.png")
    first+=" $second"
    second=$("$timer" -- "$im" "$2-256.png" -type Palette -compress None "BMP3:$2")
    awk '{ printf "%.1f %d\n", ($1 + $3 + $5) / 1e6, ($2 > $4 ? ($2 > $6 ? $2 : $6) : ($4 > $6 ? $4 : $6)) }' <<<"$first $second"
}

printf '%-42s %15s %15s %9s %9s %13s %13s %7s\n' "Picture" "make PSNR/SSIM" "peers PSNR/SSIM" "make ms" "peers ms" "make KB" "peers KB" "logos"
sum_make_psnr=0 sum_peer_psnr=0 sum_make_ssim=0 sum_peer_ssim=0 count=0 worst=99 worst_name=""
for entry in "${set_of_pictures[@]}"; do
    name=${entry%%|*}
    source=${entry#*|}
    [ -f "$source" ] || { echo "missing $source" >&2; exit 1; }
    read -r area_w area_h area_x area_y < <(picture_area "$source")
    to_srgb=()
    if "$im" "$source[0]" "icc:$work/own.icc" 2>/dev/null; then
        to_srgb=(-profile "$srgb")
    fi

    # The reference: the source fitted to the picture area, unreduced.
    # A picture with a profile of its own (an Adobe RGB photo) is turned
    # into sRGB first, as make does; ImageMagick does so only when asked.
    "$im" "$source[0]" "${to_srgb[@]}" -background black -alpha remove -alpha off -depth 16 -filter Lanczos \
        -resize "${area_w}x${area_h}!" -depth 16 -strip "ppm:$work/reference.ppm"

    make_ms="" make_kb="" peer_ms="" peer_kb=""
    for _ in $(seq "$runs"); do
        read -r ms kb < <(run_make "$source" "$work/made.bmp")
        make_ms+="$ms"$'\n' make_kb+="$kb"$'\n'
        read -r ms kb < <(run_peers "$source" "$work/peers.bmp")
        peer_ms+="$ms"$'\n' peer_kb+="$kb"$'\n'
    done
    area_ppm "$work/made.bmp" "$work/made.ppm"
    area_ppm "$work/peers.bmp" "$work/peers.ppm"
    read -r make_psnr make_ssim < <("$score" "$work/reference.ppm" "$work/made.ppm")
    read -r peer_psnr peer_ssim < <("$score" "$work/reference.ppm" "$work/peers.ppm")
    logos=""
    for out in made peers; do
        if "$logo" check "$work/$out.bmp" >/dev/null; then logos+="y"; else logos+="n"; fi
    done
    printf '%-42s %8.2f %.4f %8.2f %.4f %9s %9s %13s %13s %4s/%s\n' "$name" "$make_psnr" "$make_ssim" "$peer_psnr" "$peer_ssim" \
        "$(median <<<"${make_ms%$'\n'}")" "$(median <<<"${peer_ms%$'\n'}")" \
        "$(median <<<"${make_kb%$'\n'}")" "$(median <<<"${peer_kb%$'\n'}")" "${logos:0:1}" "${logos:1:1}"
    read -r sum_make_psnr sum_peer_psnr sum_make_ssim sum_peer_ssim worst worst_name < <(awk -v a="$sum_make_psnr" \
        -v b="$sum_peer_psnr" -v c="$sum_make_ssim" -v d="$sum_peer_ssim" -v mp="$make_psnr" -v pp="$peer_psnr" \
        -v ms="$make_ssim" -v ps="$peer_ssim" -v w="$worst" -v wn="$worst_name" -v n="${name// /_}" 'BEGIN {
            gap = mp - pp; if (gap < w) { w = gap; wn = n }
            printf "%f %f %f %f %f %s\n", a + mp, b + pp, c + ms, d + ps, w, wn }')
    count=$((count + 1))
done
awk -v a="$sum_make_psnr" -v b="$sum_peer_psnr" -v c="$sum_make_ssim" -v d="$sum_peer_ssim" -v n="$count" \
    -v w="$worst" -v wn="$worst_name" 'BEGIN {
    printf "%-42s %8.2f %.4f %8.2f %.4f\n", "Mean of " n " pictures", a / n, c / n, b / n, d / n
    gsub("_", " ", wn)
    printf "make against the peers: %+.2f dB PSNR, %+.4f SSIM on the mean; its worst picture: %s, at %+.2f dB (goal: no worse than -1 dB)\n",
        (a - b) / n, (c - d) / n, wn, w }'
echo "logos: whether quorvane-logo check calls each output (make / peers) a good logo"
