#!/usr/bin/env bash
# Builds everything (both editions, the outside programs, the tests and the fuzz targets) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-san/, then runs the tests there: a test
# in which a sanitizer finds something fails.
#   bash scripts/sanitize.sh [ctest options...]     (e.g. -R tst_rtf, -E cups_e2e)
# Expects the dependencies and the test data in place (scripts/test.sh sets both up).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELT_SAN_BUILD_DIR:-$here/build-san}"
CC=clang CXX=clang++ VELT_BUILD_DIR="$build" bash "$here/scripts/build.sh" -DVELT_FUZZ=ON
bash "$here/scripts/test-user.sh" "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
