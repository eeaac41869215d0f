#!/usr/bin/env bash
# Builds Quorvane and starts it on the demo: a drive map of its own under
# build/demo (c: a demo drive with three logos and a folder of bitmaps, z:
# the host's root) and its home folder c:\Quorvane. Nothing of the user's
# own map or home is touched. A second start reuses the demo as the first
# one left it; `rm -rf build/demo` starts it afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/default -j "$(nproc)" --target quorvane quorvane-demo-drive

demo=$PWD/build/demo
build/default/demo/quorvane-demo-drive "$demo"
cd "$demo/drive_c/Quorvane"
XDG_CONFIG_HOME=$demo/config exec "$OLDPWD/build/default/quorvane"
