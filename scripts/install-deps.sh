#!/usr/bin/env bash
# Installs everything KavroEngine builds and tests with. Idempotent: a second run is a quick no-op.
#  - Debian 12 packages through apt-get (checked with dpkg-query first).
#  - A few header-only libraries and the Dear ImGui source that only Debian 13 carries, fetched with a
#    private apt configuration into the git-ignored .deps/ folder. Nothing from Debian 13 is installed
#    into the system.
#  - The interface fonts copied from the Debian font packages into resources/fonts.
#  - Only with KAVRO_WINDOWS_DEPS=1 (scripts/build-windows.sh and CI; never scripts/run.sh): the
#    mingw-w64 cross compiler, Wine, and the Debian 12 source packages of the libraries the Windows
#    build compiles itself (GLFW, snappy, zlib, libpng, libjpeg-turbo), unpacked with their Debian
#    patches into .deps/windows/src. GoogleTest's source comes from the googletest package.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"

apt_packages=(
    build-essential cmake ninja-build pkg-config xz-utils
    libglfw3-dev libvulkan-dev libvulkan-volk-dev mesa-vulkan-drivers vulkan-validationlayers
    vulkan-tools glslc glslang-tools nlohmann-json3-dev libtinygltf-dev libtinyobjloader-dev
    libstb-dev libpng-dev libjpeg62-turbo-dev libsnappy-dev libgtest-dev libbenchmark-dev xvfb xauth
    fonts-inter fonts-jetbrains-mono dpkg-dev zenity python3 clang clang-format libclang-rt-14-dev
    libx11-dev libxft-dev libxext-dev
)

windows_apt_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 googletest dpkg-dev
)
# Debian 12 source packages built for Windows, pinned.
windows_sources=(
    "zlib=1:1.2.13.dfsg-1"
    "libpng1.6=1.6.39-2"
    "libjpeg-turbo=1:2.1.5-2"
    "snappy=1.1.9-3"
    "glfw3=3.3.8-1"
)
windows_stamp="$deps/windows/.stamp-sources-v1"

# Debian 13 pins: binary packages of headers, and one source package.
trixie_binaries=(
    "libvulkan-memory-allocator-dev=3.2.1+dfsg-1"
    "libminiaudio-dev=0.11.22+dfsg-1"
    "libnanosvg-dev=0.0~git20241219.ea6a6ac-1"
)
trixie_source="imgui=1.90.1+ds-1"
stamp="$deps/.stamp-v1"

# Root runs the package step itself; a normal user is asked for sudo, only when packages are missing.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "install-deps: installing packages needs root and there is no sudo; as root run: $*" >&2
        exit 1
    fi
}

