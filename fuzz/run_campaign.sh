#!/usr/bin/env bash
# A timed fuzzing campaign over the file readers, on demand: builds the libFuzzer targets with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer, fatal) and runs each one from its seed corpus and
# regression inputs. New inputs go to <build>/corpus/<reader>; a crash leaves its input in
# <build>/findings/<reader>: copy it to fuzz/regressions/<reader>/ once it is mended.
# UndefinedBehaviorSanitizer reports listed in fuzz/ubsan_suppressions.txt (known faults inside
# dependencies, each with its reason) do not stop a run; every other report does. Each reader runs
# with its own temporary folder, removed when it ends, however it ends.
#
#   KAVRO_FUZZ_BUILD_DIR   build folder (default: build-fuzz)
#   KAVRO_FUZZ_SECONDS     seconds per reader (default: 60)
#   KAVRO_JOBS             parallel build jobs (default: 4)
#   KAVRO_FUZZ_BUILD_ONLY  1: compile and link the targets, quickly (no optimisation, no debug
#                          information, no sanitizers, warnings as errors), and run nothing. CI does
#                          this so that the clang build cannot rot.
# Arguments name the readers to fuzz (default: all of them).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVRO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${KAVRO_FUZZ_SECONDS:-60}"
jobs="${KAVRO_JOBS:-4}"
clangxx="$(command -v clang++ || command -v clang++-14)"
clangc="$(command -v clang || command -v clang-14)"

build_only="${KAVRO_FUZZ_BUILD_ONLY:-0}"
if [ "$build_only" = "1" ]; then
    build_options=(-DCMAKE_BUILD_TYPE=None -DKAVRO_SANITIZE=OFF -DKAVRO_WERROR=ON)
else
    build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_SANITIZE=ON -DKAVRO_SANITIZE_RECOVER=ON)
fi
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

cmake -S "$root" -B "$build" -G Ninja "${build_options[@]}" "${launcher[@]}" \
    -DCMAKE_C_COMPILER="$clangc" -DCMAKE_CXX_COMPILER="$clangxx" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DKAVRO_BUILD_TESTS=OFF -DKAVRO_BUILD_FUZZ=ON >/dev/null

readers=("$@")
if [ ${#readers[@]} -eq 0 ]; then
    readers=(project pack depth_manifest depth_field procedural_definition preset mesh_cache
             raster_trace_cache obj gltf glb gltf_manifest glb_manifest svg image wav mp3 editor_config layout theme
             preview_metadata)
fi
targets=()
for reader in "${readers[@]}"; do targets+=("fuzz_$reader"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
if [ "$build_only" = "1" ]; then
    echo "fuzz targets built: ${readers[*]}"
    exit 0
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan_suppressions.txt}"
status=0
scratch=""
trap '[ -n "$scratch" ] && rm -rf "$scratch"' EXIT
for reader in "${readers[@]}"; do
    corpus="$build/corpus/$reader"
    findings="$build/findings/$reader"
    mkdir -p "$corpus" "$findings"
    seeds=("$root/fuzz/corpus/$reader")
    [ -d "$root/fuzz/regressions/$reader" ] && seeds+=("$root/fuzz/regressions/$reader")
    echo "== $reader: ${seconds}s"
    # The readers' scratch folders live under TMPDIR; a crash skips their own clean-up.
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/kavro-fuzz-job.XXXXXX")"
    TMPDIR="$scratch" "$build/fuzz/fuzz_$reader" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/" || status=1
    rm -rf "$scratch"
    scratch=""
done
exit "$status"
