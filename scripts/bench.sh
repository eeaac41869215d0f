#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures Quorvane against the plain tools a user compares it with, on a
# Release build: for every row, the program's figure, its baseline's
# figure measured in the same run, and their ratio. Runs are made in pairs,
# program and baseline alternated, and each figure is the median of the
# pairs (the ratio is the median of the pairs' ratios). Not part of the
# test command; takes a few minutes.
#
#     scripts/bench.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${1:-9}
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target quorvane quorvane-probe quorvane-timer quorvane-bare-window quorvane_bench >/dev/null

bin=$PWD/build/release
probe=$bin/bench/quorvane-probe
timer=$bin/bench/quorvane-timer
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# row TITLE PROGRAM_FIGURES BASELINE_FIGURES UNIT GOAL: the medians of two
# lists of figures (one a line, in pair order) and of their ratios.
row() {
    local title=$1 program=$2 baseline=$3 unit=$4 goal=$5
    local p b r
    p=$(median <<<"$program")
    b=$(median <<<"$baseline")
    r=$(paste <(echo "$program") <(echo "$baseline") | awk '{ printf "%.6f\n", $1 / $2 }' | median)
    printf '%-58s %12s %12s %8.2f x   (goal %s)\n' "$title" "$p $unit" "$b $unit" "$r" "$goal"
}

# timed COMMAND...: "MILLISECONDS KILOBYTES" of one run.
timed() { "$timer" "$@" | awk '{ printf "%.2f %d\n", $1 / 1e6, $2 }'; }

printf '%-58s %12s %12s %8s\n' "What" "Program" "Baseline" "Ratio"

# Folder listings: the directory list opens the folder and the file list
# shows its bitmaps, against ls and grep.
for count in 10000 100000; do
    root=$work/list$count
    "$probe" make-folder "$root/big" "$count"
    program="" baseline=""
    for _ in $(seq "$pairs"); do
        program+=$(timed -- "$probe" list "$root" 'c:\big' | cut -d' ' -f1)$'\n'
        baseline+=$(timed -- sh -c "ls -f '$root/big' | grep -ic '\\.bmp\$' >/dev/null" | cut -d' ' -f1)$'\n'
    done
    row "Open a folder of $count files (half .bmp)" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.5 x"
done

# A name in another case, after the folder was first read, against one stat.
root=$work/list100000
program="" baseline=""
for _ in $(seq "$pairs"); do
    read -r p b < <("$probe" lookup "$root" 'C:\BIG\FILE49999.BMP' "$root/big/file49999.bmp" 20)
    program+=$p$'\n'
    baseline+=$b$'\n'
done
row "Look up C:\\BIG\\FILE49999.BMP in that folder" "${program%$'\n'}" "${baseline%$'\n'}" ns "3 x"

# A confirm over three logos, against three safe replacements by hand.
for others in 0 2000 10000; do
    read -r p b < <("$probe" confirm "$work/confirm$others" "$others" "$((pairs * 3))")
    row "Confirm over three logos, $others other files" "$(awk '{ printf "%.2f", $1 / 1e6 }' <<<"$p")" \
        "$(awk '{ printf "%.2f", $1 / 1e6 }' <<<"$b")" ms "1.2 x"
done

# The start-up, to the three previews painted, under a virtual display.
source scripts/xvfb.sh
start_xvfb 1280x1024x24
drive=$work/start/drive_c
mkdir -p "$drive/windows" "$drive/Quorvane" "$work/start/config/quorvane/dosdevices"
ln -s "$drive" "$work/start/config/quorvane/dosdevices/c:"
"$probe" make-bitmap "$drive/logo.sys" 320 400 8 c00000
"$probe" make-bitmap "$drive/windows/logow.sys" 320 400 8 00a000
"$probe" make-bitmap "$drive/windows/logos.sys" 320 400 8 0000c0
: >"$drive/Quorvane/logo.dat"
# The three previews' middles, in the window; the menu bar is 20 pixels high.
menu=20
points=(--point "92,$((272 + menu)),c00000" --point "264,$((272 + menu)),00a000" --point "440,$((272 + menu)),0000c0")
start_program() {
    (cd "$1" && XDG_CONFIG_HOME=$work/start/config timed --window "Quorvane (v1.0)" "${points[@]}" -- "$bin/quorvane")
}
# The first start makes the backup; the measured ones are later starts.
start_program "$drive/Quorvane" >/dev/null
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(start_program "$drive/Quorvane" | cut -d' ' -f1)$'\n'
    baseline+=$(timed --window "Bare window" "${points[@]}" -- "$bin/bench/quorvane-bare-window" "Bare window" "$menu" \
        "$drive/logo.sys" "$drive/windows/logow.sys" "$drive/windows/logos.sys" | cut -d' ' -f1)$'\n'
