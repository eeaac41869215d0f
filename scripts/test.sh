#!/usr/bin/env bash
# Builds Quorvane twice, as it ships and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both builds. Installs
# what it needs first, and starts a virtual X display for the window tests
# when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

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
configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON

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
# A short run of each fuzz target from its seeds, so that they keep building
# and a known crash comes back at once. The long runs are done by hand
# (platform/vcl/graphics/fuzz/README.md).
echo "== Fuzz targets: build/fuzz"
CXX=clang++ cmake -S . -B build/fuzz -DQUORVANE_FUZZ=ON -DQUORVANE_WITH_UI=OFF -DQUORVANE_WERROR=$werror >/dev/null
cmake --build build/fuzz -j "$jobs" --target bitmap_decoder_fuzz picture_fuzz bitmap_seed_corpus
fuzz=build/fuzz/platform/vcl/graphics
corpus=$(mktemp -d)
mkdir -p "$corpus/picture" "$corpus/decoder"
"$fuzz/bitmap_seed_corpus" "$corpus/picture"
"$fuzz/bitmap_seed_corpus" "$corpus/decoder" --held
for target in picture decoder; do
    binary=$fuzz/picture_fuzz
    [ $target = decoder ] && binary=$fuzz/bitmap_decoder_fuzz
    "$binary" "$corpus/$target" -max_total_time=20 -artifact_prefix="$corpus/" >"$corpus/$target.log" 2>&1 ||
        { tail -n 30 "$corpus/$target.log"; status=1; }
    grep -E "^Done [0-9]+ runs" "$corpus/$target.log" || true
done
rm -rf "$corpus"

for folder in build/default build/sanitize; do
    echo "== Tests: $folder"
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" || status=1
done
exit $status
