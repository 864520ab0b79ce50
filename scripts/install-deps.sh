#!/usr/bin/env bash
# Installs every package the console needs to build, run and test (Debian 12).
#   bash scripts/install-deps.sh [--list]     (--list prints the packages and installs nothing;
#   scripts/check-packages.sh compares it with what a build used)
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev qt6-svg-dev
  qt6-qpa-plugins libgl1-mesa-dev
  libdcmtk-dev dcmtk libopenjp2-7-dev libopenjp2-tools libjpeg62-turbo-dev libpng-dev libsqlite3-dev
  sqlite3 poppler-utils xvfb xauth openbox
  fonts-liberation fonts-dejavu-core
  cups printer-driver-cups-pdf
  libreoffice-writer-nogui
  xorriso dicom3tools
  qt6-translations-l10n locales
  clang libclang-rt-14-dev llvm acl
)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PKGS[@]}"
  exit 0
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
