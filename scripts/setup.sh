#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, testing and running Quorvane
# need. Does nothing when they are all there; uses sudo when not root.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libfltk1.3-dev libfontconfig-dev libxft-dev libxtst-dev
    libimagequant-dev libpixman-1-dev libpng-dev libjpeg-dev
    libgif-dev libjpeg62-turbo-dev liblcms2-dev
    fonts-wine fonts-dejavu-core
    xvfb xdotool x11-apps x11-utils imagemagick pngquant
    libpng-dev dpkg-dev file lintian desktop-file-utils appstream debootstrap
    mtools libblkid-dev dosfstools fdisk e2fsprogs ntfs-3g libxml2-dev
    qemu-system-common qemu-utils fuse3 qemu-system-x86
    libssl-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
