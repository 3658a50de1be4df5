#!/usr/bin/env bash
# Installs the dependencies, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test; window and GPU tests run under xvfb-run on Mesa's software Vulkan driver. Run it as a
# normal user: only a missing Debian package asks for sudo.
#
#   KAVRO_BUILD_DIR   build folder (default: build)
#   KAVRO_TSAN=1      also build the procedural, assets and editor tests with ThreadSanitizer (in
#                     "<build>-tsan") and run the procedural and audio tests and the editor's tests
#                     that run generation jobs there: the job queue, the tree lock, the audio loader
#                     thread and the editor's generation tracker; KAVRO_TSAN=libraries builds that
#                     folder headless and runs the procedural and audio tests only (a third of the
#                     build: the editor, renderer and window are not compiled again)
#   KAVRO_JOBS        parallel build and test jobs (default: the number of cores)
#   KAVRO_HEADLESS_BUILD=1  also build without the window, renderer and editor (Debug, no
#                     sanitizers, warnings as errors, in "<build>-headless") and run its tests
#   KAVRO_BENCH_BUILD=1  also build every benchmark program (Release, warnings as errors, in
#                     "<build>-bench") and run each once briefly, so that a benchmark that no longer
#                     builds, aborts or reports an error fails the run; each runs on the test display,
#                     the playback benchmark without its 50,000-object cases. KAVRO_BENCH_BUILD=headless
#                     builds that folder headless: only the benchmarks that need no editor, renderer,
#                     window or Dear ImGui (a third of the build)
#   KAVRO_FUZZ_BUILD=1  also compile the libFuzzer targets with clang (in "<build>-fuzz"), build only
#   KAVRO_WINDOWS_BUILD=1  also make the Windows build with scripts/build-windows.sh (Release, warnings
#                     as errors, in "<build>-windows") and run its tests under Wine, in a Wine prefix
#                     of its own ("<build>-windows/wine-prefix"); KAVRO_WINDOWS_GPU=0 leaves out the
#                     tests of its window and GPU test programs (label "gpu"; the playback of the
#                     example on Wine's Vulkan, label "playback", still runs);
#                     KAVRO_WINDOWS_TARGETS names the Windows targets to build (see
#                     scripts/build-windows.sh)
#   KAVRO_VALIDATION=0  run the tests without Khronos' validation layer (it is on by default: every
#                     Vulkan call of every test is validated, synchronisation included, and the
#                     first error or warning message is printed and fails the test)
# Arguments are passed to ctest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVRO_BUILD_DIR:-$root/build}"
jobs="${KAVRO_JOBS:-$(nproc)}"

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVRO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

# Mesa's software driver, whatever the machine's architecture is called in the file name.
icd=$(find /usr/share/vulkan/icd.d -name 'lvp_icd*.json' -print -quit 2>/dev/null || true)
if [ -n "$icd" ]; then
    export VK_ICD_FILENAMES="$icd"
    export VK_DRIVER_FILES="$icd"
fi
if [ "${KAVRO_VALIDATION:-1}" = "1" ]; then
    export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
    export VK_LAYER_ENABLES=VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT
    export VK_LAYER_SETTINGS_PATH="$root/tests/validation/vk_layer_settings.txt"
    export LSAN_OPTIONS="suppressions=$root/tests/validation/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# on_test_display <command...>: runs the command on the display there is, else on a virtual one. The
# virtual server does not reset when its last client leaves: a test program opening the display while
# it resets would be turned away ("Cannot open display"), as happens when tests run side by side.
on_test_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" "$@"
    fi
}

# run_ctest <build folder> [ctest arguments]
run_ctest() {
    local folder="$1"
    shift
    (cd "$folder" && on_test_display ctest --output-on-failure -j "$jobs" "$@")
}
run_ctest "$build" "$@"

# The headless build has no window, but the programs' tests still start the splash and check the
# display like the full build does, so it runs under the test display too.
if [ "${KAVRO_HEADLESS_BUILD:-0}" = "1" ]; then
    headless_build="$build-headless"
    cmake -S "$root" -B "$headless_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVRO_HEADLESS=ON \
        -DKAVRO_WERROR=ON >/dev/null
    cmake --build "$headless_build" -j "$jobs"
    run_ctest "$headless_build"
fi

