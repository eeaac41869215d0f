#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a Debian package of Quorvane: lintian on the package,
# desktop-file-validate on its desktop entry, appstreamcli on its AppStream
# metadata alone and with the desktop entry and icons it names. Prints a
# summary; exits non-zero when lintian reports an error or either validator
# reports anything at all.
#
#     scripts/check-package.sh PACKAGE.deb
#     scripts/check-package.sh BUILD_FOLDER   packages that build first
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

package=$1
if [ -d "$package" ]; then
    cpack -G DEB --config "$package/CPackConfig.cmake" -B "$scratch/package" >/dev/null
    package=$(ls "$scratch"/package/quorvane_*.deb)
fi

status=0
summary=()
check() {
    summary+=("$(printf '%-22s %s' "$1" "$2")")
}

echo "== lintian $(basename "$package")"
lintian --info --display-level ">=pedantic" --show-overrides "$package" >"$scratch/lintian.log" 2>&1 || status=1
cat "$scratch/lintian.log"
count() { grep -c "$1" "$scratch/lintian.log" || true; }
errors=$(count '^E: ')
[ "$errors" -eq 0 ] || status=1
check lintian "$errors errors, $(count '^W: ') warnings, $(count '^[IPX]: ') info or pedantic, $(count '^O: ') overridden"

contents=$scratch/contents
dpkg-deb -x "$package" "$contents"

# A check passes when its command succeeds and says nothing beyond
# appstreamcli's line of success.
validate() {
    local name=$1
    shift
    echo "== $name"
    local output
    if output=$("$@" 2>&1); then
        output=$(grep -v '^✔ Validation was successful\.$' <<<"$output" || true)
        if [ -z "$output" ]; then
            check "$name" "nothing reported"
            return
        fi
    fi
    echo "$output"
    check "$name" "FAILED"
    status=1
}
validate desktop-file-validate desktop-file-validate "$contents"/usr/share/applications/*.desktop
validate "appstreamcli validate" appstreamcli validate --no-net --pedantic "$contents"/usr/share/metainfo/*.metainfo.xml
validate "appstreamcli tree" appstreamcli validate-tree --no-net --pedantic "$contents"

echo "== Summary"
printf '%s\n' "package                $(basename "$package") ($(du -k "$package" | cut -f1) KiB)" "${summary[@]}"
exit $status