done
row "Start-up to the previews painted" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.15 x"

# The same with 100,000 files in the home folder, against an empty one.
busy=$drive/Busy
"$probe" make-folder "$busy" 100000
: >"$busy/logo.dat"
start_program "$busy" >/dev/null
program="" baseline="" program_kb="" baseline_kb=""
for _ in $(seq "$pairs"); do
    read -r ms kb < <(start_program "$busy")
    program+=$ms$'\n'
    program_kb+=$kb$'\n'
    read -r ms kb < <(start_program "$drive/Quorvane")
    baseline+=$ms$'\n'
    baseline_kb+=$kb$'\n'
done
row "Start-up, 100,000 files in the home folder: time" "${program%$'\n'}" "${baseline%$'\n'}" ms "1 x"
row "Start-up, 100,000 files in the home folder: memory" "${program_kb%$'\n'}" "${baseline_kb%$'\n'}" KB "1 x"

# An 8192 x 8192 24-bit bitmap loaded and its preview made, against cat.
big=$work/big.bmp
"$probe" make-bitmap "$big" 8192 8192 24 0
size_kb=$(($(stat -c %s "$big") / 1024))
program="" baseline="" program_kb=""
for _ in $(seq "$pairs"); do
    read -r ms kb < <(timed -- "$probe" load "$big")
    program+=$ms$'\n'
    program_kb+=$kb$'\n'
    baseline+=$(timed -- sh -c "cat '$big' >/dev/null" | cut -d' ' -f1)$'\n'
done
row "An 8192 x 8192 24-bit bitmap: load and preview" "${program%$'\n'}" "${baseline%$'\n'}" ms "2 x"
row "The same: peak memory against the file" "$(median <<<"${program_kb%$'\n'}")" "$size_kb" KB "1.2 x"
read -r _ kb < <(timed -- "$probe" confirm-file "$work/bigconfirm" "$big")
row "The same confirmed over three logos: peak memory" "$kb" "$((size_kb * 3))" KB "1.2 x"

# The start-up on c: a disk image holding the same three logos, against c:
# a folder holding them; the home folder is on the host in both.
image_work=$work/image
disk=$image_work/win98.img
mkdir -p "$image_work/drive_c/windows" "$image_work/home_image" "$image_work/home_folder"
cp "$drive/logo.sys" "$image_work/drive_c/"
cp "$drive/windows/logow.sys" "$drive/windows/logos.sys" "$image_work/drive_c/windows/"
truncate -s 64M "$disk"
echo 'start=2048, type=6, bootable' | sfdisk --quiet "$disk"
mkfs.fat -F 16 --offset 2048 -h 2048 "$disk" $((64 * 1024 - 1024)) >/dev/null
mcopy -s -i "$disk@@$((2048 * 512))" "$image_work/drive_c/logo.sys" "$image_work/drive_c/windows" ::/
for kind in image folder; do
    map=$image_work/config_$kind/quorvane/dosdevices
    mkdir -p "$map"
    ln -s / "$map/z:"
    : >"$image_work/home_$kind/logo.dat"
done
ln -s "$disk" "$image_work/config_image/quorvane/dosdevices/c:"
ln -s "$image_work/drive_c" "$image_work/config_folder/quorvane/dosdevices/c:"
start_on() {
    (cd "$image_work/home_$1" && XDG_CONFIG_HOME=$image_work/config_$1 timed --window "Quorvane (v1.0)" "${points[@]}" -- "$bin/quorvane")
}
start_on image >/dev/null
start_on folder >/dev/null
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(start_on image | cut -d' ' -f1)$'\n'
    baseline+=$(start_on folder | cut -d' ' -f1)$'\n'
done
row "Start-up on a disk image, against a folder" "${program%$'\n'}" "${baseline%$'\n'}" ms "2 x"

# The start-up on c: the same disk as a qcow2 image, shown through
# qemu-storage-daemon, against the raw image; each has a home of its own.
qemu-img convert -f raw -O qcow2 "$disk" "$image_work/win98.qcow2"
mkdir -p "$image_work/config_qcow2/quorvane/dosdevices" "$image_work/home_qcow2"
ln -s / "$image_work/config_qcow2/quorvane/dosdevices/z:"
ln -s "$image_work/win98.qcow2" "$image_work/config_qcow2/quorvane/dosdevices/c:"
cp "$image_work/home_image/logo.dat" "$image_work/home_qcow2/"
cp -r "$image_work/home_image/original" "$image_work/home_qcow2/" 2>/dev/null || true
start_on qcow2 >/dev/null
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(start_on qcow2 | cut -d' ' -f1)$'\n'
    baseline+=$(start_on image | cut -d' ' -f1)$'\n'
done
row "Start-up on a qcow2 image, against the raw image" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.5 x"
