#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures Quorvane against the plain tools a user compares it with, on a
# Release build: for every row, the program's figure, its baseline's
# figure measured in the same run, and their ratio. Runs are made in pairs,
# program and baseline alternated, and each figure is the median of the
# pairs (the ratio is the median of the pairs' ratios). Not part of the
# test command; takes a few minutes.
#
#     scripts/bench.sh [--million] [PAIRS] [images]
#
# --million adds the listing of a folder of 1,000,000 files, which takes
# a minute more to make. With "images", only the rows of c: a disk image
# are measured.
set -euo pipefail
cd "$(dirname "$0")/.."

counts=(100000)
if [ "${1:-}" = "--million" ]; then
    counts+=(1000000)
    shift
fi
pairs=${1:-9}
only=${2:-all}
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target quorvane quorvane-probe quorvane-timer quorvane-bare-window quorvane_bench \
    quorvane-logo quorvane-picture-score quorvane-srgb-profile quorvane-logo-sample-photo >/dev/null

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

if [ "$only" = all ]; then
# Folder listings: the directory list opens the folder and the file list
# shows its bitmaps, against ls and grep; the run's peak memory against
# that of find listing the folder.
for count in "${counts[@]}"; do
    root=$work/list$count
    "$probe" make-folder "$root/big" "$count"
    program="" baseline="" program_kb="" baseline_kb=""
    for _ in $(seq "$pairs"); do
        read -r ms kb < <(timed -- "$probe" list "$root" 'c:\big')
        program+=$ms$'\n'
        program_kb+=$kb$'\n'
        baseline+=$(timed -- sh -c "ls -f '$root/big' | grep -ic '\\.bmp\$' >/dev/null" | cut -d' ' -f1)$'\n'
        baseline_kb+=$(timed -- sh -c "find '$root/big' >/dev/null" | cut -d' ' -f2)$'\n'
    done
    row "Open a folder of $count files (half .bmp)" "${program%$'\n'}" "${baseline%$'\n'}" ms "2 x"
    row "The same: peak memory, against find" "${program_kb%$'\n'}" "${baseline_kb%$'\n'}" KB "2 x"
done

# A name in another case, after the folder was first read, against one stat.
root=$work/list100000
program="" baseline=""
for _ in $(seq "$pairs"); do
    read -r p b < <("$probe" lookup "$root" 'C:\BIG\FILE49999.BMP' "$root/big/file49999.bmp" 20)
    program+=$p$'\n'
    baseline+=$b$'\n'
done
row "Look up C:\\BIG\\FILE49999.BMP in that folder" "${program%$'\n'}" "${baseline%$'\n'}" ns "2.5 x"

# A confirm over three logos, against three safe replacements by hand.
for others in 0 2000 10000; do
    read -r p b < <("$probe" confirm "$work/confirm$others" "$others" "$((pairs * 3))")
    row "Confirm over three logos, $others other files" "$(awk '{ printf "%.2f", $1 / 1e6 }' <<<"$p")" \
        "$(awk '{ printf "%.2f", $1 / 1e6 }' <<<"$b")" ms "1.2 x"
done

fi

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
if [ "$only" = all ]; then
# The first start makes the backup; the measured ones are later starts.
start_program "$drive/Quorvane" >/dev/null
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(start_program "$drive/Quorvane" | cut -d' ' -f1)$'\n'
    baseline+=$(timed --window "Bare window" "${points[@]}" -- "$bin/bench/quorvane-bare-window" "Bare window" "$menu" \
        "$drive/logo.sys" "$drive/windows/logow.sys" "$drive/windows/logos.sys" | cut -d' ' -f1)$'\n'
done
row "Start-up to the previews painted" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.15 x"

# The start-up of a machine with no c:\logo.sys, whose Start Up preview
# shows the screen built into a made-up c:\io.sys, against the same drive
# with the screen as c:\logo.sys.
built_in=$work/built_in/drive_c
mkdir -p "$built_in/windows" "$built_in/Quorvane" "$work/built_in/config/quorvane/dosdevices"
ln -s "$built_in" "$work/built_in/config/quorvane/dosdevices/c:"
"$probe" make-io-sys "$built_in/IO.SYS" "$drive/logo.sys"
cp "$drive/windows/logow.sys" "$drive/windows/logos.sys" "$built_in/windows/"
: >"$built_in/Quorvane/logo.dat"
start_built_in() {
    (cd "$built_in/Quorvane" && XDG_CONFIG_HOME=$work/built_in/config timed --window "Quorvane (v1.0)" "${points[@]}" -- "$bin/quorvane")
}
start_built_in >/dev/null
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(start_built_in | cut -d' ' -f1)$'\n'
    baseline+=$(start_program "$drive/Quorvane" | cut -d' ' -f1)$'\n'
