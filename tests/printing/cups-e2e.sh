#!/usr/bin/env bash
# End-to-end print through a real CUPS queue: a cups-pdf printer receives a picture page with its
# header from the console's printing code, and the PDF that cups-pdf writes is read back.
# Exit codes: 0 passed, 1 failed, 77 skipped (CUPS cannot be installed or started here).
# The machine is left as found: the queue is removed, a scheduler started here is stopped and the
# PDF written is deleted (packages installed here stay installed).
set -uo pipefail

PROBE="${1:?usage: cups-e2e.sh <print probe program>}"
SKIP=77
QUEUE="VeltTestPDF_$$"
HEADER="Velt e2e $$"
SUDO=""

log() { echo "cups-e2e: $*"; }
skip() { echo "SKIP: $*"; cleanup; exit $SKIP; }
fail() { echo "FAIL: $*"; diagnose; cleanup; exit 1; }

CUPSD_PID=""      # a scheduler this script started
CUPSD_STOP=""     # a scheduler started by the package installation, by its pid
QUEUE_ADDED=""
PDF_FILE=""
OUT_CREATED=()    # output folders that did not exist before

cleanup() {
  if [ -n "$QUEUE_ADDED" ]; then
    $SUDO cancel -a -x "$QUEUE" 2>/dev/null
    $SUDO lpadmin -x "$QUEUE" 2>/dev/null
    $SUDO rm -f /var/log/cups/cups-pdf-"$QUEUE"_log
  fi
  QUEUE_ADDED=""
  [ -n "$PDF_FILE" ] && $SUDO rm -f "$PDF_FILE"
  PDF_FILE=""
  for d in "${OUT_CREATED[@]}"; do
    [ -d "$d" ] && $SUDO rmdir "$d" 2>/dev/null
  done
  OUT_CREATED=()
  if [ -n "$CUPSD_PID" ]; then
    $SUDO kill "$CUPSD_PID" 2>/dev/null
    wait "$CUPSD_PID" 2>/dev/null
    CUPSD_PID=""
  fi
  if [ -n "$CUPSD_STOP" ]; then
    $SUDO kill "$CUPSD_STOP" 2>/dev/null
    CUPSD_STOP=""
  fi
}
trap cleanup EXIT

diagnose() {
  lpstat -W all -o 2>/dev/null | tail -5
  [ -r /var/log/cups/error_log ] && tail -20 /var/log/cups/error_log
  [ -r /var/log/cups/cups-pdf-"$QUEUE"_log ] && tail -20 /var/log/cups/cups-pdf-"$QUEUE"_log
  ls /var/log/cups 2>/dev/null
}

scheduler_running() { lpstat -r 2>/dev/null | grep -q "scheduler is running" && ! lpstat -r 2>/dev/null | grep -q "not running"; }
cupsd_pids() { pidof cupsd 2>/dev/null || true; }

# One run at a time on this machine: two runs would share the scheduler and its queues.
exec 9>"${TMPDIR:-/tmp}/velt-cups-e2e.lock"
flock 9

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then SUDO="sudo -n"; else skip "needs root or password-less sudo to set up CUPS"; fi
fi
for tool in pdftotext pdfinfo pdfimages; do
  command -v "$tool" >/dev/null || fail "$tool is missing (poppler-utils, scripts/install-deps.sh)"
done

# 1. CUPS and the cups-pdf printer driver.
pids_before="$(cupsd_pids)"
need=()
for p in cups printer-driver-cups-pdf; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  log "installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"; } >/dev/null 2>&1 \
    || skip "cannot install ${need[*]}"
  # A scheduler that the installation started is stopped again at the end.
  for pid in $(cupsd_pids); do
    case " $pids_before " in *" $pid "*) ;; *) CUPSD_STOP="$pid" ;; esac
  done
fi

# 2. The scheduler: the running one, or one started here in the foreground (no service manager needed).
if ! scheduler_running; then
  log "starting cupsd"
  $SUDO cupsd -f >/dev/null 2>&1 &
  CUPSD_PID=$!
  for _ in $(seq 1 60); do
    scheduler_running && break
    kill -0 "$CUPSD_PID" 2>/dev/null || break
    sleep 0.5
  done
  scheduler_running || skip "cupsd cannot be started"
