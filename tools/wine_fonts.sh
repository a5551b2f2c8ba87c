#!/usr/bin/env bash
# Gives a Wine prefix Wine's own fonts (Debian's fonts-wine): a new prefix has an empty
# windows/Fonts, and Wine then draws caption buttons as the letters "0 1 r" and dialogs in
# whatever font it finds. Run before any program of the prefix starts.
#
#   tools/wine_fonts.sh PREFIX
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
fonts=/usr/share/wine/fonts
[ -d "$fonts" ] || { echo "wine_fonts: $fonts is missing (Debian's fonts-wine)" >&2; exit 1; }
mkdir -p "$1/drive_c/windows/Fonts"
cp -f "$fonts"/* "$1/drive_c/windows/Fonts/"
