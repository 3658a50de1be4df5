#!/usr/bin/env bash
# The main job in one step, from a fresh machine: installs the dependencies when they are missing,
# makes a Release build, bakes the example project when its procedural caches are missing, and opens
# the example in the editor. With "playback" as the argument it plays the example back instead.
# Without a display, or with one that cannot be opened, it runs under Xvfb (nothing is visible then;
# the run still goes to its end).
#
#   scripts/run.sh             the example in the editor
#   scripts/run.sh playback    the example played back once, then the program exits
#
#   KAVRO_RELEASE_DIR   build folder (default: build-release)
#   KAVRO_JOBS          parallel build jobs (default: the number of cores)
#   KAVRO_PROJECT       another project file to open instead of the example
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVRO_RELEASE_DIR:-$root/build-release}"
jobs="${KAVRO_JOBS:-$(nproc)}"
project="${KAVRO_PROJECT:-$root/examples/sheet-tour/project.kavro.json}"

mode="--editor"
case "${1:-}" in
    "") ;;
    playback | --playback) mode="--playback" ;;
    *)
        echo "usage: scripts/run.sh [playback]" >&2
        exit 2
        ;;
esac

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRO_BUILD_TESTS=OFF >/dev/null
# Both programs: the README's next commands use the player too. Their shaders, resources and presets
# are built and copied beside them.
cmake --build "$build" -j "$jobs" --target KavroEngine KavroEnginePlayer

program="$build/programs/KavroEngine"
# The procedural assets draw from their baked caches; a missing one means the project needs a bake.
project_dir="$(dirname "$project")"
needs_bake=0
while IFS= read -r asset_id; do
    [ -f "$project_dir/cache/procedural/$asset_id/latest.kavro-mesh" ] || needs_bake=1
done < <(python3 -c '
import json, sys
for asset in json.load(open(sys.argv[1])).get("assets", []):
    if asset.get("type") == "procedural" and asset.get("enabled", True):
        print(asset["id"])' "$project")
if [ "$needs_bake" = "1" ]; then
    "$program" --bake --project "$project"
fi

# Mesa's software Vulkan driver when the machine has no other.
if ! ls /usr/share/vulkan/icd.d/*.json 2>/dev/null | grep -qv lvp_icd; then
    icd=$(find /usr/share/vulkan/icd.d -name 'lvp_icd*.json' -print -quit 2>/dev/null || true)
    [ -n "$icd" ] && export VK_ICD_FILENAMES="$icd" VK_DRIVER_FILES="$icd"
fi

# The display named by DISPLAY must also answer: a stale one (common over SSH) falls back to Xvfb.
display_opens() {
    python3 -c '
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if display:
    x11.XCloseDisplay(display)
sys.exit(0 if display else 1)' 2>/dev/null
}
if [ -n "${DISPLAY:-}" ]; then
    if display_opens; then
        exec "$program" "$mode" --project "$project"
    fi
    echo "run: cannot open display '$DISPLAY'; running under Xvfb (a virtual screen: nothing is shown)" >&2
    unset DISPLAY
else
    echo "run: no display found; running under Xvfb (a virtual screen: nothing is shown)" >&2
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$program" "$mode" --project "$project"
