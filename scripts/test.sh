#!/usr/bin/env bash
# Fresh machine to test results: installs the dependencies, builds, runs every test offscreen.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build="${VELT_BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen
bash "$here/scripts/fetch-testdata.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
