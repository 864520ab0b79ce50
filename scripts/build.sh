#!/usr/bin/env bash
# Configures and builds both editions, the outside programs and the tests into build/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELT_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
ninja -C "$build"
