# Helpers that keep the per-subsystem build files out of everyday edits: a library picks up every
# source of its folder, a test program every *_test.cpp of its folder.

# The program's own code builds clean under these; third-party code is built with its warnings off.
set(KAVRO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wpedantic)
# Tests and benchmarks keep the common set: GoogleTest's macros trip the stricter ones.
set(KAVRO_TEST_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(KAVRO_SANITIZE OR KAVRO_WERROR)
    list(APPEND KAVRO_WARNINGS -Werror)
    list(APPEND KAVRO_TEST_WARNINGS -Werror)
endif()
# mingw-w64's GCC 12 at -O3 (the Windows Release build) follows std::vector and std::string through
# the inlined test fixtures and reports overruns, overlaps and unset members that cannot happen:
# false alarms of its flow-based warnings, turned off for test code only.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KAVRO_TEST_WARNINGS -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict
         -Wno-maybe-uninitialized)
endif()

# Sources for one operating system only lie in a linux/ or windows/ subfolder of their library's (or
# test suite's) folder: kavro_drop_other_system(<list var> <folder>) leaves out the other system's.
if(WIN32)
    set(KAVRO_OTHER_SYSTEM_FOLDER linux)
else()
    set(KAVRO_OTHER_SYSTEM_FOLDER windows)
endif()
function(kavro_drop_other_system list_var folder)
    set(kept)
    foreach(source IN LISTS ${list_var})
        file(RELATIVE_PATH relative "${folder}" "${source}")
        if(NOT relative MATCHES "(^|/)${KAVRO_OTHER_SYSTEM_FOLDER}/")
            list(APPEND kept "${source}")
        endif()
    endforeach()
    set(${list_var} "${kept}" PARENT_SCOPE)
endfunction()

