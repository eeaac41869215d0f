#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what it needs, then builds three trees: build/default (as it
# ships), build/sanitize (with AddressSanitizer and UndefinedBehaviorSanitizer)
# and build/fuzz (the libFuzzer targets, with clang). Runs each fuzz target
# for a short while from its seeds, then every test of the first two trees,
# with a virtual X display for the window tests when there is none, and ends
# with a summary.
#
# scripts/test.sh --quick, for the edit-and-test loop: builds build/default
# alone and runs its tests but those labelled "slow" (the fault sweeps and
# the kill tests), with the same display and summary; no sanitizers, no
# fuzzing. The whole run, what CI runs, is the script with no argument.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

quick=false
case "${1:-}" in
"") ;;
--quick) quick=true ;;
*)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

scripts/setup.sh

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

configure_and_build() {
    local folder=$1
    shift
    cmake -S . -B "$folder" -DQUORVANE_WERROR=$werror "$@" >/dev/null
    cmake --build "$folder" -j "$jobs"
}

configure_and_build build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo
if ! $quick; then
    configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON
fi

xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    source scripts/xvfb.sh
    start_xvfb 1280x1024x24
fi

# The X libraries keep caches for the whole process that LeakSanitizer
# would report as leaks.
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
summary=()
passed_total=0
failed_total=0

# Runs the tests of a build tree with CTest, with the options given after
# it, and adds the outcome to the summary.
run_tests() {
    local folder=$1 left_out=""
    shift
    if [ $# -gt 0 ]; then
        left_out=" (the slow ones left out)"
    fi
    echo "== Tests: $folder$left_out"
    log=$(mktemp)
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" "$@" | tee "$log" || status=1
    # "100% tests passed, 0 tests failed out of 118"
    read -r failed total < <(sed -n -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1) ||
        { failed=1; total=0; status=1; }
    rm -f "$log"
    passed_total=$((passed_total + total - failed))
    failed_total=$((failed_total + failed))
    summary+=("$folder: $((total - failed)) passed, $failed failed$left_out")
}

finish() {
    elapsed=$((SECONDS - started))
    echo "== Summary ($((elapsed / 60)) min $((elapsed % 60)) s)"
    printf '%s\n' "${summary[@]}"
    echo "total: $passed_total passed, $failed_total failed"
    exit $status
}

if $quick; then
    run_tests build/default --label-exclude slow
    finish
fi

# A short run of each fuzz target from its seeds, so that they keep building
# and a known crash comes back at once: the picture object's, the logo
# library's, and the companion's picture readers' and check reports'. The
# long runs are done by hand (platform/vcl/graphics/fuzz/README.md,
# logo/fuzz/README.md, quorvane-logo/fuzz/README.md).
echo "== Fuzz targets: build/fuzz"
CXX=clang++ cmake -S . -B build/fuzz -DQUORVANE_FUZZ=ON -DQUORVANE_WITH_UI=OFF -DQUORVANE_WERROR=$werror >/dev/null
readers=(gif png jpeg bmp)
cmake --build build/fuzz -j "$jobs" --target bitmap_decoder_fuzz picture_fuzz built_in_screen_fuzz logo_check_fuzz \
    check_report_fuzz bitmap_seed_corpus screen_seed_corpus "${readers[@]/%/_reader_fuzz}" picture_seed_corpus
graphics_fuzz=build/fuzz/platform/vcl/graphics
logo_fuzz=build/fuzz/logo
companion_fuzz=build/fuzz/quorvane-logo
corpus=$(mktemp -d)
mkdir -p "$corpus/picture" "$corpus/decoder" "$corpus/screen"
"$graphics_fuzz/bitmap_seed_corpus" "$corpus/picture"
"$graphics_fuzz/bitmap_seed_corpus" "$corpus/decoder" --held
"$logo_fuzz/screen_seed_corpus" "$corpus/screen"
# The logo check's input, and its reports', is a file name's length and the
# name, then the file.
mkdir -p "$corpus/logo"
for seed in "$corpus/picture"/*; do
    { printf '\010logo.bmp'; cat "$seed"; } >"$corpus/logo/${seed##*/}"
done
cp -r "$corpus/logo" "$corpus/report"
for reader in "${readers[@]}"; do
    mkdir -p "$corpus/$reader"
    "$companion_fuzz/picture_seed_corpus" "$corpus/$reader" "$reader"
done
# The targets run side by side, each for the same time; a target that
# stops on a fault leaves its last lines in its log.
targets=(picture decoder screen logo report "${readers[@]}")
declare -A fuzzing
for target in "${targets[@]}"; do
    case $target in
    picture) binary=$graphics_fuzz/picture_fuzz ;;
    decoder) binary=$graphics_fuzz/bitmap_decoder_fuzz ;;
    screen) binary=$logo_fuzz/built_in_screen_fuzz ;;
    logo) binary=$logo_fuzz/logo_check_fuzz ;;
    report) binary=$companion_fuzz/check_report_fuzz ;;
    *) binary=$companion_fuzz/${target}_reader_fuzz ;;
    esac
    "$binary" "$corpus/$target" -max_total_time=20 -artifact_prefix="$corpus/$target-" >"$corpus/$target.log" 2>&1 &
    fuzzing[$target]=$!
done
for target in "${targets[@]}"; do
    outcome="no crash"
    wait "${fuzzing[$target]}" || { tail -n 30 "$corpus/$target.log"; status=1; outcome="FAILED"; }
    runs=$(sed -n -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 runs in \2 s/p' "$corpus/$target.log")
    summary+=("fuzz $target: ${runs:-no runs}, $outcome")
done
rm -rf "$corpus"

for folder in build/default build/sanitize; do
    run_tests "$folder"
done
finish
