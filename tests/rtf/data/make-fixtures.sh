#!/usr/bin/env bash
# Makes the RTF files that LibreOffice itself writes, from the two sources here (an RTF file and an
# HTML page written by hand). The results are committed; run again only to refresh them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"
soffice -env:UserInstallation="$profile" --headless --convert-to rtf --outdir "$work" "$here/source-report.rtf" >/dev/null
soffice -env:UserInstallation="$profile" --headless --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$work" \
  "$here/source-template.html" >/dev/null
cp "$work/source-report.rtf" "$here/lo-report.rtf"
cp "$work/source-template.rtf" "$here/lo-template.rtf"
