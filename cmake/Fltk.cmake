# SPDX-License-Identifier: GPL-3.0-or-later
# FLTK 1.3 as imported targets: Fltk::fltk (the toolkit) and Fltk::images
# (its PNG, JPEG and GIF readers), found by header and library.
#
# FLTK's own CMake package is not used: its targets name the `fluid`
# program, which Debian ships in a package of its own that libfltk1.3-dev
# only recommends, and without it the package refuses to load. Nothing
# here needs fluid.
find_path(FLTK_INCLUDE_DIR FL/Fl.H)
find_library(FLTK_LIBRARY fltk)
find_library(FLTK_IMAGES_LIBRARY fltk_images)
if(NOT FLTK_INCLUDE_DIR OR NOT FLTK_LIBRARY)
    message(FATAL_ERROR "FLTK 1.3 not found (Debian: libfltk1.3-dev; scripts/setup.sh installs it)")
endif()

add_library(Fltk::fltk UNKNOWN IMPORTED GLOBAL)
set_target_properties(Fltk::fltk PROPERTIES
    IMPORTED_LOCATION "${FLTK_LIBRARY}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${FLTK_INCLUDE_DIR}"
    INTERFACE_INCLUDE_DIRECTORIES "${FLTK_INCLUDE_DIR}")

if(FLTK_IMAGES_LIBRARY)
    add_library(Fltk::images UNKNOWN IMPORTED GLOBAL)
    set_target_properties(Fltk::images PROPERTIES
        IMPORTED_LOCATION "${FLTK_IMAGES_LIBRARY}"
        INTERFACE_LINK_LIBRARIES Fltk::fltk)
endif()
