#!/usr/bin/env bash
# Fresh machine to a running console: installs the dependencies, builds, makes a demo server database
# with its images, and starts the full console on it. The demo keeps its own settings and data folders
# (under the demo folder), so the user's own settings are left alone.
# A stand-in for the server adds an examination every 20 seconds (VELT_DEMO_INTERVAL) while it runs.
# Options: --viewer starts the viewer edition; --keep reuses an existing demo folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
edition=VeltDicomViewer
keep=0
prepare=()
for arg in "$@"; do
  case "$arg" in
    # The viewer edition needs a database the full console has prepared (its columns and tables).
    --viewer) edition=VeltDicomViewer-viewer; prepare=(--prepare) ;;
    --keep) keep=1 ;;
  esac
done
bash "$here/scripts/install-deps.sh"
# Only what the demo runs: the tests and benchmarks are scripts/test.sh's business.
VELT_TARGETS=velt_demo bash "$here/scripts/build.sh"
build="${VELT_BUILD_DIR:-$here/build}"
# The console runs as at a French practice: French texts and regional settings ("97,50 mm").
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Generating the fr_FR.UTF-8 locale." >&2
  $SUDO localedef -i fr_FR -f UTF-8 fr_FR.UTF-8 || echo "Could not generate fr_FR.UTF-8; the C library keeps its own locale." >&2
fi
export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 LANGUAGE=fr
demo="${VELT_DEMO_DIR:-$here/build/demo}"
export XDG_CONFIG_HOME="$demo/config"
export XDG_DATA_HOME="$demo/appdata"
if [ "$keep" = 0 ] || [ ! -f "$demo/dbase/conquest.db3" ]; then
  rm -rf "$demo"
  mkdir -p "$demo"
  "$build/bin/velt-make-demo" --write-settings "${prepare[@]}" "$demo"
elif [ "${#prepare[@]}" -gt 0 ]; then
  "$build/bin/velt-make-demo" --prepare-only "$demo"
fi
# The server goes on receiving examinations while the console runs.
"$build/bin/velt-demo-server" --interval "${VELT_DEMO_INTERVAL:-20}" "$demo" >"$demo/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting the console under Xvfb (set DISPLAY to see it)." >&2
  # A desktop has a window manager: it maximises the viewer and gives the dialogs their title bars.
  # Openbox plays that part on the demo's own X server, and goes with it.
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    openbox >"$1/openbox.log" 2>&1 &
    wm=$!
    sleep 1
    rc=0
    "$2" || rc=$?
    kill "$wm" 2>/dev/null || true
    exit "$rc"' demo "$demo" "$build/bin/$edition"
else
  "$build/bin/$edition"
fi