if [ "${KAVRO_BENCH_BUILD:-0}" != "0" ]; then
    # Built as the benchmarks are measured, with the tests left out. Each program runs every case
    # once for a short time (a fixed iteration count or minimum time of its own still holds), without
    # the validation layer, whose cost is not what the benchmarks measure.
    bench_build="$build-bench"
    bench_headless=OFF
    [ "$KAVRO_BENCH_BUILD" = "headless" ] && bench_headless=ON
    cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRO_BUILD_BENCH=ON \
        -DKAVRO_BUILD_TESTS=OFF -DKAVRO_HEADLESS="$bench_headless" -DKAVRO_WERROR=ON >/dev/null
    cmake --build "$bench_build" -j "$jobs" --target kavro_benches
    bench_failed=0
    for program in "$bench_build"/bench/*_bench; do
        name=$(basename "$program")
        log="$bench_build/bench/$name.log"
        # Every program runs on the test display: some start a playback or an editor runtime, some
        # in a child process of their own. The playback benchmark draws on a window; its
        # 50,000-object cases are for runs by hand.
        run=(on_test_display env -u VK_INSTANCE_LAYERS "$program" --benchmark_min_time=0.01)
        if grep -q '^#include "window/' "$root/bench/$name.cpp"; then
            run+=(--benchmark_filter=-/50000)
        fi
        echo "Benchmark $name"
        if ! "${run[@]}" >"$log" 2>&1 || grep -q "ERROR OCCURRED" "$log"; then
            cat "$log"
            bench_failed=1
        fi
    done
    [ "$bench_failed" = "0" ] || { echo "A benchmark failed"; exit 1; }
fi

if [ "${KAVRO_WINDOWS_BUILD:-0}" = "1" ]; then
    windows_build="$build-windows"
    # The programs and every test program. Each headless test program is one ctest test that runs
    # all its cases in one Wine process, and each gpu test case one test; a program not built
    # (KAVRO_WINDOWS_TARGETS naming fewer) is skipped or, for a gpu one, filtered out by its
    # "_NOT_BUILT" placeholder. The fuzz replays are left out.
    KAVRO_WINDOWS_DIR="$windows_build" KAVRO_JOBS="$jobs" bash "$root/scripts/build-windows.sh"
    export WINEPREFIX="$windows_build/wine-prefix"
    # The prefix is made once, before the tests start Wine side by side. A crash under test ends the
    # program at once (after its own crash report): Wine's debugger, which would attach and wait, and
    # its crash dialog are off.
    export WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    WINEDEBUG=-all wineboot --init >/dev/null 2>&1
    WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    # One Wine server for the whole run (it would otherwise stop a few seconds after each program
    # and start again with the next); stopped when the run ends, whatever its result. The server
    # that made the prefix is let go first. Whatever Wine starts to stay (the server, its services,
    # the desktop) keeps the output it was started with open, so it starts with none: a test whose
    # output pipe it held would not end. The services start on the test display, before the tests.
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    trap 'wineserver -k || true' EXIT
    windows_filter=(-E "^Fuzz[.]|_NOT_BUILT\$")
    [ "${KAVRO_WINDOWS_GPU:-1}" = "1" ] || windows_filter+=(-LE gpu)
    on_test_display bash -c 'WINEDEBUG=-all wine wineboot </dev/null >/dev/null 2>&1
        cd "$0" && ctest --output-on-failure -j "$1" "${@:2}"' "$windows_build" "$jobs" "${windows_filter[@]}"
    wineserver -k || true
    trap - EXIT
fi

if [ "${KAVRO_TSAN:-0}" != "0" ]; then
    # The editor's tests need the window, renderer and editor libraries, so this build is headless
    # only for KAVRO_TSAN=libraries; only the test programs run here are built, and the editor's are
    # filtered to the tests whose generation worker runs jobs (the tracker, procedural assets, drafts
    # and preset previews).
    tsan_build="$build-tsan"
    # Optimised with warnings as errors: it is also the check that no warning shows up only when
    # optimising (GCC's flow-based warnings).
    tsan_targets=(procedural_tests assets_tests)
    tsan_headless=ON
    if [ "$KAVRO_TSAN" != "libraries" ]; then
        tsan_targets+=(editor_tests)
        tsan_headless=OFF
    fi
    cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_TSAN=ON \
        -DKAVRO_HEADLESS="$tsan_headless" -DKAVRO_WERROR=ON >/dev/null
    cmake --build "$tsan_build" -j "$jobs" --target "${tsan_targets[@]}"
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
    "$tsan_build/tests/procedural_tests" --gtest_brief=1
    "$tsan_build/tests/assets_tests" --gtest_brief=1 --gtest_filter='Audio*'
    if [ "$KAVRO_TSAN" != "libraries" ]; then
        editor_worker_tests='ProceduralGenerationTracker.*:ProceduralRequests.*:ProceduralResults.*:ProceduralDrafts.*'
        editor_worker_tests+=':ProceduralFiles.*:CreateProceduralAsset.*:CreateAssetFromDraft.*:ForkProceduralAsset.*'
        editor_worker_tests+=':InspectorProcedural*:PresetPreview.*:UpdateAssetFromPreset.*:ProjectEscapes.*'
        editor_worker_tests+=':RuntimeUndo.*:RuntimeSave.*'
        "$tsan_build/tests/editor_tests" --gtest_brief=1 --gtest_filter="$editor_worker_tests"
    fi
fi

if [ "${KAVRO_FUZZ_BUILD:-0}" = "1" ]; then
    KAVRO_FUZZ_BUILD_ONLY=1 KAVRO_FUZZ_BUILD_DIR="$build-fuzz" KAVRO_JOBS="$jobs" bash "$root/fuzz/run_campaign.sh"
fi
