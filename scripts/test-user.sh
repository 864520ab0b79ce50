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
for dir in "${@/%//bin}" "$here/testdata"; do
  if ! setpriv --reuid="$user" --regid="$user" --clear-groups -- test -r "$dir" -a -x "$dir"; then
    echo "error: the user $user cannot read $dir: every folder above it must let others in (chmod o+x)" >&2
    exit 1
  fi
done
