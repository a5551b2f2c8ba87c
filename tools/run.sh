#!/usr/bin/env bash
# Runs the program: under Wine inside a virtual desktop the size of the X display (so that clicks
# reach it), or, without a display, the preview of the effect on a picture in memory.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${DISPLAY:-}" ] && size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}') && [ -n "$size" ]; then
  cmake --preset win32
  cmake --build --preset win32 --target emberwisp
  export WINEPREFIX="$PWD/build/wine-run" WINEDEBUG=-all
  if [ ! -d "$WINEPREFIX" ]; then wineboot -i; fi
  echo "Emberwisp runs in a Wine desktop of ${size}; choose \"Выход\" in its tray menu to end it."
  exec wine explorer "/desktop=Emberwisp,${size}" build/win32/app/emberwisp.exe
fi

echo "No X display: writing the preview instead."
cmake --preset native
cmake --build --preset native --target emberwisp_preview
./build/native/tools/emberwisp_preview build/preview
