#!/usr/bin/env bash
# Runs every fuzz target of bench/fuzz for a time budget each, from its seeds (scripts/fuzz.sh builds it).
#   bash scripts/fuzz-budget.sh [seconds per target, default 60]
# Prints each target's executions and new corpus size; exits non-zero when a target crashed, leaked
# memory past its limit or hung on one input, after showing the end of its log (the input that did it
# is kept in <build folder>/artifacts/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${VELT_FUZZ_BUILD_DIR:-$here/build-san}"
mkdir -p "$build/artifacts" "$build/logs"
targets=$(sed -n 's/^velt_add_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' "$here"/bench/fuzz/*/CMakeLists.txt)
failed=()
for t in $targets; do
  log="$build/logs/$t.log"
  start=$SECONDS
  if bash "$here/scripts/fuzz.sh" "$t" -1 -max_total_time="$seconds" -artifact_prefix="$build/artifacts/$t-" >"$log" 2>&1; then
    printf '%-20s ok      %4ds  %s executions, corpus %s\n' "$t" $((SECONDS - start)) \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")" "$(grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" | tail -1 | cut -d' ' -f2)"
  else
    printf '%-20s FAILED  %4ds  (log %s)\n' "$t" $((SECONDS - start)) "$log"
    tail -n 60 "$log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "error: fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
