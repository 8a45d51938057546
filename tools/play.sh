#!/usr/bin/env bash
# `make play`: the game in a window when a display is usable, else the headless demo.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
runner="$root/$build/nailspa"

display_usable() {
    if [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
        local sock=$WAYLAND_DISPLAY
        [[ $sock == /* ]] || sock="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$sock"
        [[ -S $sock ]] && return 0
    fi
    if [[ -n "${DISPLAY:-}" ]]; then
        if command -v xdpyinfo >/dev/null; then
            xdpyinfo >/dev/null 2>&1 && return 0
        elif [[ $DISPLAY == :* ]]; then
            local n=${DISPLAY#:}
            [[ -S /tmp/.X11-unix/X${n%%.*} ]] && return 0
        else
            return 0 # remote display: let the window back end try
        fi
    fi
    return 1
}

if display_usable; then
    exec "$runner"
fi

out="$root/out/demo"
rm -rf "$out"
mkdir -p "$out"
echo "No usable display: playing the headless demo (tools/demo.script)."
cd "$out"
"$runner" --headless --script "$root/tools/demo.script" --writable "$out/data"
echo "Demo shots: $out/*.png"
echo "Contact sheet: $out/sheet.png"