# kavro_add_subsystem(name folder deps...): static library kavro_<name> from folder/*.cpp, created
# only when the folder has sources. A dependency must be a target, or a subsystem library listed in
# KAVRO_LIBRARIES_NOT_BUILT_YET (skipped until its folder has sources); anything else is a typo or a
# library declared out of order, and stops the configure.
function(kavro_add_subsystem name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    kavro_drop_other_system(sources "${CMAKE_SOURCE_DIR}/${folder}")
    if(NOT sources)
        return()
    endif()
    add_library(kavro_${name} STATIC ${sources})
    target_include_directories(kavro_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_compile_options(kavro_${name} PRIVATE ${KAVRO_WARNINGS})
    foreach(dep IN LISTS ARGN)
        if(TARGET ${dep})
            target_link_libraries(kavro_${name} PUBLIC ${dep})
        elseif(NOT dep IN_LIST KAVRO_LIBRARIES_NOT_BUILT_YET)
            message(FATAL_ERROR "kavro_${name}: unknown dependency ${dep} (not a target declared before it, "
                                "nor in KAVRO_LIBRARIES_NOT_BUILT_YET)")
        endif()
    endforeach()
endfunction()

# kavro_add_test_suite(name folder deps...): one GoogleTest program from the *_test.cpp files of
# folder and its subfolders (the editor's tests lie in one folder per feature).
# Files named *_gpu_test.cpp go into a second program labelled "gpu" (window and GPU tests), which a
# headless build leaves out.
function(kavro_add_test_suite name folder)
    file(GLOB_RECURSE cpu_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
    file(GLOB_RECURSE gpu_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_gpu_test.cpp")
    kavro_drop_other_system(cpu_sources "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
    kavro_drop_other_system(gpu_sources "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
    if(gpu_sources)
        list(REMOVE_ITEM cpu_sources ${gpu_sources})
    endif()
    if(KAVRO_HEADLESS)
        set(gpu_sources)
    endif()
    set(links)
    foreach(dep IN LISTS ARGN)
        if(TARGET ${dep})
            list(APPEND links ${dep})
        endif()
    endforeach()
    if(cpu_sources)
        kavro_add_test_program(${name}_tests "" "${cpu_sources}" "${links}")
    endif()
    if(gpu_sources)
        kavro_add_test_program(${name}_gpu_tests gpu "${gpu_sources}" "${links}")
    endif()
endfunction()

# kavro_display_alone_filter(out sources): the gtest filter of the tests that need the test display
# to themselves: every suite of a test file that reads back what the X display shows (through
# readWindow / readWindowRect of tests/support/gui, or XGetImage itself). Such a read returns whatever
# lies on top at those pixels, and every gpu test's window opens at the same place of the one test
# display, so these tests run alone. Empty when no file reads the display. The files are watched: a
# test that starts reading the display is found at the next build.
function(kavro_display_alone_filter out sources)
    set(suites)
    foreach(source IN LISTS sources)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
        file(READ "${source}" text)
        if(NOT text MATCHES "(readWindow|XGetImage)")
            continue()
        endif()
        string(REGEX MATCHALL "TEST(_F|_P)?\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*," tests "${text}")
        foreach(test IN LISTS tests)
            string(REGEX REPLACE "TEST(_F|_P)?\\([ \t\r\n]*([A-Za-z0-9_]+)[ \t\r\n]*," "\\2.*" suite "${test}")
            list(APPEND suites "${suite}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    list(JOIN suites ":" filter)
    set(${out} "${filter}" PARENT_SCOPE)
endfunction()

function(kavro_add_test_program target label sources links)
    add_executable(${target} ${sources})
    # Test files compile in batches of eight: the test framework's and the JSON library's templates are
    # then instantiated once per batch instead of once per file, which is most of a test file's cost.
    # A batch is one translation unit, so names at namespace scope must differ between test files.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in an anonymous namespace is used from the batch file, which GCC takes for a header.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    target_compile_options(${target} PRIVATE ${KAVRO_TEST_WARNINGS})
    target_compile_definitions(${target} PRIVATE KAVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE ${links} kavro_test_support GTest::gtest_main)
    if(CMAKE_CROSSCOMPILING)
        kavro_add_emulated_test_program(${target} "${label}" "${sources}")
        return()
    endif()
    if(label)
        # Tests that read back what the display shows run alone: every gpu test shares the one test
        # display, so another test's window (or its pointer) could lie over the picture read.
        kavro_display_alone_filter(alone "${sources}")
        if(alone)
            gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${alone}" PROPERTIES LABELS ${label})
            gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${alone}"
                                 PROPERTIES LABELS ${label} RUN_SERIAL TRUE)
        else()
            gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
        endif()
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# A cross build's test program runs under the emulator (Wine for Windows), whose start costs far more
# than a test case: so a headless program is one CTest test, running all its cases in one process,
# instead of one test per case. GoogleTest names every failing case in the output that ctest
# --output-on-failure shows. A gpu program keeps one test per case, listed when ctest runs: each case
# makes and ends its own window and Vulkan instance, which one Wine process does not survive many
# times over. The gpu tests that read the display back run alone. Tests the emulator cannot run are
# left out by name (KAVRO_EMULATOR_SKIPPED_TESTS, cmake/windows/wine_skipped_tests.cmake). A headless
# program that was not built is skipped (the emulator script exits with 77 for it); a gpu one leaves
# a "<target>_NOT_BUILT" test, which the run filters out.
function(kavro_add_emulated_test_program target label sources)
    set(skipped)
    if(KAVRO_EMULATOR_SKIPPED_TESTS)
        string(JOIN ":" skipped ${KAVRO_EMULATOR_SKIPPED_TESTS})
    endif()
    set(alone)
    if(label)
        kavro_display_alone_filter(alone "${sources}")
    endif()
    set(shared_filter "*")
    if(alone OR skipped)
        set(shared_filter "-")
        string(JOIN ":" excluded ${alone} ${skipped})
        string(APPEND shared_filter "${excluded}")
    endif()
    set(alone_filter "${alone}")
    if(skipped)
        string(APPEND alone_filter "-${skipped}")
    endif()
    if(label)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "${shared_filter}"
                             PROPERTIES LABELS ${label} TIMEOUT 600)
        if(alone)
            gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "${alone_filter}"
                                 PROPERTIES LABELS ${label} TIMEOUT 600 RUN_SERIAL TRUE)
        endif()
        return()
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 "--gtest_filter=${shared_filter}")
    set_tests_properties(${target} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)
endfunction()
