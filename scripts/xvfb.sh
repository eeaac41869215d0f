# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that need an X display of their own.
#
# start_xvfb GEOMETRY: starts Xvfb on a free display number (Xvfb picks it
# and writes it to a descriptor), exports DISPLAY and sets xvfb_pid. The
# caller kills "$xvfb_pid" when done. The server never resets: by default
# it does when its last client leaves, and a program started in that moment
# has its connection reset, as when one test's program ends just before the
# next one starts.
start_xvfb() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
}
