#!/usr/bin/env bash
# Runs the program: under Wine inside a virtual desktop the size of the X display (so that clicks
# reach it), or, without a display, on a virtual screen of its own, recorded into an animated GIF
# (tools/record.py).
set -euo pipefail
cd "$(dirname "$0")/.."

mkdir -p build
# The builds' own output (two dozen lines of make entering and leaving directories, and every
# file compiled) goes to a log, shown only when a build fails.
quietly() {
  "$@" >>build/run-build.log 2>&1 || { cat build/run-build.log >&2; exit 1; }
}
: >build/run-build.log

if [ -n "${DISPLAY:-}" ] && size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}') &&
  [ -n "$size" ]; then
  echo "Building emberwisp.exe (build/win32/app/), then starting it under Wine."
  quietly cmake --preset win32
  quietly cmake --build --preset win32 --target emberwisp
  export WINEPREFIX="$PWD/build/wine-run" WINEDEBUG=-all
  if [ ! -d "$WINEPREFIX" ]; then quietly wineboot -i; fi
  bash tools/wine_fonts.sh "$WINEPREFIX"
  echo "Emberwisp runs in a Wine desktop of ${size}; choose \"Выход\" in its tray menu to end it."
  exec wine explorer "/desktop=Emberwisp,${size}" build/win32/app/emberwisp.exe
fi

started=$(date +%s)
echo "No X display: recording emberwisp.exe on a virtual screen instead."
echo "[building emberwisp.exe, the probe and the GIF writer]"
quietly cmake --preset win32
quietly cmake --build --preset win32 --target emberwisp emberwisp_probe
quietly cmake --preset native
quietly cmake --build --preset native --target emberwisp_frames_gif
python3 tools/record.py --exe build/win32/app/emberwisp.exe \
  --probe build/win32/tests/e2e/emberwisp_probe.exe \
  --gif-tool build/native/tools/emberwisp_frames_gif --out build/run
echo "make run took $(($(date +%s) - started)) s in all."
