#!/usr/bin/env bash
# Fresh machine to test results: installs the dependencies, builds, runs every test offscreen
# (options go to ctest: bash scripts/test.sh -R tst_rtf).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build="${VELT_BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen
# Real scanner files from Debian's and npm's packages; a registry that does not answer is tried again.
# Without them the tests that read them would fail: the command stops here and says why.
for attempt in 1 2 3; do
  if bash "$here/scripts/fetch-testdata.sh"; then break; fi
  if [ "$attempt" = 3 ]; then echo "error: test data could not be fetched (scripts/fetch-testdata.sh failed 3 times)" >&2; exit 1; fi
  sleep 10
done
# As root, the tests of file permissions run their cases again as an ordinary user: make it.
bash "$here/scripts/test-user.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
