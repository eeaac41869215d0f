# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the files it has staged, before it packs them: takes out of
# the programs, already stripped, the sections Debian's own builds leave out
# too, the compilers' version strings (.comment) and the bare .note section.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(file IN LISTS staged)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND "${CPACK_QUORVANE_OBJCOPY}" --remove-section=.comment --remove-section=.note "${file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
