#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Non-interactive; uses sudo when not run as root; does nothing when everything is present.
set -euo pipefail

packages=(
    # toolchain
    cmake g++ make pkg-config dpkg-dev
    # engine: pictures, fonts, particle descriptions, compression
    libpng-dev libjpeg62-turbo-dev libfreetype-dev libpugixml-dev zlib1g-dev
    # window and sound back ends, benchmark baseline
    libsdl2-dev libsdl2-mixer-dev libpixman-1-dev
    # headless runs: MP3 decoding of the sound check
    libmpg123-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # the Java host stand-in on an embedded JVM
    openjdk-17-jdk-headless
    # asset pack: MP3 encoding and the font
    lame libmp3lame-dev fonts-dejavu-core
    # window smoke test
    xvfb xauth
    # the GPU renderer: GLES 3 and EGL headers, Mesa's drivers (llvmpipe where there is no GPU)
    # for the window's context and the tests' context without a display
    libgles-dev libegl-dev libegl-mesa0 libglx-mesa0 libgl1-mesa-dri
)
# The browser build and its tests: emscripten (acorn for its optimiser), headless Chromium;
# `install-deps.sh native` (make test-native) leaves them out.
if [[ "${1:-}" != "native" ]]; then
    packages+=(emscripten node-acorn chromium)
fi

# `install-deps.sh fuzz`: also clang and its libFuzzer runtime, for `make fuzz` only.
if [[ "${1:-}" == "fuzz" ]]; then
    packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

if ! command -v apt-get >/dev/null; then
    echo "install-deps: missing packages (${missing[*]}) and no apt-get here;" \
        "install them with your system's package manager" >&2
    exit 1
fi

sudo=()
if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" </dev/null