# install_system_packages <package>...
install_system_packages() {
    local missing=()
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "install-deps: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The mirror that serves bookworm, read from the system's own apt sources.
bookworm_mirror() {
    local uri=""
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
        uri=$(awk '
            /^URIs:/ { u = $2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print u; exit } }
            /^$/ { u = "" }' /etc/apt/sources.list.d/*.sources)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" && $0 ~ / bookworm / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
    fi
    [ -n "$uri" ] || { echo "install-deps: no apt source serving bookworm found" >&2; exit 1; }
    echo "${uri%/}"
}

# private_apt <work folder> <suite> fills the array "opts" with the options of an apt configuration of
# its own in <work folder>, serving <suite> (binary and source) from the bookworm mirror. Nothing of
# the system's apt state changes.
private_apt() {
    local work="$1" suite="$2"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/etc/preferences.d" "$work/etc/sources.list.d"
    local mirror
    mirror=$(bookworm_mirror)
    cat > "$work/etc/sources.list.d/$suite.sources" <<SRC
Types: deb deb-src
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    : > "$work/etc/sources.list"
    opts=(
        -o "Dir::Etc::SourceList=$work/etc/sources.list"
        -o "Dir::Etc::SourceParts=$work/etc/sources.list.d"
        -o "Dir::Etc::Preferences=$work/etc/preferences"
        -o "Dir::Etc::PreferencesParts=$work/etc/preferences.d"
        -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache"
        -o "Dir::State::status=/var/lib/dpkg/status"
        -o "Acquire::IndexTargets::deb::Contents-deb::DefaultEnabled=false"
        -o "Acquire::IndexTargets::deb-src::Contents-dsc::DefaultEnabled=false"
        -o "APT::Get::List-Cleanup=false"
        -o "Debug::NoLocking=true"
        -o "APT::Sandbox::User=root"
    )
}

# pinned_source_version <name> <version>: the pinned version when the mirror still has it, else the
# mirror's current one (said on standard error). Needs "opts" from private_apt.
pinned_source_version() {
    local name="$1" version="$2" chosen
    if apt-cache "${opts[@]}" showsrc "$name" | awk '/^Version:/ {print $2}' | grep -qx "$version"; then
        echo "$version"
        return 0
    fi
    chosen=$(apt-cache "${opts[@]}" showsrc "$name" | awk '/^Version:/ {print $2; exit}')
    echo "install-deps: source $name $version has left the mirror; taking the current version $chosen" >&2
    echo "$chosen"
}

fetch_trixie() {
    [ -f "$stamp" ] && return 0
    local work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    local opts=()
    private_apt "$work" trixie
    echo "install-deps: fetching Debian 13 headers and the Dear ImGui source"
    apt-get "${opts[@]}" update -qq

    rm -rf "$deps/root" "$deps/imgui"
    mkdir -p "$deps/root" "$deps/debs"
    local spec name version chosen
    for spec in "${trixie_binaries[@]}"; do
        name="${spec%%=*}"
        version="${spec#*=}"
        chosen="$version"
        if ! apt-cache "${opts[@]}" madison "$name" | awk -F'|' '{gsub(/ /,"",$2); print $2}' | grep -qx "$version"; then
            chosen=$(apt-cache "${opts[@]}" madison "$name" | awk -F'|' 'NR==1 {gsub(/ /,"",$2); print $2}')
            echo "install-deps: $name $version has left the mirror; taking the current trixie version $chosen"
        fi
        (cd "$deps/debs" && apt-get "${opts[@]}" download -qq "$name=$chosen")
    done
    for deb in "$deps"/debs/*.deb; do
        dpkg-deb -x "$deb" "$deps/root"
    done

    name="${trixie_source%%=*}"
    chosen=$(pinned_source_version "$name" "${trixie_source#*=}")
    mkdir -p "$deps/src"
    (cd "$deps/src" && apt-get "${opts[@]}" source --download-only -qq "$name=$chosen")
    local orig
    orig=$(ls "$deps"/src/"${name}"_*.orig.tar.* | head -n 1)
    mkdir -p "$deps/imgui"
    tar -xf "$orig" -C "$deps/imgui" --strip-components=1
    echo "$(date -u +%FT%TZ) ${trixie_binaries[*]} $name=$chosen" > "$stamp"
}

install_fonts() {
    local fonts="$root/resources/fonts"
    mkdir -p "$fonts"
    local pairs=(
        "Inter-Regular.ttf:Inter-Regular.otf"
        "Inter-SemiBold.ttf:Inter-SemiBold.otf"
        "Inter-Light.ttf:Inter-Light.otf"
        "JetBrainsMono-Regular.ttf:JetBrainsMono-Regular.ttf"
    )
    local pair target source found
    for pair in "${pairs[@]}"; do
        target="${pair%%:*}"
        source="${pair#*:}"
        [ -f "$fonts/$target" ] && continue
        found=$(find /usr/share/fonts -name "$source" -print -quit)
        if [ -z "$found" ]; then
            found=$(find /usr/share/fonts -name "${source%.*}.*" -print -quit)
        fi
        [ -n "$found" ] || { echo "install-deps: font $source not found" >&2; exit 1; }
        cp "$found" "$fonts/$target"
    done
}

# The Windows build's library sources: each Debian 12 source package downloaded into
# .deps/windows/src and unpacked (Debian patches applied) into .deps/windows/src/<name>.
fetch_windows_sources() {
    [ -f "$windows_stamp" ] && return 0
    local work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    local opts=()
    private_apt "$work" bookworm
    echo "install-deps: fetching the Debian sources of the Windows build's libraries"
    apt-get "${opts[@]}" update -qq
    local src="$deps/windows/src"
    rm -rf "$src"
    mkdir -p "$src/packages"
    local spec name chosen dsc
    for spec in "${windows_sources[@]}"; do
        name="${spec%%=*}"
        chosen=$(pinned_source_version "$name" "${spec#*=}")
        (cd "$src/packages" && apt-get "${opts[@]}" source --download-only -qq "$name=$chosen")
        dsc=$(ls "$src/packages/${name}_${chosen#*:}.dsc")
        dpkg-source --no-check -q -x "$dsc" "$src/$name" >/dev/null
    done
    # dpkg-source leaves a copy of each upstream tarball beside the unpacked folder.
    rm -f "$src"/*.orig.tar.*
    echo "$(date -u +%FT%TZ) ${windows_sources[*]}" > "$windows_stamp"
}

install_system_packages "${apt_packages[@]}"
fetch_trixie
install_fonts
if [ "${KAVRO_WINDOWS_DEPS:-0}" = "1" ]; then
    install_system_packages "${windows_apt_packages[@]}"
    fetch_windows_sources
fi
