#!/usr/bin/env python3
"""Times the program on the screen under Wine and prints the figures (a benchmark, not a test).

    tools/screen_bench.py [--build DIR] [--before EXE] [--idle-seconds N] [--idle-rounds N]

In a Wine session of its own, on a 1024x768 virtual X screen covered by a patterned window:
  - emberwisp_screen_bench.exe: the click burst and the sustained scenario, each surface of the
    program side by side;
  - idle: the processor time of one program and of the Wine server while the cursor stands
    still, as a share of one core, for the floor program (it only queries the cursor and the
    button every 16 ms), for emberwisp.exe of the build, and for --before EXE when given (an
    older build, to compare). One program runs at a time, since the server is shared; the
    programs take turns, so that a change in the machine's load spreads over all of them.
Then, in a session of its own on a composited X screen (--composite), over the same patterned
window: emberwisp_screen_bench.exe layer, the layer against the drawing on the screen.
Times are read from Linux: utime + stime of /proc/PID/stat in clock ticks. A missed target is
printed as such; the exit code says only whether the figures could be taken.
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(HERE)
INNER = "EMBERWISP_SCREEN_BENCH_INNER"
SCREEN_SIZE = "1024x768"
# Away from the centre, where the burst is thrown, and from the program's fatal point.
STILL_CURSOR = (300, 200)
# The program starts its workers and builds its tray icon; the figures start after that.
SETTLE_SECONDS = 5
IDLE_TARGET = 1.3


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPOSITORY, "build", "win32"),
                        help="the win32 build directory (default build/win32)")
    parser.add_argument("--before", help="an older emberwisp.exe whose idle figures to add")
    parser.add_argument("--idle-seconds", type=float, default=30.0)
    parser.add_argument("--idle-rounds", type=int, default=2,
                        help="turns of every program, one after the other (default 2; 0: no idle figures)")
    return parser.parse_args()


def executables(args):
    build = os.path.abspath(args.build)
    found = {
        "bench": os.path.join(build, "bench", "win32", "emberwisp_screen_bench.exe"),
        "floor": os.path.join(build, "bench", "win32", "emberwisp_idle_floor.exe"),
        "probe": os.path.join(build, "tests", "e2e", "emberwisp_probe.exe"),
        "program": os.path.join(build, "app", "emberwisp.exe"),
    }
    if args.before:
        found["before"] = os.path.abspath(args.before)
    missing = [path for path in found.values() if not os.path.isfile(path)]
    if missing:
        sys.exit("screen_bench: not built: " + ", ".join(missing))
    return found


def cpu_seconds(pid):
    """utime + stime of a process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat", "rb") as stat:
        # The command name in parentheses may hold spaces; the fields after it do not.
        fields = stat.read().rsplit(b")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wineserver_pid():
    """The server of this session's prefix; other sessions on the machine have their own."""
    wanted = b"WINEPREFIX=" + os.environ["WINEPREFIX"].encode()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/comm", "rb") as comm:
                if not comm.read().startswith(b"wineserver"):
                    continue
            with open(f"/proc/{name}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    return int(name)
        except OSError:
            continue
    sys.exit("screen_bench: no wineserver for this prefix")


def measure_idle(label, command, seconds, server):
    """Starts one program, lets it settle, and returns the processor seconds of it and of the
    server over the measured wall-clock seconds."""
    process = subprocess.Popen(["wine", *command], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, cwd=os.environ["WINEPREFIX"])
    try:
        time.sleep(SETTLE_SECONDS)
        if process.poll() is not None:
            sys.exit(f"screen_bench: {label} ended early with {process.returncode}")
        # `wine PROGRAM` becomes the program's own process: its pid is the one started here.
        with open(f"/proc/{process.pid}/cmdline", "rb") as cmdline:
            name = os.path.basename(command[0]).encode()
            if name.lower() not in cmdline.read().lower():
                sys.exit(f"screen_bench: process {process.pid} is not {label}")
        program_start, server_start, wall_start = (
            cpu_seconds(process.pid), cpu_seconds(server), time.monotonic())
        time.sleep(seconds)
        program_end, server_end, wall_end = (
            cpu_seconds(process.pid), cpu_seconds(server), time.monotonic())
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
    # Let the server finish with the ended process before the next one starts.
    time.sleep(1)
    return program_end - program_start, server_end - server_start, wall_end - wall_start


def print_idle(label, program, wine_server, wall, floor_share=None):
    """One line of shares of one core; floor_share, when given, is what `together` is held to."""
    program_share = 100.0 * program / wall
    server_share = 100.0 * wine_server / wall
    together = program_share + server_share
    note = ""
    if floor_share is not None:
        ratio = together / floor_share if floor_share > 0 else float("inf")
        note = f"   {ratio:.2f}x the floor"
        if label == "program":
            note += f" (target at most {IDLE_TARGET}x: {'met' if ratio <= IDLE_TARGET else 'missed'})"
    print(f"  {label:8} program {program_share:5.2f} %   wineserver {server_share:5.2f} %   "
          f"together {together:5.2f} %{note}", flush=True)
    return together


def run_idle(exes, seconds, rounds):
    subprocess.run(["xdotool", "mousemove", *map(str, STILL_CURSOR)], check=True)
    server = wineserver_pid()
    print(f"Idle, {seconds:.0f} s each with the cursor still at {STILL_CURSOR}, {rounds} round(s) "
          f"taking turns, share of one core (clock tick {1000 / os.sysconf('SC_CLK_TCK'):.0f} ms):",
          flush=True)
    # The floor runs longer than it is measured, and then ends by itself.
    floor_command = [exes["floor"], str(int(SETTLE_SECONDS + seconds + 10))]
    runs = [("floor", floor_command), ("program", [exes["program"]])]
    if "before" in exes:
        runs.append(("before", [exes["before"]]))
    sums = {label: [0.0, 0.0, 0.0] for label, _ in runs}
    for turn in range(rounds):
        for label, command in runs:
            figures = measure_idle(label, command, seconds, server)
            sums[label] = [total + figure for total, figure in zip(sums[label], figures)]
            if rounds > 1:
                print(f"  round {turn + 1}: ", end="")
                print_idle(label, *figures)
    if rounds > 1:
        print(f"  over all {rounds} rounds:")
    floor_share = print_idle("floor", *sums["floor"])
    for label, _ in runs[1:]:
        print_idle(label, *sums[label], floor_share)


def run_inside(args, layer):
    exes = executables(args)
    pattern = subprocess.Popen(["wine", exes["probe"], "pattern"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    try:
        line = pattern.stdout.readline()
        if b"painted" not in line:
            sys.exit("screen_bench: the patterned window did not paint")
        subprocess.run(["xdotool", "mousemove", *map(str, STILL_CURSOR)], check=True)
        status = subprocess.call(["wine", exes["bench"], *(["layer"] if layer else [])])
        if status != 0:
            print(f"screen_bench: the screen benchmark ended with {status}", file=sys.stderr)
            return status
        if not layer and args.idle_rounds > 0:
            run_idle(exes, args.idle_seconds, args.idle_rounds)
    finally:
        pattern.stdin.close()
        pattern.wait(timeout=30)
    return 0


def run_session(options, inner):
    environment = dict(os.environ, **{INNER: inner})
    return subprocess.call([os.path.join(HERE, "wine_session.sh"), "--size", SCREEN_SIZE, *options,
                            "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                           env=environment)


def main():
    args = arguments()
    inner = os.environ.get(INNER)
    if inner:
        return run_inside(args, inner == "layer")
    executables(args)
    status = run_session([], "screen")
    print("On a composited screen, with no virtual desktop:", flush=True)
    return run_session(["--composite"], "layer") or status


if __name__ == "__main__":
    sys.exit(main())
