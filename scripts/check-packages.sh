#!/usr/bin/env bash
# Checks that a fresh Debian 12 gets everything the build used from scripts/install-deps.sh alone:
# every system header a compilation read (ninja's record of the compiler's -MD lists), every library a
# link named and every shared library the built programs load must belong to a package that the script
# installs, to one those depend on (Depends, Pre-Depends, through alternatives and virtual packages),
# or to Debian's required base. A file no package owns was put there by hand: it fails too.
#   bash scripts/check-packages.sh [build folder, default build/]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
[ -f "$build/build.ninja" ] || { echo "error: $build is not a configured build folder" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The packages the script installs.
bash "$here/scripts/install-deps.sh" --list > "$work/wanted"
[ -s "$work/wanted" ] || { echo "error: install-deps.sh --list printed no package" >&2; exit 2; }

outside_tree() { grep -v -e "^$here/" -e "^$build/" -e '^/tmp/' || true; }

# Headers: every absolute path of ninja's dependency record, normalised without resolving links.
ninja -C "$build" -t deps 2>/dev/null | awk '/^    \//{print $1}' | sort -u | outside_tree |
  xargs -r realpath -m -s | sort -u > "$work/headers"
[ -s "$work/headers" ] || { echo "error: ninja keeps no dependency record in $build (build it first)" >&2; exit 2; }

# Libraries the links name: absolute paths, and -l names resolved the way the linker finds them.
cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
ninja -C "$build" -t commands 2>/dev/null | tr ' ' '\n' > "$work/words"
{
  grep -E '^/[^ ]*\.(so(\.[0-9]+)*|a)$' "$work/words" | outside_tree
  grep -E '^-l[A-Za-z0-9_+.-]+$' "$work/words" | sort -u | sed 's/^-l//' | while read -r name; do
    found="$("$cxx" -print-file-name="lib$name.so")"
    [ "$found" != "lib$name.so" ] || found="$("$cxx" -print-file-name="lib$name.a")"
    [ "$found" != "lib$name.a" ] || { echo "unresolved:-l$name"; continue; }
    realpath -m -s "$found"
  done
} | sort -u > "$work/linked"

# Shared libraries the built programs and modules load.
find "$build/bin" -type f \( -perm -u+x -o -name '*.so' \) |
  while read -r elf; do ldd "$elf" 2>/dev/null | awk '$2 == "=>" && $3 ~ /^\//{print $3} $1 ~ /^\//{print $1}'; done |
  outside_tree | sort -u > "$work/loaded"

# The packages allowed: Debian's required base and the closure of the wanted ones over their
# dependencies, an alternative taken when it is installed, a virtual package through its providers.
dpkg-query -W -f='${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n' > "$work/installed"
awk -F'\t' '
  function clean(s) { gsub(/\([^)]*\)|:[a-z0-9]+|[ ]/, "", s); return s }
  FNR == NR { want[$1] = 1; next }
  $2 !~ /^ii/ { next }
  {
    present[$1] = 1; deps[$1] = $6
    if ($3 == "yes" || $4 == "required") base[$1] = 1
    n = split($5, prov, ",")
    for (i = 1; i <= n; i++) { v = clean(prov[i]); if (v != "") providers[v] = providers[v] " " $1 }
  }
  END {
    for (p in want) if (p in present) queue[++tail] = p; else print "missing-from-machine:" p
    for (p in base) queue[++tail] = p
    for (head = 1; head <= tail; head++) {
      p = queue[head]
      if (p in seen) continue
      seen[p] = 1; print p
      n = split(deps[p], groups, ",")
      for (i = 1; i <= n; i++) {
        m = split(groups[i], alts, "|")
        for (j = 1; j <= m; j++) {
          a = clean(alts[j]); if (a == "") continue
          if (a in present) queue[++tail] = a
          if (a in providers) { k = split(providers[a], ps, " "); for (q = 1; q <= k; q++) queue[++tail] = ps[q] }
        }
      }
    }
  }' "$work/wanted" "$work/installed" > "$work/allowed"
if grep -q '^missing-from-machine:' "$work/allowed"; then
  echo "error: packages of install-deps.sh are not installed here:" >&2
  sed -n 's/^missing-from-machine:/  /p' "$work/allowed" >&2
  exit 1
fi

# Who owns each file: dpkg's file lists, tried as written, with its links resolved, and on either side
# of Debian's merged /usr.
for kind in headers linked loaded; do
  grep -v '^unresolved:' "$work/$kind" > "$work/$kind.paths" || true
  [ -s "$work/$kind.paths" ] || continue
  tr '\n' '\0' < "$work/$kind.paths" | xargs -0 realpath -m > "$work/$kind.real"
  paste "$work/$kind.paths" "$work/$kind.real" | sed "s/^/$kind\t/"
done > "$work/files"
awk -F'\t' '
  FILENAME ~ /\/allowed$/ { allowed[$0] = 1; next }
  FILENAME ~ /\.list$/ {
    if (FNR == 1) { p = FILENAME; sub(/.*\//, "", p); sub(/\.list$/, "", p); sub(/:.*/, "", p) }
    owner[$0] = owner[$0] " " p; next
  }
  { who = ""
    for (c = 2; c <= 3 && who == ""; c++) {
      f = $c; g = f; h = "/usr" f
      if (f in owner) who = owner[f]
      else if (sub(/^\/usr\//, "/", g) && (g in owner)) who = owner[g]
      else if (h in owner) who = owner[h]
    }
    if (who == "") { print $1 ": " $2 " (no package owns it)"; next }
    ok = 0; n = split(who, ps, " "); for (i = 1; i <= n; i++) if (ps[i] in allowed) ok = 1
    if (!ok) print $1 ": " $2 " (from" who ", which install-deps.sh does not pull in)"
  }' "$work/allowed" /var/lib/dpkg/info/*.list "$work/files" > "$work/report"
if [ -s "$work/report" ] || grep -q '^unresolved:' "$work/linked"; then
  echo "error: the build uses files that a fresh machine would not get from scripts/install-deps.sh:" >&2
  sed -n 's/^unresolved:/linked: library not found: /p' "$work/linked" >&2
  sort -u "$work/report" | head -n 50 >&2
  exit 1
fi
printf 'packages: %d headers, %d linked libraries, %d loaded libraries, all from %d packages installed by install-deps.sh or pulled in\n' \
  "$(wc -l < "$work/headers")" "$(wc -l < "$work/linked")" "$(wc -l < "$work/loaded")" "$(wc -l < "$work/allowed")"
