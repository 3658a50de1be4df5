# Helpers that keep the per-subsystem build files out of everyday edits: a library picks up every
# source of its folder, a test program every *_test.cpp of its folder.

set(KAVRO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# kavro_add_subsystem(name folder deps...): static library kavro_<name> from folder/*.cpp, created
# only when the folder has sources. Dependencies that are not targets (yet) are skipped.
function(kavro_add_subsystem name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_library(kavro_${name} STATIC ${sources})
    target_include_directories(kavro_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_compile_options(kavro_${name} PRIVATE ${KAVRO_WARNINGS})
    foreach(dep IN LISTS ARGN)
        if(TARGET ${dep})
            target_link_libraries(kavro_${name} PUBLIC ${dep})
        endif()
    endforeach()
endfunction()

# kavro_add_test_suite(name folder deps...): one GoogleTest program from folder/*_test.cpp.
# Files named *_gpu_test.cpp go into a second program labelled "gpu" (window and GPU tests).
function(kavro_add_test_suite name folder)
    file(GLOB cpu_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
    file(GLOB gpu_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_gpu_test.cpp")
    if(gpu_sources)
        list(REMOVE_ITEM cpu_sources ${gpu_sources})
    endif()
    set(links)
    foreach(dep IN LISTS ARGN)
        if(TARGET ${dep})
            list(APPEND links ${dep})
        endif()
    endforeach()
    if(cpu_sources)
        add_executable(${name}_tests ${cpu_sources})
        target_compile_options(${name}_tests PRIVATE ${KAVRO_WARNINGS})
        target_compile_definitions(${name}_tests PRIVATE KAVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        target_link_libraries(${name}_tests PRIVATE ${links} kavro_test_support GTest::gtest_main)
        gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "KAVRO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
    endif()
    if(gpu_sources)
        add_executable(${name}_gpu_tests ${gpu_sources})
        target_compile_options(${name}_gpu_tests PRIVATE ${KAVRO_WARNINGS})
        target_compile_definitions(${name}_gpu_tests PRIVATE KAVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        target_link_libraries(${name}_gpu_tests PRIVATE ${links} kavro_test_support GTest::gtest_main)
        gtest_discover_tests(${name}_gpu_tests DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS gpu ENVIRONMENT "KAVRO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
    endif()
endfunction()
