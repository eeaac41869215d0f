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
    # Xvfb picks a free display number and writes it to the given descriptor.
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
fi

# The X libraries keep caches for the whole process that LeakSanitizer
# would report as leaks.
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for folder in build/default build/sanitize; do
    echo "== Tests: $folder"
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" || status=1
done
exit $status
