#!/usr/bin/env bash
# Builds one fuzz target with clang, libFuzzer, ASan and UBSan into build-san/ (the sanitizer build of
# scripts/sanitize.sh) and runs it.
#   bash scripts/fuzz.sh <target> [runs (-1: no limit)] [extra libFuzzer options...]
# Prints libFuzzer's closing line (executions done); exits non-zero when the target crashed.
# The corpus lives in build-san/corpus/<target> (seeds from bench/fuzz/<dir>/seeds when present, and
# the folder's *.dict as dictionary).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: fuzz.sh <target> [runs] [options]}"
runs="${2:-1000000}"
shift $(( $# >= 2 ? 2 : 1 ))
build="${VELT_FUZZ_BUILD_DIR:-$here/build-san}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_FUZZ=ON >/dev/null
fi
ninja -C "$build" "$target"
corpus="$build/corpus/$target"
mkdir -p "$corpus"
seeds=()
for d in "$here"/bench/fuzz/*/; do
  grep -qs "velt_add_fuzzer($target " "$d/CMakeLists.txt" || continue
  if [ -d "$d/seeds" ]; then seeds+=("$d/seeds"); fi
  for dict in "$d"/*.dict; do
    if [ -f "$dict" ]; then set -- "-dict=$dict" "$@"; fi
  done
done
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
cd "$build"
"$build/bin/$target" -runs="$runs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$@" "$corpus" "${seeds[@]}"
