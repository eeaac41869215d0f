#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Quorvane with CPack, as a Debian build would
# (Release, prefix /usr, Debian's hardening flags), leaves it in
# build/package, and checks it with scripts/check-package.sh: lintian,
# desktop-file-validate and appstreamcli. Exits non-zero when the build fails
# or a check does.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

umask 022

# Warnings are shown but do not stop the build, as in Debian's own: the
# test command is where the tree is held to no warnings, in the builds it
# makes, and GCC 12 gives false ones at -O3 (-Wrestrict on joined strings).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
folder=build/package
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQUORVANE_WERROR=OFF -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$folder" -j "$(nproc)"
rm -f "$folder"/quorvane_*.deb
(cd "$folder" && cpack -G DEB >/dev/null)

scripts/check-package.sh "$(ls "$PWD/$folder"/quorvane_*.deb)"
echo "Built $folder/$(cd "$folder" && ls quorvane_*.deb)"
