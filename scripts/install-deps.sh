#!/usr/bin/env bash
# Installs everything KavroEngine builds and tests with. Idempotent: a second run is a quick no-op.
#  - Debian 12 packages through apt-get (checked with dpkg-query first).
#  - A few header-only libraries and the Dear ImGui source that only Debian 13 carries, fetched with a
#    private apt configuration into the git-ignored .deps/ folder. Nothing from Debian 13 is installed
#    into the system.
#  - The interface fonts copied from the Debian font packages into resources/fonts.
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

install_system_packages() {
    local missing=()
    for p in "${apt_packages[@]}"; do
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

fetch_trixie() {
    [ -f "$stamp" ] && return 0
    local work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/etc/preferences.d" "$work/etc/sources.list.d"
    local mirror
    mirror=$(bookworm_mirror)
    cat > "$work/etc/sources.list.d/trixie.sources" <<SRC
Types: deb deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    : > "$work/etc/sources.list"
    local opts=(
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
    version="${trixie_source#*=}"
    chosen="$version"
    if ! apt-cache "${opts[@]}" showsrc "$name" | awk '/^Version:/ {print $2}' | grep -qx "$version"; then
        chosen=$(apt-cache "${opts[@]}" showsrc "$name" | awk '/^Version:/ {print $2; exit}')
        echo "install-deps: source $name $version has left the mirror; taking the current trixie version $chosen"
    fi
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

install_system_packages
fetch_trixie
install_fonts
