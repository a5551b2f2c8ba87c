#!/usr/bin/env bash
# Runs one command inside a private Windows test environment: an Xvfb screen, a fresh Wine
# prefix and one Wine virtual desktop that covers the whole X screen.
#
#   tools/wine_session.sh [--size WxH] [--depth N] [--fbdir DIR] [--composite] [--faketime FILE] --
#                         COMMAND [ARGS...]
#
#   --size WxH   size of the X screen and of the virtual desktop (default 1280x1024). The desktop
#                sits at (0, 0), so X root coordinates (xdotool) are Windows screen coordinates.
#   --depth N    bits a point of the X screen: 8, 15, 16, 24 (the default) or 30; 16 gives
#                Windows a 5-6-5 screen.
#   --fbdir DIR  Xvfb keeps the live framebuffer in DIR/Xvfb_screen0 (an XWD file).
#   --composite  a composited X screen instead (xcompmgr), and Wine's windows straight on it,
#                with no virtual desktop: layered windows are blended with what lies beneath,
#                by the compositor alone (Wine gives them no X shape).
#   --faketime FILE  the Wine server and the desktop see the wall clock offset by what FILE
#                holds ("+0", "-30": seconds), read at every look (libfaketime; 64-bit Wine
#                only). Their monotonic clock is left alone, and so is the machine's clock.
#
# COMMAND runs with these variables exported:
#   DISPLAY            the Xvfb display, e.g. :1
#   WINEPREFIX         the fresh prefix; every `wine prog.exe` in it runs in the one desktop
#   WINEDEBUG=-all     LANG=C.UTF-8, no LC_* (so non-ASCII arguments reach Windows programs intact)
#   WINE_SESSION_SIZE  the desktop size as WxH
#   WINE_SESSION_DEPTH the X screen's depth
#   WINE_SESSION_FAKETIME  with --faketime, the command that starts a Windows program (given
#                      after it, with its arguments) on the same stepped wall clock
#
# Without --composite, the desktop (X window "Default - Wine desktop", at +0+0) is up before COMMAND
# starts and stays up until it ends, whether or not any program runs in it, so a press made with
# xdotool anywhere on the X screen lands on Wine's window. The session's working files (prefix,
# xvfb.log, wine.log) go to a new directory under $WINE_SESSION_DIR, or under build/ of the
# repository when that is unset; it must be writable. Everything is torn down when COMMAND ends,
# fails or the session is interrupted: Wine's processes, Xvfb and the directory (kept when
# WINE_SESSION_KEEP=1).
# The exit code is COMMAND's; 125 when the session itself could not be set up.
set -euo pipefail

# Every process of the session, Wine's among them, keeps one memory layout. With the kernel's
# layout randomised, a Wine process now and then finds the fixed place of its shared user data
# taken ("failed to map the shared user data: c0000018") and does not start: seen for one probe
# of the hundreds a make test starts, while another make test ran beside it.
if [ -z "${WINE_SESSION_FIXED_LAYOUT:-}" ]; then
  WINE_SESSION_FIXED_LAYOUT=1 exec setarch "$(uname -m)" --addr-no-randomize bash "$0" "$@"
fi

fail() {
  echo "wine_session: $*" >&2
  exit 125
}

usage() {
  sed -n '4,17p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 125
}

