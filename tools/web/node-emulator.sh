#!/bin/sh
# Cross-compiling emulator for emcmake's try_run checks: runs a compiled .js under node.
# Node's built-in fetch cannot load the .wasm beside it from a path, so it is switched off
# (emcmake's own emulator line passes a flag node 20 rejects, and every check then failed).
exec node --no-experimental-fetch "$@"
