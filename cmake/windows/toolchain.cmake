# Cross-compiling for Windows x86-64 with Debian's mingw-w64 (posix threads), for
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows/toolchain.cmake
# which scripts/build-windows.sh runs. Programs found on the host (glslc, Python, Wine) stay the
# host's; libraries, headers and CMake packages come from the mingw-w64 root and from the prefix that
# cmake/windows/build-dependencies.cmake installs the Windows builds of the libraries into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVRO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVRO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVRO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVRO_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KAVRO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KAVRO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

get_filename_component(KAVRO_TOOLCHAIN_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(NOT KAVRO_WINDOWS_PREFIX)
    set(KAVRO_WINDOWS_PREFIX "${KAVRO_TOOLCHAIN_ROOT}/.deps/windows/prefix")
endif()
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KAVRO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "/usr/${KAVRO_MINGW_TRIPLET}" "${KAVRO_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries first: the installed folder then needs no library DLL beside the programs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)

# The C, C++ and threads runtimes are linked in statically, so the programs need no mingw DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs (and anything else the build runs that was built for Windows) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
