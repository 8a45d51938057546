#!/usr/bin/env bash
# Assembles the browser build's site: the page (tools/web/site), the game's .js and .wasm, the
# asset pack as one preloaded package, the icon, the service worker with the site's file list
# and version, and precompressed copies of the files for the site's server (NAME.gz, NAME.br).
#   site.sh WEB_BUILD ASSET_DIR
set -euo pipefail
build=$1
assets=$2
here=$(cd "$(dirname "$0")" && pwd)
site=$build/site
icon=HSpa_panelNailPolisher.png # a square picture of the pack

[[ -f $build/nailspa.wasm && -d $assets ]] || {
    echo "site: no $build/nailspa.wasm or no asset pack at $assets: run make web" >&2
    exit 1
}
rm -rf "$site"
mkdir -p "$site"
cp "$here"/site/{index.html,app.js,style.css,manifest.webmanifest} "$site/"
cp "$build/nailspa.js" "$build/nailspa.wasm" "$site/"
cp "$assets/$icon" "$site/icon.png"
python3 /usr/share/emscripten/tools/file_packager.py "$site/assets.data" \
    --preload "$assets@/assets" --js-output="$site/assets.js" 2>&1 >/dev/null |
    { grep -v 'FORCE_FILESYSTEM' >&2 || true; } # the build links with it

# The page's progress bar knows what it loads from the start.
sizes=$(cd "$site" && for f in nailspa.wasm assets.data; do printf '%s %s ' "$f" "$(stat -c %s "$f")"; done)
sed -i "s|<meta name=\"nailspa-sizes\" content=\"\">|<meta name=\"nailspa-sizes\" content=\"${sizes% }\">|" "$site/index.html"
grep -q "content=\"nailspa.wasm" "$site/index.html" || { echo "site: no sizes meta in index.html" >&2; exit 1; }

# The service worker caches exactly the files above, under a version of their contents.
files=$(cd "$site" && ls | sort)
version=$(cd "$site" && cat $files | sha256sum | cut -c1-12)
{
    printf 'const VERSION = %s;\n' "'$version'"
    printf 'const FILES = ['\''./'\'''
    for f in $files; do printf ", '%s'" "$f"; done
    printf '];\n'
    cat "$here/site/sw.js"
} >"$site/sw.js"
node "$here/compress.mjs" "$site"
echo "site: $site (version $version)"
