# Builds the libraries the Windows build links, as static libraries for mingw-w64, from the Debian
# source packages scripts/install-deps.sh unpacked (KAVRO_WINDOWS_DEPS=1), and GoogleTest from the
# googletest package's source copy. Run by scripts/build-windows.sh:
#   cmake -DKAVRO_ROOT=<source tree> [-DKAVRO_JOBS=4] -P cmake/windows/build-dependencies.cmake
# Each library is built once into .deps/windows/build/<name> and installed into .deps/windows/prefix;
# a stamp beside the prefix, naming the source and the options, skips it on the next run.
cmake_minimum_required(VERSION 3.25)

if(NOT KAVRO_ROOT)
    message(FATAL_ERROR "build-dependencies: pass -DKAVRO_ROOT=<source tree>")
endif()
if(NOT KAVRO_JOBS)
    cmake_host_system_information(RESULT KAVRO_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(windows "${KAVRO_ROOT}/.deps/windows")
set(prefix "${windows}/prefix")
set(toolchain "${KAVRO_ROOT}/cmake/windows/toolchain.cmake")
set(common_options -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=${toolchain}"
    "-DKAVRO_WINDOWS_PREFIX=${prefix}" "-DCMAKE_INSTALL_PREFIX=${prefix}" -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -Wno-dev)

# build_library(<name> <source folder> [TARGET <target> (built alone; nothing installed)]
#               [OPTIONS <cmake options>...])
function(build_library name source)
    cmake_parse_arguments(arg "" "TARGET" "OPTIONS" ${ARGN})
    if(NOT EXISTS "${source}/CMakeLists.txt")
        message(FATAL_ERROR "build-dependencies: no source for ${name} in ${source}: run "
                            "KAVRO_WINDOWS_DEPS=1 scripts/install-deps.sh")
    endif()
    set(stamp "${windows}/.stamp-${name}")
    set(identity "${source};${ARGN}")
    set(build "${windows}/build/${name}")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" built)
        if(built STREQUAL identity)
            return()
        endif()
    endif()
    message(STATUS "build-dependencies: ${name}")
    file(REMOVE_RECURSE "${build}")
    set(steps configure build install)
    set(only_target)
    if(arg_TARGET)
        set(steps configure build)
        set(only_target --target ${arg_TARGET})
    endif()
    foreach(step IN LISTS steps)
        if(step STREQUAL "configure")
            set(command "${CMAKE_COMMAND}" -S "${source}" -B "${build}" ${common_options} ${arg_OPTIONS})
        elseif(step STREQUAL "build")
            set(command "${CMAKE_COMMAND}" --build "${build}" -j ${KAVRO_JOBS} ${only_target})
        else()
            set(command "${CMAKE_COMMAND}" --install "${build}")
        endif()
        execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "build-dependencies: ${name}: ${step} failed:\n${output}")
        endif()
    endforeach()
    file(WRITE "${stamp}" "${identity}")
endfunction()

set(src "${windows}/src")

# zlib's build always adds a DLL too, whose resource file Debian's source leaves out: only the static
# library is built, and installed by hand under the name the other libraries look for.
build_library(zlib "${src}/zlib" TARGET zlibstatic)
file(MAKE_DIRECTORY "${prefix}/lib" "${prefix}/include")
file(COPY_FILE "${windows}/build/zlib/libzlibstatic.a" "${prefix}/lib/libz.a" ONLY_IF_DIFFERENT)
file(COPY "${src}/zlib/zlib.h" "${windows}/build/zlib/zconf.h" DESTINATION "${prefix}/include")

build_library(libpng "${src}/libpng1.6" OPTIONS -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON -DPNG_HARDWARE_OPTIMIZATIONS=ON)
build_library(libjpeg-turbo "${src}/libjpeg-turbo" OPTIONS -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
    -DWITH_SIMD=OFF -DWITH_CRT_DLL=ON)
# Debian's snappy adds a static library beside the main one, under the same name: with the main one
# a DLL the two differ. The DLL and the package file naming it are dropped, the static library kept.
build_library(snappy "${src}/snappy" OPTIONS -DBUILD_SHARED_LIBS=ON -DSNAPPY_BUILD_TESTS=OFF
    -DSNAPPY_BUILD_BENCHMARKS=OFF)
file(REMOVE "${prefix}/lib/libsnappy.dll.a" "${prefix}/bin/libsnappy.dll")
file(REMOVE_RECURSE "${prefix}/lib/cmake/Snappy")
build_library(glfw "${src}/glfw3" OPTIONS -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
    -DGLFW_INSTALL=ON)
build_library(googletest /usr/src/googletest OPTIONS -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=ON)
