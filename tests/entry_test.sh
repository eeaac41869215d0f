#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's entry as a user meets it from a terminal: --help and
# --version, a wrong argument, no display, and a second start from the same
# home folder. Usage: entry_test.sh PATH-TO-QUORVANE
set -uo pipefail
quorvane=$(realpath "$1")
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'kill $first 2>/dev/null; rm -rf "$scratch"' EXIT
first=""

# --help and --version print to standard output and end at once, with
# nothing written anywhere.
mkdir -p "$scratch/home/empty"
out=$(cd "$scratch/home/empty" && env -u DISPLAY HOME="$scratch/home/empty" XDG_CONFIG_HOME= "$quorvane" --help) ||
    fail "--help exited with $?"
grep -q '^Usage: quorvane \[--help | --version\]$' <<<"$out" || fail "--help printed: $out"
out=$(env -u DISPLAY "$quorvane" --version) || fail "--version exited with $?"
[ "$out" = "quorvane 1.0" ] || fail "--version printed: $out"
env -u DISPLAY "$quorvane" --frobnicate 2>"$scratch/err" >/dev/null
status=$?
[ $status -eq 2 ] || fail "an unknown argument exited with $status"
grep -q "unknown argument '--frobnicate'" "$scratch/err" || fail "an unknown argument said: $(cat "$scratch/err")"

# Without a display: a message, a failure, and nothing written in the home
# (the drive map is made only once the windows can be shown).
(cd "$scratch/home/empty" && env -u DISPLAY HOME="$scratch/home/empty" XDG_CONFIG_HOME= "$quorvane") 2>"$scratch/err"
status=$?
[ $status -eq 1 ] || fail "with no display the program exited with $status"
grep -q "no X display" "$scratch/err" || fail "with no display it said: $(cat "$scratch/err")"
[ -z "$(ls -A "$scratch/home/empty")" ] || fail "with no display it wrote: $(find "$scratch/home/empty" -mindepth 1)"

# A second start from the home folder of a running copy steps aside; one
# from another folder runs.
if [ -n "${DISPLAY:-}" ]; then
    mkdir -p "$scratch/config/quorvane/dosdevices" "$scratch/c/home" "$scratch/c/other"
    ln -s "$scratch/c" "$scratch/config/quorvane/dosdevices/c:"
    : >"$scratch/c/home/logo.dat"
    : >"$scratch/c/other/logo.dat"
    export XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home/empty
    (cd "$scratch/c/home" && exec "$quorvane") &
    first=$!
    for _ in $(seq 100); do
        xdotool search --sync --onlyvisible --pid "$first" --name 'Quorvane' >/dev/null 2>&1 && break
        sleep 0.1
    done
    (cd "$scratch/c/home" && timeout 10 "$quorvane")
    status=$?
    [ $status -eq 0 ] || fail "a second start from the same folder exited with $status"
    kill -0 "$first" 2>/dev/null || fail "the first copy ended"
    (cd "$scratch/c/other" && timeout 3 "$quorvane")
    status=$?
    [ $status -eq 124 ] || fail "a start from another folder did not run (status $status)"
fi

[ $failures -eq 0 ] && echo "entry: all checks passed"
exit $((failures > 0))
