#!/usr/bin/env bash
# Builds the C libraries of the engine (zlib, libpng, libjpeg-turbo, FreeType, pugixml) for
# WebAssembly from the Debian source packages of the versions installed here, and prints the
# prefix they are installed in. The result is cached outside the clone, keyed by the package
# versions, the compiler and this script, so a fresh clone reuses it.
#
# The system's apt set-up is left alone: a private APT_CONFIG whose source list and package
# lists live in the work folder, with deb-src entries derived from the system's own Debian
# entries (same URIs and suites).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache_root=${NAILSPA_WASM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nailspa/wasm-libs}

# Binary package whose source package (and version) is built, in build order.
dev_packages=(zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libpugixml-dev)

sources=()
for p in "${dev_packages[@]}"; do
    sources+=("$(dpkg-query -W -f='${source:Package}=${source:Version}' "$p")")
done
# The first line of the version, taken by the shell: `emcc --version | head -1` can fail under
# pipefail when head exits before emcc has written the rest (a broken pipe).
emver=$(emcc --version)
emver=${emver%%$'\n'*}
key=$( (printf '%s\n' "${sources[@]}" "$emver"; cat "$0" "$here/node-emulator.sh") |
    sha256sum | cut -c1-16)
prefix=$cache_root/$key
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/nailspa-wasm-libs.XXXXXX")
# On failure the log stays beside the cache, where the message says.
trap 'rc=$?; mkdir -p "$cache_root"; [[ $rc == 0 ]] || cp "$log" "$cache_root/failed.log" 2>/dev/null;
      rm -rf "$work"' EXIT
log=$work/build.log
echo "wasm-libs: building ${sources[*]} into $prefix (on failure: $cache_root/failed.log)" >&2

# --- the private apt set-up -----------------------------------------------------------------
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/src"
: >"$work/apt/sources.list"
# One-line entries: `deb [opts] URI SUITE COMPONENTS...`.
if [[ -f /etc/apt/sources.list ]]; then
    awk -v cn="$codename" '$1 == "deb" {
        i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if (index($(i + 1), cn) == 1) { $1 = "deb-src"; print } }' \
        /etc/apt/sources.list >>"$work/apt/sources.list"
fi
# deb822 stanzas: copy those of type deb whose suites are this release's.
for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk -v cn="$codename" -v RS= -v ORS='\n\n' '
        /(^|\n)Types:[^\n]*deb/ {
            match($0, /(^|\n)Suites:[^\n]*/); s = substr($0, RSTART, RLENGTH)
            if (s !~ ("[ :]" cn)) next
            gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
        "$f" >"$work/apt/sources.list.d/$(basename "$f")"
done
cat >"$work/apt/apt.conf" <<CONF
Dir::Etc::SourceList "$work/apt/sources.list";
Dir::Etc::SourceParts "$work/apt/sources.list.d";
Dir::State::Lists "$work/apt/lists";
Dir::Cache::archives "$work/apt/archives";
APT::Get::Only-Source "true";
CONF
mkdir -p "$work/apt/archives/partial"
export APT_CONFIG=$work/apt/apt.conf
apt-get update -q >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
# The installed version first; when the mirror no longer has it (a security update replaced
# it), the listed versions of the same package, newest first, until one downloads.
fetched=()
fetch() { # PACKAGE=VERSION
    local pkg=${1%%=*} v
    for v in "${1#*=}" $(apt-cache showsrc "$pkg" 2>>"$log" |
        awk '/^Version:/ { print $2 }' | sort -V -r -u); do
        if (cd "$work/src" && apt-get source -q "$pkg=$v" >>"$log" 2>&1); then
            fetched+=("$pkg=$v")
            return 0
        fi
    done
    tail -30 "$log" >&2
    echo "wasm-libs: cannot fetch the source of $pkg (are the Debian sources reachable?)" >&2
    exit 1
}
for s in "${sources[@]}"; do fetch "$s"; done
unset APT_CONFIG

# --- the builds ------------------------------------------------------------------------------
# NODE_PATH: -O2 and up run acorn, which Debian ships as node-acorn.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${JOBS:-2}
# Installed straight into the cache (the libraries' pkg-config files name their prefix); the
# marker file written last is what makes the prefix count as built.
stage=$prefix
rm -rf "$stage"
srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" -print -quit; }
cflags="-O2 -msimd128"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage"
    -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_FIND_ROOT_PATH="$stage"
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/node-emulator.sh")
build_cmake() { # NAME SOURCE-DIR EXTRA-ARGS...
    local name=$1 src=$2
    shift 2
    echo "wasm-libs: $name" >&2
    emcmake cmake -S "$src" -B "$work/build-$name" "${cmake_common[@]}" "$@" >>"$log" 2>&1 &&
        cmake --build "$work/build-$name" -j"$jobs" >>"$log" 2>&1 &&
        cmake --install "$work/build-$name" >>"$log" 2>&1 || {
        tail -40 "$log" >&2
        exit 1
    }
}

echo "wasm-libs: zlib" >&2
(cd "$(srcdir zlib)" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$stage" &&
    emmake make -j"$jobs" libz.a && emmake make install) >>"$log" 2>&1 || {
    tail -40 "$log" >&2
    exit 1
}
build_cmake libpng "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$stage"
build_cmake libjpeg "$(srcdir libjpeg-turbo)" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
build_cmake freetype "$(srcdir freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$stage"
build_cmake pugixml "$(srcdir pugixml)"

printf '%s\n' "${fetched[@]}" "$emver" >"$prefix/.complete"
echo "$prefix"
