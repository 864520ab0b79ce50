#!/usr/bin/env bash
# Makes the RTF files that LibreOffice and AbiWord themselves write, from the sources here (RTF files
# and an HTML page written by hand). The results are committed; run again only to refresh them.
#   lo-report.rtf, lo-template.rtf       LibreOffice: a report with its header, a template
#   lo-footer.rtf, abi-footer.rtf        a three-page report with a page footer "Page n sur m" and
#                                        page and date fields in its text
#   lo-firstpage.rtf, abi-firstpage.rtf  a letterhead on the first page only (\titlepg), another
#                                        header and footer with the page number on the next pages
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"
soffice -env:UserInstallation="$profile" --headless --convert-to rtf --outdir "$work" \
  "$here/source-report.rtf" "$here/source-footer.rtf" "$here/source-firstpage.rtf" >/dev/null
soffice -env:UserInstallation="$profile" --headless --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$work" \
  "$here/source-template.html" >/dev/null
cp "$work/source-report.rtf" "$here/lo-report.rtf"
cp "$work/source-template.rtf" "$here/lo-template.rtf"
cp "$work/source-footer.rtf" "$here/lo-footer.rtf"
cp "$work/source-firstpage.rtf" "$here/lo-firstpage.rtf"
for name in footer firstpage; do
  HOME="$work" abiword --to=rtf -o "$here/abi-$name.rtf" "$here/source-$name.rtf"
done