done
row "Start-up, the start-up screen built into c:\\io.sys" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.1 x"

# The built-in screen read, found and decoded, against its budget of 10 ms.
program=""
budget=""
for _ in $(seq "$pairs"); do
    program+=$("$probe" built-in-screen "$work/screen" 9 | awk '{ printf "%.3f", $1 / 1e6 }')$'\n'
    budget+=10$'\n'
done
row "Built-in screen read from IO.SYS, against 10 ms" "${program%$'\n'}" "${budget%$'\n'}" ms "0.2 x"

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
row "Start-up, 100,000 files in the home folder: time" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.2 x"
row "Start-up, 100,000 files in the home folder: memory" "${program_kb%$'\n'}" "${baseline_kb%$'\n'}" KB "1 x"

# The first start (no backup yet, no marker of a clean exit: the start
# sweeps for left-overs and makes the backup) with those 100,000 files in
# the home folder, against the first start in an empty home.
first_start() {
    rm -rf "$1/original"
    rm -f "$1/logoexit.dat"
    start_program "$1"
}
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(first_start "$busy" | cut -d' ' -f1)$'\n'
    baseline+=$(first_start "$drive/Quorvane" | cut -d' ' -f1)$'\n'
done
start_program "$drive/Quorvane" >/dev/null
row "First start, 100,000 files in the home folder" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.5 x"

# The start-up at scale 2, against scale 1: the previews' middles are
# twice as far into the window.
points_at_2=(--point "184,$((2 * (272 + menu))),c00000" --point "528,$((2 * (272 + menu))),00a000" --point "880,$((2 * (272 + menu))),0000c0")
start_at_scale() {
    if [ "$1" = 2 ]; then
        (cd "$drive/Quorvane" && QUORVANE_SCALE=2 XDG_CONFIG_HOME=$work/start/config timed --window "Quorvane (v1.0)" "${points_at_2[@]}" -- "$bin/quorvane")
    else
        (cd "$drive/Quorvane" && QUORVANE_SCALE=1 XDG_CONFIG_HOME=$work/start/config timed --window "Quorvane (v1.0)" "${points[@]}" -- "$bin/quorvane")
    fi
}
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(start_at_scale 2 | cut -d' ' -f1)$'\n'
    baseline+=$(start_at_scale 1 | cut -d' ' -f1)$'\n'
done
row "Start-up at scale 2, against scale 1" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.15 x"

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

# The same load right after another program took and gave back much memory,
# against after a second of idle: no cliff where the system must first
# gather memory in large pages.
available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
pressure_mb=$((available_mb / 3 < 6144 ? available_mb / 3 : 6144))
program="" baseline=""
for _ in $(seq "$pairs"); do
    "$probe" pressure "$pressure_mb"
    program+=$(timed -- "$probe" load "$big" | cut -d' ' -f1)$'\n'
    sleep 1
    baseline+=$(timed -- "$probe" load "$big" | cut -d' ' -f1)$'\n'
done
row "The same load after $pressure_mb MB were freed, against idle" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.5 x"

# confirm_one ROOT FILE: "MILLISECONDS KILOBYTES OUTCOME" of a confirm of
# FILE over one logo until its preview is made, timed inside the probe,
# with the probe's peak memory.
confirm_one() {
    rm -rf "$1"
    local out ns outcome
    out=$("$timer" -- sh -c "'$probe' confirm-one '$1' '$2' >'$1.out'")
    read -r ns outcome <"$1.out"
    awk -v ns="$ns" -v outcome="$outcome" '{ printf "%.2f %d %s\n", ns / 1e6, $2, outcome }' <<<"$out"
}

# The same bitmap confirmed over one logo until its preview shows, against
# cat, cp and sync of the file.
program="" baseline="" program_kb=""
for _ in $(seq "$pairs"); do
    read -r ms kb outcome < <(confirm_one "$work/one" "$big")
    [ "$outcome" = confirmed ] || { echo "the confirm of $big was $outcome" >&2; exit 1; }
    program+=$ms$'\n'
    program_kb+=$kb$'\n'
    rm -f "$work/copy.bmp"
    baseline+=$(timed -- sh -c "cat '$big' >/dev/null && cp '$big' '$work/copy.bmp' && sync '$work/copy.bmp'" | cut -d' ' -f1)$'\n'
