#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's entry as a user meets it from a terminal: --help and
# --version, a wrong argument, no display, a second start from the same home
# folder, and a run that writes nothing in the home folder but the drive map;
# the launcher's --help and --version; the manual pages' footers. Usage:
# entry_test.sh PATH-TO-QUORVANE PATH-TO-QUORVANE-LAUNCH
set -uo pipefail
quorvane=$(realpath "$1")
launcher=$(realpath "$2")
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
# An argument after --help or --version is the one named.
for first_argument in --help --version; do
    env -u DISPLAY "$quorvane" "$first_argument" extra 2>"$scratch/err" >/dev/null
    status=$?
    [ $status -eq 2 ] || fail "$first_argument extra exited with $status"
    grep -q "unknown argument 'extra'" "$scratch/err" || fail "$first_argument extra said: $(cat "$scratch/err")"
done

# The launcher answers --help and --version with no drive map made, and no
# home either.
mkdir -p "$scratch/bin" "$scratch/home/fresh"
cp "$launcher" "$scratch/bin/quorvane-launch"
ln -s "$quorvane" "$scratch/bin/quorvane"
out=$(env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$scratch/home/fresh" "$scratch/bin/quorvane-launch" --help) ||
    fail "quorvane-launch --help exited with $?"
grep -q '^Usage: quorvane-launch \[--help | --version | ARGUMENT...\]$' <<<"$out" ||
    fail "quorvane-launch --help printed: $out"
out=$(env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$scratch/home/fresh" "$scratch/bin/quorvane-launch" --version) ||
    fail "quorvane-launch --version exited with $?"
[ "$out" = "quorvane 1.0" ] || fail "quorvane-launch --version printed: $out"
[ -z "$(ls -A "$scratch/home/fresh")" ] || fail "the launcher's --help or --version wrote: $(find "$scratch/home/fresh" -mindepth 1)"

# The manual pages name the program alike in their footers.
pages=$(dirname "$launcher")
for page in "$pages/quorvane.1" "$pages/quorvane-launch.1" "$pages/../quorvane-logo/quorvane-logo.1"; do
    footer=$(grep '^\.TH ' "$page" | awk -F'"' '{ print $4 }')
    [ "$footer" = "Quorvane 1.0" ] || fail "$(basename "$page") has the footer '$footer'"
done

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

# A run writes nothing in the home folder but the drive map: FLTK keeps
# no preference files of its own there either. The window gets the focus
# and keys, which is when FLTK would first have read them.
if [ -n "${DISPLAY:-}" ]; then
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""
    home=$scratch/home/clean
    mkdir -p "$home/.config/quorvane/dosdevices"
    ln -s "$scratch/c" "$home/.config/quorvane/dosdevices/c:"
    ln -s / "$home/.config/quorvane/dosdevices/z:"
    before=$(cd "$home" && find . | sort)
    (cd "$scratch/c/home" && env -u XDG_CONFIG_HOME HOME="$home" "$quorvane") &
    first=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^Quorvane \(v1\.0\)$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "the window of a run in a clean home did not show"
    xdotool key --window "$window" Tab space Escape 2>/dev/null
    sleep 0.5
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    first=""
    after=$(cd "$home" && find . | sort)
    [ "$before" = "$after" ] || fail "a run wrote in the home folder: $(diff <(echo "$before") <(echo "$after") | grep '^>')"
fi

# The window's size on the screen follows the scale: QUORVANE_SCALE, then
# GDK_SCALE, then the screen (the virtual screen of the tests says 100 dpi by
# its size, which is scale 1; controls_window_test reads Xft.dpi).
if [ -n "${DISPLAY:-}" ]; then
    size_with() {
        (cd "$scratch/c/home" && exec env "$@" "$quorvane") &
        first=$!
        local window="" geometry=""
        for _ in $(seq 100); do
            window=$(xdotool search --onlyvisible --name '^Quorvane \(v1\.0\)$' 2>/dev/null | head -n 1)
            [ -n "$window" ] && break
            sleep 0.1
        done
        [ -n "$window" ] && geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
        kill "$first" 2>/dev/null
        wait "$first" 2>/dev/null
        first=""
        echo "$geometry"
    }
    for case in "528x403 -u QUORVANE_SCALE -u GDK_SCALE" "1056x806 QUORVANE_SCALE=2" "1056x806 -u QUORVANE_SCALE GDK_SCALE=2" \
        "528x403 QUORVANE_SCALE=1 GDK_SCALE=2" "528x403 -u GDK_SCALE QUORVANE_SCALE=huge"; do
        read -r expected settings <<<"$case"
        # shellcheck disable=SC2086 # the settings are words for env
        got=$(size_with $settings)
        [ "$got" = "$expected" ] || fail "with $settings the window is '$got', not $expected"
    done
fi

[ $failures -eq 0 ] && echo "entry: all checks passed"
exit $((failures > 0))
