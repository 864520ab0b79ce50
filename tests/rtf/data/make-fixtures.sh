#!/usr/bin/env bash
# Makes the RTF files that LibreOffice and AbiWord themselves write, from the sources here (RTF files
# and HTML pages written by hand). The results are committed; run again only to refresh them.
#   lo-report.rtf, lo-template.rtf       LibreOffice, from source-report.rtf and source-template.html
#   lo-lists.rtf, abw-lists.rtf          numbered and bulleted lists at two levels (LibreOffice from
#                                        source-lists.rtf, AbiWord from source-lists.html)
#   lo-tables.rtf, abw-tables.rtf        column widths, borders on some sides, a full-width table
#   lo-nested.rtf, abw-nested.rtf        a table inside a cell (from source-nested.rtf)
#   lo-footer.rtf, abw-footer.rtf        a three-page report with a page footer "Page n sur m" and
#                                        page and date fields in its text (from source-footer.rtf)
#   lo-firstpage.rtf, abw-firstpage.rtf  a letterhead on the first page only (\titlepg), another
#                                        header and footer with the page number on the next pages
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"
lo() { soffice -env:UserInstallation="$profile" --headless "$@" >/dev/null; }
lo --convert-to rtf --outdir "$work" "$here/source-report.rtf" "$here/source-lists.rtf" "$here/source-nested.rtf" \
  "$here/source-footer.rtf" "$here/source-firstpage.rtf"
lo --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$work" "$here/source-template.html" "$here/source-tables.html"
cp "$work/source-report.rtf" "$here/lo-report.rtf"
cp "$work/source-template.rtf" "$here/lo-template.rtf"
cp "$work/source-lists.rtf" "$here/lo-lists.rtf"
cp "$work/source-tables.rtf" "$here/lo-tables.rtf"
cp "$work/source-nested.rtf" "$here/lo-nested.rtf"
cp "$work/source-footer.rtf" "$here/lo-footer.rtf"
cp "$work/source-firstpage.rtf" "$here/lo-firstpage.rtf"
abiword --to=rtf --to-name="$here/abw-lists.rtf" "$here/source-lists.html"
abiword --to=rtf --to-name="$here/abw-tables.rtf" "$here/source-tables.html"
abiword --to=rtf --to-name="$here/abw-nested.rtf" "$here/source-nested.rtf"
abiword --to=rtf --to-name="$here/abw-footer.rtf" "$here/source-footer.rtf"
abiword --to=rtf --to-name="$here/abw-firstpage.rtf" "$here/source-firstpage.rtf"