done
rm -f "$work/copy.bmp"
row "The same confirmed over one logo, to its preview" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.3 x"
row "The same: peak memory against the file" "$(median <<<"${program_kb%$'\n'}")" "$size_kb" KB "1.2 x"
rm -f "$big"

# answer ROOT FILE cancel|make: "MILLISECONDS KILOBYTES" of a confirm of
# FILE, a bitmap that is not a logo, over one logo, the question answered
# so, timed inside the probe, with the probe's peak memory.
answer() {
    rm -rf "$1"
    local out
    out=$("$timer" -- sh -c "'$probe' answer '$1' '$2' '$3' >'$1.out'")
    awk -v ns="$(cat "$1.out")" '{ printf "%.2f %d\n", ns / 1e6, $2 }' <<<"$out"
}

# A 256 MiB 8192 x 8192 32-bit bitmap chosen in the main window: the
# question, cancelled, and Make Logo, against the same confirm of a logo
# (the question reads what the check of a logo reads), and against
# quorvane-logo make of the same file.
wide=$work/wide.bmp
"$probe" make-bitmap "$wide" 8192 8192 32 0
"$probe" make-bitmap "$work/small.bmp" 320 400 8 336699
program="" baseline="" program_kb="" baseline_kb=""
for _ in $(seq "$pairs"); do
    read -r ms kb < <(answer "$work/ask" "$wide" cancel)
    program+=$ms$'\n'
    program_kb+=$kb$'\n'
    read -r ms kb _ < <(confirm_one "$work/one" "$work/small.bmp")
    baseline+=$ms$'\n'
    baseline_kb+=$kb$'\n'
done
row "A 256 MiB bitmap asked about, cancelled, against a logo confirmed" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.5 x"
row "The same: peak memory" "$(median <<<"${program_kb%$'\n'}")" "$(median <<<"${baseline_kb%$'\n'}")" KB "1.2 x"
program="" baseline="" program_kb="" baseline_kb=""
for _ in $(seq "$pairs"); do
    read -r ms kb < <(answer "$work/ask" "$wide" make)
    program+=$ms$'\n'
    program_kb+=$kb$'\n'
    read -r ms kb < <(timed -- "$bin/quorvane-logo/quorvane-logo" make "$wide" "$work/made.bmp")
    baseline+=$ms$'\n'
    baseline_kb+=$kb$'\n'
done
row "The same made into a logo, against quorvane-logo make" "${program%$'\n'}" "${baseline%$'\n'}" ms "1 x"
row "The same: peak memory" "$(median <<<"${program_kb%$'\n'}")" "$(median <<<"${baseline_kb%$'\n'}")" KB "0.2 x"
rm -f "$wide" "$work/small.bmp" "$work/made.bmp"

# A bitmap whose header claims more pixels than the decoder draws, refused
# by the confirm, against the confirm of a 320 x 400 logo.
huge=$work/huge.bmp
"$probe" make-bitmap "$huge" 16384 16384 8 000000
small=$work/drive_small.bmp
"$probe" make-bitmap "$small" 320 400 8 808080
program="" baseline="" program_kb="" baseline_kb=""
for _ in $(seq "$pairs"); do
    read -r ms kb outcome < <(confirm_one "$work/one" "$huge")
    [ "$outcome" = refused ] || { echo "the confirm of $huge was $outcome" >&2; exit 1; }
    program+=$ms$'\n'
    program_kb+=$kb$'\n'
    read -r ms kb outcome < <(confirm_one "$work/one" "$small")
    baseline+=$ms$'\n'
    baseline_kb+=$kb$'\n'
done
rm -f "$huge"
row "A 16384 x 16384 8-bit bitmap refused, against a logo confirmed" "${program%$'\n'}" "${baseline%$'\n'}" ms "under 5 ms"
row "The same: peak memory" "${program_kb%$'\n'}" "${baseline_kb%$'\n'}" KB "a few MB"

# An RLE8 bitmap of 1 x 1 pixels whose runs all fall past its row: its
# first draw, against cat of the file.
for mib in 16 256; do
    rle=$work/rle$mib.bmp
    "$probe" make-rle "$rle" $((mib << 20))
    program="" baseline=""
    for _ in $(seq "$pairs"); do
        program+=$("$probe" draw "$rle" | awk '{ printf "%.2f", $1 / 1e6 }')$'\n'
        baseline+=$(timed -- sh -c "cat '$rle' >/dev/null" | cut -d' ' -f1)$'\n'
    done
    rm -f "$rle"
    row "RLE8 1 x 1 with $mib MiB of runs past the row: first draw" "${program%$'\n'}" "${baseline%$'\n'}" ms "1 x"
