# SPDX-License-Identifier: GPL-3.0-or-later
# quorvane_add_test(NAME SOURCES src... LIBS lib... [LABELS label...]
#                   [ENVIRONMENT VAR=value...])
# One GoogleTest binary; each of its tests becomes a CTest test, run with
# the environment given. Tests labelled "window" share one X display and so
# run one at a time; tests labelled "disk" write much and run one at a time
# too, so that they do not starve the others of the disk. Tests labelled
# "slow" (the fault sweeps, the kill tests) are left out of the quick run,
# scripts/test.sh --quick; they write much too and share the disk's lock.
# A binary takes one label: the test discovery passes a list of labels on
# as separate words.
function(quorvane_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
        message(FATAL_ERROR "${name}: one label at the most, not ${ARG_LABELS}")
    endif()
    set(properties)
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if("window" IN_LIST ARG_LABELS)
        list(APPEND properties RESOURCE_LOCK display)
    endif()
    if("disk" IN_LIST ARG_LABELS OR "slow" IN_LIST ARG_LABELS)
        list(APPEND properties RESOURCE_LOCK disk)
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