fi

# 3. A cups-pdf queue.
PPD="$(lpinfo -m 2>/dev/null | grep -i 'cups-pdf' | head -1 | cut -d' ' -f1)"
[ -n "$PPD" ] || fail "no cups-pdf printer model (lpinfo -m)"
# The driver turns the page into PostScript for cups-pdf; the cairo renderer keeps the text readable.
$SUDO lpadmin -p "$QUEUE" -E -v cups-pdf:/ -m "$PPD" -o pdftops-renderer-default=pdftocairo || fail "lpadmin could not add $QUEUE"
QUEUE_ADDED=1
log "queue $QUEUE added with $PPD"

# 4. Where cups-pdf writes: its Out folder (per user) and its folder for anonymous jobs.
CONF=/etc/cups/cups-pdf.conf
conf_value() { sed -n "s/^[[:space:]]*$1[[:space:]]\+//p" "$CONF" 2>/dev/null | tail -1; }
USER_HOME="$(getent passwd "$(id -un)" | cut -d: -f6)"
HOME_VAR='${HOME}'; USER_VAR='${USER}'
OUT="$(conf_value Out)"; OUT="${OUT:-$HOME_VAR/PDF}"; OUT="${OUT//"$HOME_VAR"/$USER_HOME}"; OUT="${OUT//"$USER_VAR"/$(id -un)}"
ANON="$(conf_value AnonDirName)"; ANON="${ANON:-/var/spool/cups-pdf/ANONYMOUS}"
DIRS=()
for d in "$OUT" "$ANON" /var/spool/cups-pdf; do
  [ -d "$d" ] || OUT_CREATED+=("$d")
  DIRS+=("$d")
done
STAMP="$(mktemp)"
sleep 1 # the PDF must be newer than the stamp

# 5. The page, printed by the console's code on the queue by its name.
QT_QPA_PLATFORM=offscreen "$PROBE" "$QUEUE" "$HEADER" || { rm -f "$STAMP"; fail "the print probe failed"; }

# 6. The PDF that cups-pdf writes.
for _ in $(seq 1 120); do
  PDF_FILE="$(find "${DIRS[@]}" -maxdepth 1 -name '*.pdf' -newer "$STAMP" 2>/dev/null | head -1)"
  if [ -n "$PDF_FILE" ] && ! lpstat -o "$QUEUE" 2>/dev/null | grep -q .; then break; fi
  sleep 0.5
done
rm -f "$STAMP"
[ -n "$PDF_FILE" ] || fail "cups-pdf wrote no PDF in ${DIRS[*]}"
sleep 1 # the backend closes the file after the job leaves the queue
log "read back $PDF_FILE"

TEXT="$(pdftotext -layout "$PDF_FILE" - 2>/dev/null)"
status=0
for line in "$HEADER" "Patient: DURAND PAUL" "Date de l'examen: 15/03/2024"; do
  if ! grep -qF -- "$line" <<<"$TEXT"; then echo "FAIL: \"$line\" is not on the printed page"; status=1; fi
done
PAGES="$(pdfinfo "$PDF_FILE" | sed -n 's/^Pages:[[:space:]]*//p')"
[ "$PAGES" = "1" ] || { echo "FAIL: $PAGES pages printed, 1 expected"; status=1; }
# The picture, whole: at its full resolution, in grey.
IMAGES="$(pdfimages -list "$PDF_FILE" 2>/dev/null | awk 'NR > 2 && $3 == "image" { print $4 "x" $5 " " $6 }')"
[ "$IMAGES" = "300x200 gray" ] || { echo "FAIL: printed pictures \"$IMAGES\", expected \"300x200 gray\""; status=1; }
if [ $status -ne 0 ]; then
  echo "--- printed text ---"; echo "$TEXT"; diagnose; exit 1
fi
log "passed"
exit 0
