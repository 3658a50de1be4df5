#!/usr/bin/env bash
# Builds both programs for Windows x86-64 in one step: installs what is missing (the mingw-w64 cross
# compiler, Wine and the Debian sources of the Windows libraries, besides what the Linux build
# needs), builds those libraries for mingw-w64 once, then makes a Release build into
# build-windows/. The programs land in build-windows/programs/ with shaders/, resources/ and
# presets/ beside them; "cmake --install build-windows --prefix <folder>" makes a folder that runs
# on Windows as it is.
#
#   KAVRO_WINDOWS_DIR   build folder (default: build-windows)
#   KAVRO_JOBS          parallel build jobs (default: the number of cores)
#   KAVRO_BUILD_TESTS=0 leave the test programs out (default: built; ctest runs them under Wine)
#   KAVRO_WINDOWS_TARGETS  the targets built (default: everything, or only both programs without the
#                     tests)
# Arguments are passed to the build.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVRO_WINDOWS_DIR:-$root/build-windows}"
jobs="${KAVRO_JOBS:-$(nproc)}"
tests="${KAVRO_BUILD_TESTS:-1}"
[ "$tests" = "1" ] && tests=ON || tests=OFF

KAVRO_WINDOWS_DEPS=1 bash "$root/scripts/install-deps.sh"
cmake -DKAVRO_ROOT="$root" -DKAVRO_JOBS="$jobs" -P "$root/cmake/windows/build-dependencies.cmake"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/toolchain.cmake" -DKAVRO_WERROR=ON \
    -DKAVRO_BUILD_TESTS="$tests" >/dev/null
targets=(KavroEngine KavroEnginePlayer)
[ "$tests" = "ON" ] && targets=(all)
read -r -a targets <<< "${KAVRO_WINDOWS_TARGETS:-${targets[*]}}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}" "$@"
