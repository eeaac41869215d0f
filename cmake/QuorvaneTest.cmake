# quorvane_add_test(NAME SOURCES src... LIBS lib... [LABELS label...])
# One GoogleTest binary; each of its tests becomes a CTest test. Tests
# labelled "window" share one X display and so run one at a time.
function(quorvane_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    set(properties LABELS "${ARG_LABELS}")
    if("window" IN_LIST ARG_LABELS)
        list(APPEND properties RESOURCE_LOCK display)
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