size=1280x1024
depth=24
fbdir=
composite=0
faketime=
while [ $# -gt 0 ]; do
  case "$1" in
    --size) [ $# -ge 2 ] || usage; size=$2; shift 2 ;;
    --depth) [ $# -ge 2 ] || usage; depth=$2; shift 2 ;;
    --fbdir) [ $# -ge 2 ] || usage; fbdir=$2; shift 2 ;;
    --composite) composite=1; shift ;;
    --faketime) [ $# -ge 2 ] || usage; faketime=$2; shift 2 ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ $# -gt 0 ] || usage
[[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || fail "bad size '$size'"
[[ "$depth" =~ ^(8|15|16|24|30)$ ]] || fail "bad depth '$depth'"

base=${WINE_SESSION_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}
if ! mkdir -p "$base" || ! session=$(mktemp -d "$base/wine_session.XXXXXX"); then
  fail "cannot write to $base"
fi
export WINEPREFIX=$session/prefix
export WINEDEBUG=-all
export LANG=C.UTF-8
export WINE_SESSION_SIZE=$size
export WINE_SESSION_DEPTH=$depth
for variable in "${!LC_@}"; do unset "$variable"; done
xvfb_pid=
compositor_pid=

# shellcheck disable=SC2317  # run by the EXIT trap
teardown() {
  # Without a prefix of its own wineserver -k would pick the caller's default one.
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "$compositor_pid" ]; then
    kill "$compositor_pid" 2>/dev/null || true
    wait "$compositor_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "${WINE_SESSION_KEEP:-0}" = 1 ]; then
    echo "wine_session: kept $session" >&2
  else
    rm -rf "$session"
  fi
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

started=$(date +%s%N)

# Xvfb picks a free display itself and writes its number once it accepts connections.
mkfifo "$session/displayfd"
xvfb_args=(-screen 0 "${size}x${depth}" -nolisten tcp -displayfd 3 +extension Composite)
if [ -n "$fbdir" ]; then
  mkdir -p "$fbdir"
  xvfb_args+=(-fbdir "$fbdir")
fi
Xvfb "${xvfb_args[@]}" 3>"$session/displayfd" >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
read -r -t 30 display <"$session/displayfd" || true
[[ "$display" =~ ^[0-9]+$ ]] || { cat "$session/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$display

# No Mono or Gecko installer dialogs (nothing here needs them) and no menu entries in $HOME.
log=$session/wine.log
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" timeout 300 wineboot -i >"$log" 2>&1 ||
  fail "wineboot failed, see $log"
"$(dirname "$0")/wine_fonts.sh" "$WINEPREFIX" || fail "the prefix's fonts could not be copied"
if [ "$composite" = 1 ]; then
  xcompmgr >"$session/xcompmgr.log" 2>&1 &
  compositor_pid=$!
  # By default Wine cuts every point of a layered window that has no coverage out of its X
  # window's shape, anew for each picture, and then answers a burst of X exposures for the
  # pieces of shape gained inside the window thread's message loop, while no picture is shown.
  # The compositor blends those points away by itself, so Wine is told not to.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v ShapeLayeredWindows /d N /f >>"$log" 2>&1 ||
    fail "registry edit failed"
else
  # Every program of the prefix then runs in the one virtual desktop named Default.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >>"$log" 2>&1 ||
    fail "registry edit failed"
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" /f >>"$log" 2>&1 ||
    fail "registry edit failed"
fi
# Let the start-up processes and the server end, so that the desktop starts afresh with the
# settings above.
timeout 120 wineserver -w || fail "the start-up processes did not end"

# The server started next, and the desktop, on the stepped wall clock; this script, Xvfb and
# COMMAND itself stay on the machine's. Started through Debian's `wine`, which begins in its
# 32-bit loader, a 64-bit program loses the library: the 64-bit loader is called by name.
hold=(wine)
if [ -n "$faketime" ]; then
  library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
  [ -f "$library" ] || fail "no $library (Debian's faketime)"
  [ -f "$faketime" ] || fail "no file $faketime"
  offsets=$(realpath "$faketime")
  export WINE_SESSION_FAKETIME="env LD_PRELOAD=$library FAKETIME_TIMESTAMP_FILE=$offsets \
FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_FAKE_MONOTONIC=1 /usr/lib/wine/wine64"
  read -r -a hold <<<"$WINE_SESSION_FAKETIME"
fi

# A console program that waits on input that never comes keeps the server and the desktop alive
# for the whole session. Started here with its output in the log, the server and the desktop's
# explorer do not inherit COMMAND's output: otherwise a caller that reads that output to its end
# (ctest) would wait for them after every test. The pipe opened read-write never reaches its end
# while this script holds it.
mkfifo "$session/hold"
exec {hold_fd}<>"$session/hold"
"${hold[@]}" cmd.exe <"$session/hold" >>"$log" 2>&1 {hold_fd}>&- &
hold_pid=$!
# The desktop itself is started by name too. A program that needs the desktop starts it and gives
# up waiting after a while; on a busy machine cmd.exe has been seen to run on with no desktop at
# all. A second start of the same desktop ends at once.
if [ "$composite" = 0 ]; then
  "${hold[@]}" explorer.exe "/desktop=Default,$size" </dev/null >>"$log" 2>&1 {hold_fd}>&- &
fi
# Up to 90 s: with several sessions starting side by side, a desktop has been seen to need over 30.
desktop_up=$composite
for _ in $(seq $((900 * (1 - composite)))); do
  if xwininfo -root -children 2>/dev/null |
    grep -q "\"Default - Wine desktop\".* ${size}+0+0 "; then
    desktop_up=1
    break
  fi
  sleep 0.1
done
if [ "$desktop_up" != 1 ]; then
  # What there was instead, for the log of the test that needed it.
  if kill -0 "$hold_pid" 2>/dev/null; then
    echo "wine_session: the program that holds the desktop still runs" >&2
  else
    hold_status=0
    wait "$hold_pid" || hold_status=$?
    echo "wine_session: the program that holds the desktop ended with exit code $hold_status" >&2
  fi
  echo "wine_session: the X windows:" >&2
  xwininfo -root -children 2>&1 | sed 's/^/  /' >&2 || true
  echo "wine_session: the end of $log:" >&2
  tail -n 40 "$log" | sed 's/^/  /' >&2
  fail "the virtual desktop did not appear"
fi

elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
kind=desktop
[ "$composite" = 1 ] && kind="composited screen"
echo "wine_session: DISPLAY=$DISPLAY, ${size}x${depth} ${kind}, ready in ${elapsed_ms} ms" >&2

status=0
"$@" {hold_fd}>&- || status=$?
exit "$status"