done

# Twelve logos made at once, as a script over a folder of photos may make
# them, against the same twelve made one after another: the colour
# reduction's threads must not spin while they wait and so take the
# processors the others work on.
logo_tool=$bin/quorvane-logo/quorvane-logo
"$bin/quorvane-logo/quorvane-logo-sample-photo" "$work/photo.png" 1920 1080
at_once="for i in \$(seq 12); do '$logo_tool' make '$work/photo.png' '$work/at-once-\$i.sys' >/dev/null & done; wait"
in_turn="for i in \$(seq 12); do '$logo_tool' make '$work/photo.png' '$work/in-turn-\$i.sys' >/dev/null; done"
program="" baseline=""
for _ in $(seq "$pairs"); do
    program+=$(timed -- sh -c "$at_once" | cut -d' ' -f1)$'\n'
    baseline+=$(timed -- sh -c "$in_turn" | cut -d' ' -f1)$'\n'
done
row "Twelve makes at once, against one after another" "${program%$'\n'}" "${baseline%$'\n'}" ms "1 x"

# Logos made from real pictures by quorvane-logo make, against ImageMagick
# and pngquant: quality, time and memory a picture (scripts/bench-logos.sh).
echo
scripts/bench-logos.sh "$(((pairs + 2) / 3))" "$bin"
fi

# c: a disk image (a 64 MB disk, an MBR table and a FAT16 partition) holding
# the same three logos and COUNT other files in c:\windows, against c: a
# folder holding the same files; the home folder is on the host in both.
# The start-up against the folder's; a confirm of three logos against the
# floor the mtools programs set (per logo one mcopy to a temporary name, an
# fsync of the image and one mren over the logo).
for count in 100 3000 30000; do
    image_work=$work/image$count
    disk=$image_work/win98.img
    offset=$((2048 * 512))
    mkdir -p "$image_work/drive_c/windows" "$image_work/home_image" "$image_work/home_folder"
    cp "$drive/logo.sys" "$image_work/drive_c/"
    cp "$drive/windows/logow.sys" "$drive/windows/logos.sys" "$image_work/drive_c/windows/"
    (cd "$image_work/drive_c/windows" && seq -f "OTH%05g.DLL" 0 $((count - 1)) | xargs touch)
    truncate -s 64M "$disk"
    echo 'start=2048, type=6, bootable' | sfdisk --quiet "$disk"
    mkfs.fat -F 16 --offset 2048 -h 2048 "$disk" $((64 * 1024 - 1024)) >/dev/null
    mcopy -s -i "$disk@@$offset" "$image_work/drive_c/logo.sys" "$image_work/drive_c/windows" ::/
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
    row "Start-up on an image, $count files in c:\\windows, against a folder" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.3 x"
    # The confirm writes its own bitmap over the logos: it works on a copy,
    # so that the rows after it find the logos the start-up looks for.
    cp "$disk" "$image_work/confirm.img"
    read -r p b < <("$probe" confirm-image "$image_work/confirm.img" "$offset" "$image_work/confirm_home" "$((pairs * 3))")
    rm -f "$image_work/confirm.img"
    row "Confirm on an image, $count files, against the mtools floor" "$(awk '{ printf "%.2f", $1 / 1e6 }' <<<"$p")" \
        "$(awk '{ printf "%.2f", $1 / 1e6 }' <<<"$b")" ms "1.3 x"
    if [ "$count" = 100 ]; then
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
        row "Start-up on a qcow2 image, against the raw image" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.2 x"
        # A confirm of three logos on the qcow2 image, against the same on
        # the raw image, each on a copy of its own: the daemon's start, the
        # change through it and its stop when the confirm is done (the
        # start-up before it is not timed). Alternated, a few confirms a run.
        program="" baseline=""
        for _ in $(seq "$pairs"); do
            cp "$image_work/win98.qcow2" "$image_work/confirm.qcow2"
            program+=$("$probe" confirm-image "$image_work/confirm.qcow2" - "$image_work/confirm_qcow2" 3 |
                awk '{ printf "%.2f", $1 / 1e6 }')$'\n'
            cp "$disk" "$image_work/confirm.img"
            baseline+=$("$probe" confirm-image "$image_work/confirm.img" - "$image_work/confirm_raw" 3 |
                awk '{ printf "%.2f", $1 / 1e6 }')$'\n'
        done
        rm -f "$image_work/confirm.qcow2" "$image_work/confirm.img"
        row "Confirm on a qcow2 image, against the raw image" "${program%$'\n'}" "${baseline%$'\n'}" ms "1.3 x"
    fi
done
