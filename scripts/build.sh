#!/usr/bin/env bash
# Configures and builds both editions, the outside programs and the tests into build/.
#   bash scripts/build.sh [cmake options...]     (VELT_BUILD_DIR picks another build folder,
#   VELT_JOBS caps the parallel compilations, VELT_TARGETS names the only targets to build,
#   for example "velt_demo": the two editions, their outside programs and the demo's tools)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELT_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
# CMake 3.25's moc step does not notice headers added to an existing build folder: when the set of
# headers changes, make it run again.
headers="$(cd "$here" && find src -name '*.h' | sort | sha1sum)"
if [ "$(cat "$build/.velt-headers" 2>/dev/null)" != "$headers" ]; then
  find "$build/src" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  echo "$headers" > "$build/.velt-headers"
fi
ninja -C "$build" ${VELT_JOBS:+-j "$VELT_JOBS"} ${VELT_TARGETS:-}
