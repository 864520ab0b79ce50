#!/usr/bin/env bash
# The ordinary user "velt-test" that the tests of file permissions run as when the tests run as root
# (root reads and writes whatever the permissions say; see tests/OrdinaryUser.h). As root: creates it
# when missing and checks that it reaches the programs of each build folder given and the test data.
# Not root: nothing to do, those tests run as the current user.
#   bash scripts/test-user.sh <build folder>...
set -euo pipefail
[ "$(id -u)" = 0 ] || exit 0
here="$(cd "$(dirname "$0")/.." && pwd)"
user=velt-test
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
fi
as_user() { setpriv --reuid="$user" --regid="$user" --clear-groups -- "$@"; }
for dir in "${@/%//bin}" "$here/testdata"; do
  dir="$(readlink -f "$dir")"
  # A checkout under a private folder (root's home): the user alone is let through the folders above,
  # by an access-list entry that only allows passing through; nothing else changes.
  if ! as_user test -r "$dir" -a -x "$dir"; then
    up="$(dirname "$dir")"
    above=()
    while [ "$up" != / ]; do above=("$up" "${above[@]}"); up="$(dirname "$up")"; done
    for folder in "${above[@]}"; do
      as_user test -x "$folder" || setfacl -m "u:$user:x" "$folder" || true
    done
  fi
  if ! as_user test -r "$dir" -a -x "$dir"; then
    echo "error: the user $user cannot read $dir: every folder above it must let it pass (chmod o+x, or an access-list entry)" >&2
    exit 1
  fi
done
