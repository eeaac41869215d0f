# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by `cpack -G DEB` in a build tree configured
# with CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does both and checks
# the result).

# Folders made by the install rules get the usual mode whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT "The Quorvane developers <maintainers@quorvane.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://quorvane.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show and change the logos of a Windows drive")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane shows the three logos that an old Windows PC displays from bitmap
files of fixed names: at start-up, while it shuts down, and when it may be
switched off. It replaces any of them with a bitmap picked in a drive,
directory and file browser, and keeps a backup of the logos, made the first
time it runs, that it can put back.
.
Drive c: is whatever it is mapped to: a virtual machine's disk image, read
and written in place, a mounted Windows partition, or a folder shared with a
virtual machine. The launcher opens a disk image from the file manager,
and finds the Windows 95, 98 and ME machines of libvirt, VirtualBox, 86Box,
PCem, DOSBox-X, Bochs and GNOME Boxes to choose from.
.
The companion command quorvane-logo makes a logo file from a picture,
checks logo files and previews a logo with its palette cycling.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
set(CPACK_QUORVANE_OBJCOPY ${CMAKE_OBJCOPY})
# Everything installed, and the change log and lintian's overrides, which
# only the package has.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link give most of the dependencies;
# the rest are used at run time: the bitmap font the windows are drawn
# with, and mtools for drives that are disk images. The launcher shows its
# advice with xmessage when it is there; qemu-storage-daemon and FUSE show
# the disk inside a qcow2, VHDX, VDI or VMDK image.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine, mtools")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "x11-utils, qemu-system-common, fuse3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
