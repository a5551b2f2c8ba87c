#!/usr/bin/env python3
"""Times the program on the screen under Wine and prints the figures (a benchmark, not a test).

    tools/screen_bench.py [--build DIR] [--before EXE] [--idle-seconds N] [--idle-rounds N]

In a Wine session of its own, on a 1024x768 virtual X screen covered by a patterned window:
  - emberwisp_screen_bench.exe: the click burst and the sustained scenario, each surface of the
    program side by side;
  - idle: the processor time of one program and of the Wine server while the cursor stands
    still, as a share of one core, for the floor program (it only waits for a message), for
    emberwisp.exe of the build, and for --before EXE when given (an older build, to compare). One
    program runs at a time, since the server is shared; the programs take turns, so that a change
    in the machine's load spreads over all of them.
  - wakes: through Wine's relay trace of the calls that wait or poll, the wakes a second of each
    program with the cursor still, then the time from a movement of the cursor, made from rest,
    to the first frame written back to the screen (BitBlt with SRCINVERT).
  - memory: the resident memory of emberwisp.exe idle, at its peak over a ten-second drag with
    clicks (xdotool), and once the drag has ended and the sparks are gone, from
    /proc/PID/status.
Then, in a session of its own on a composited X screen (--composite), over the same patterned
window: emberwisp_screen_bench.exe layer, the layer against the drawing on the screen, and the
memory of emberwisp.exe /overlay.
Times are read from Linux: utime + stime of /proc/PID/stat in clock ticks. Each scenario prints
its rows as it ends, in one table 120 columns wide, group by group: each row's name, mark and
figure (met or missed against its target, known for a miss whose reason is given, baseline for
what the program is compared with, info for a figure to read), and under each target what it is
and why it is there. The load average of the machine is printed as each session starts and ends,
since Wine's costs move with it. The run ends with how many targets were met and which were
not. The exit code says only whether the figures could be taken.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(HERE)
INNER = "EMBERWISP_SCREEN_BENCH_INNER"
# Where a session leaves the rows of its figures for the table printed at the end.
ROWS = "EMBERWISP_SCREEN_BENCH_ROWS"
SCREEN_SIZE = "1024x768"
# Away from the centre, where the burst is thrown, and from the program's fatal point.
STILL_CURSOR = (300, 200)
# The program starts its workers and builds its tray icon; the figures start after that.
SETTLE_SECONDS = 5
IDLE_TARGET = 1.05
# Why the idle program costs more than the floor: a target it misses for a reason that holds.
IDLE_KNOWN = (
    "at rest the input worker still polls the cursor four times a second, for moves "
    "made without a mouse report (see the wakes); the floor only waits"
)
WAKES_TARGET = 4
FIRST_FRAME_TARGET_MS = 1000 / 60
MEMORY_GROWTH_TARGET_MB = 8
# The printed table: its width, and the widths of a row's mark and of its figure (at least).
TABLE_WIDTH = 120
FIGURE_WIDTH = 44
MARK_WIDTH = 8
# The calls through which a thread of the program waits or polls; every call of those that wait
# is one wake when it returns. Both names of each wait: Wine logs the one the program imports.
RELAY_WAITS = [
    f"{dll}.{name}"
    for dll in ("KERNEL32", "kernelbase")
    for name in (
        "WaitForSingleObject",
        "WaitForSingleObjectEx",
        "WaitForMultipleObjects",
        "WaitForMultipleObjectsEx",
        "Sleep",
        "SleepEx",
    )
] + ["user32.GetMessageW", "user32.MsgWaitForMultipleObjects", "user32.MsgWaitForMultipleObjectsEx"]
RELAY_INCLUDE = RELAY_WAITS + ["user32.GetCursorPos", "gdi32.BitBlt"]
SRCINVERT = "00660046"


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument(
        "--build",
        default=os.path.join(REPOSITORY, "build", "win32"),
        help="the win32 build directory (default build/win32)",
    )
    parser.add_argument("--before", help="an older emberwisp.exe whose idle figures to add")
    parser.add_argument("--idle-seconds", type=float, default=30.0)
    parser.add_argument(
        "--idle-rounds",
        type=int,
        default=2,
        help="turns of every program, one after the other (default 2; 0: no idle figures)",
    )
    parser.add_argument("--wake-seconds", type=float, default=10.0)
    parser.add_argument(
        "--first-moves",
        type=int,
        default=30,
        help="movements from rest timed to their first frame (default 30)",
    )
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
    process = subprocess.Popen(
        ["wine", *command],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        cwd=os.environ["WINEPREFIX"],
    )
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
            cpu_seconds(process.pid),
            cpu_seconds(server),
            time.monotonic(),
        )
        time.sleep(seconds)
        program_end, server_end, wall_end = (
            cpu_seconds(process.pid),
            cpu_seconds(server),
            time.monotonic(),
        )
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
    # Let the server finish with the ended process before the next one starts.
    time.sleep(1)
    return program_end - program_start, server_end - server_start, wall_end - wall_start


def row(group, name, figure, target=None, why=None, met=None, baseline=False, known=""):
    """A row as the screen benchmark prints its own: group, name, figure, target, why, mark,
    known. A target comes with why it is there and whether it was met, and a miss with a known
    reason is marked known; a baseline row has none."""
    if target is not None and not baseline:
        mark = "met" if met else "known" if known else "missed"
        return [group, name, figure, target, why, mark, "" if met else known]
    return [group, name, figure, "", "", "baseline" if baseline else "info", ""]


def idle_rows(label, program, wine_server, wall, floor_share=None):
    """Rows of shares of one core, and the share together; floor_share, when given, is what
    `together` is held to."""
    program_share = 100.0 * program / wall
    server_share = 100.0 * wine_server / wall
    together = program_share + server_share
    group, baseline = f"idle, {label}", label == "floor"
    rows = [
        row(group, "program", f"{program_share:.2f} %", baseline=baseline),
        row(group, "wineserver", f"{server_share:.2f} %", baseline=baseline),
        row(group, "together", f"{together:.2f} %", baseline=baseline),
    ]
    if floor_share is not None:
        ratio = together / floor_share if floor_share > 0 else float("inf")
        judged = label == "program"
        target = (
            (
                f"at most {IDLE_TARGET}x",
                "at rest it costs what waiting for a message costs",
                ratio <= IDLE_TARGET,
            )
            if judged
            else ()
        )
        rows.append(
            row(
                group,
                "together against the floor",
                f"{ratio:.2f}x",
                *target,
                known=IDLE_KNOWN if judged else "",
            )
        )
    return rows, together


def cut(text, width, indent):
    return textwrap.wrap(
        text, width, initial_indent=indent, subsequent_indent=indent + "  ", break_on_hyphens=False
    ) or [indent]


def print_heading(out=sys.stdout):
    name_width = TABLE_WIDTH - FIGURE_WIDTH - MARK_WIDTH - 4
    print(f"{'  name':<{name_width}}  {'mark':<{MARK_WIDTH}}  figure", file=out, flush=True)


# The group of the last row printed: a group's heading is printed once, however many scenarios
# print rows of it.
printed_group = [None]


def print_rows(rows, out=sys.stdout):
    """Rows of the table TABLE_WIDTH columns wide: each group under its heading, each row's name,
    mark and figure on a line (the name wrapped when long), and under a target what it is and why
    it is there, and why a known miss is one."""
    for group, name, figure, target, why, mark, known in rows:
        if group != printed_group[0]:
            printed_group[0] = group
            print(f"\n{group}", file=out)
        name_width = TABLE_WIDTH - max(FIGURE_WIDTH, len(figure)) - MARK_WIDTH - 4
        names = cut(name, name_width, "  ")
        print(f"{names[0]:<{name_width}}  {mark:<{MARK_WIDTH}}  {figure}", file=out)
        for more in names[1:]:
            print(more, file=out)
        if target:
            for line in cut(f"target {target}: {why}", TABLE_WIDTH, "      "):
                print(line, file=out)
        if known:
            for line in cut(f"known: {known}", TABLE_WIDTH, "      "):
                print(line, file=out)
    out.flush()


def print_summary(rows, out=sys.stdout):
    """How many targets were met, and each that was not: missed, or known with its reason above."""
    judged = [r for r in rows if r[5] in ("met", "missed", "known")]
    missed = [r for r in judged if r[5] == "missed"]
    known = [r for r in judged if r[5] == "known"]
    met = len(judged) - len(missed) - len(known)
    print(
        f"\n{met} of {len(judged)} targets met, {len(known)} known misses, {len(missed)} missed; "
        f"{sum(r[5] == 'baseline' for r in rows)} baseline and {sum(r[5] == 'info' for r in rows)} "
        f"information rows carry none.",
        file=out,
    )
    for group, name, *_, mark, _ in missed + known:
        for line in cut(f"{mark}: {group}: {name}", TABLE_WIDTH, ""):
            print(line, file=out)
    out.flush()


def is_table_line(line):
    return line.startswith("|")


def table_row(line):
    """The cells of a row of the benchmark's table (group, name, figure, target, why, mark,
    known); None for its heading and its rule."""
    cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
    if len(cells) != 7:
        sys.exit(
            f"screen_bench: a row of the benchmark's table has {len(cells)} cells, not 7: {line}"
        )
    if cells[0] == "group" or set(cells[2]) <= set("-:"):
        return None
    return cells


def load_row(group, when):
    """The machine's load average now, as a row: Wine's costs move with it."""
    with open("/proc/loadavg", encoding="ascii") as loadavg:
        one, five, fifteen = loadavg.read().split()[:3]
    return row(group, f"load average at the {when} (1, 5, 15 min)", f"{one}, {five}, {fifteen}")


def run_idle(exes, seconds, rounds):
    subprocess.run(["xdotool", "mousemove", *map(str, STILL_CURSOR)], check=True)
    server = wineserver_pid()
    print(
        f"Idle, {seconds:.0f} s each with the cursor still at {STILL_CURSOR}, {rounds} round(s) "
        f"taking turns, share of one core (clock tick {1000 / os.sysconf('SC_CLK_TCK'):.0f} ms):",
        flush=True,
    )
    runs = [("floor", [exes["floor"]]), ("program", [exes["program"]])]
    if "before" in exes:
        runs.append(("before", [exes["before"]]))
    sums = {label: [0.0, 0.0, 0.0] for label, _ in runs}
    for turn in range(rounds):
        for label, command in runs:
            figures = measure_idle(label, command, seconds, server)
            sums[label] = [total + figure for total, figure in zip(sums[label], figures)]
            if rounds > 1:
                shares = ", ".join(
                    f"{name} {figure}" for _, name, figure, *_ in idle_rows(label, *figures)[0]
                )
                print(f"  round {turn + 1}: {label}: {shares}", flush=True)
    rows, floor_share = idle_rows("floor", *sums["floor"])
    rows.insert(
        0, row("idle", f"rounds of {seconds:.0f} s, the programs taking turns", str(rounds))
    )
    for label, _ in runs[1:]:
        rows += idle_rows(label, *sums[label], floor_share)[0]
    return rows


def boot_seconds():
    """The clock of Wine's +timestamp: seconds since the machine started, as /proc/uptime."""
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def relay_calls(path):
    """(time, thread, function, arguments) of every call in a relay trace."""
    calls = []
    pattern = re.compile(r"^(\d+\.\d+):(?:[0-9a-f]+:)?([0-9a-f]+):Call ([\w.]+)\((.*)\) ret=")
    with open(path, encoding="latin-1") as trace:
        for line in trace:
            match = pattern.match(line)
            if match:
                calls.append(
                    (float(match.group(1)), match.group(2), match.group(3).lower(), match.group(4))
                )
    return calls


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else float("nan")


def run_wakes(label, command, seconds, moves):
    """Wakes a second of one program at rest, and for a program that draws (moves > 0) the time
    from a movement from rest to its first frame, from Wine's relay trace."""
    subprocess.run(
        [
            "wine",
            "reg",
            "add",
            r"HKCU\Software\Wine\Debug",
            "/v",
            "RelayInclude",
            "/d",
            ";".join(RELAY_INCLUDE),
            "/f",
        ],
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    subprocess.run(["xdotool", "mousemove", *map(str, STILL_CURSOR)], check=True)
    trace_path = os.path.join(os.environ["WINEPREFIX"], f"relay_{label}.log")
    waits = {name.lower() for name in RELAY_WAITS}
    with open(trace_path, "wb") as trace:
        process = subprocess.Popen(
            ["wine", *command],
            stdout=subprocess.DEVNULL,
            stderr=trace,
            cwd=os.environ["WINEPREFIX"],
            env=dict(os.environ, WINEDEBUG="+timestamp,+tid,+relay"),
        )
        try:
            time.sleep(SETTLE_SECONDS)
            if process.poll() is not None:
                sys.exit(f"screen_bench: {label} ended early with {process.returncode}")
            begin = boot_seconds()
            time.sleep(seconds)
            end = boot_seconds()
            moved = []
            for k in range(moves):
                # The last burst dies within a second; then both workers are at rest.
                time.sleep(1.6)
                moved.append(boot_seconds())
                subprocess.run(
                    [
                        "xdotool",
                        "mousemove",
                        str(STILL_CURSOR[0] + 30 * (k % 2 == 0)),
                        str(STILL_CURSOR[1]),
                    ],
                    check=True,
                )
            time.sleep(0.5)
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
    time.sleep(1)
    calls = relay_calls(trace_path)
    os.remove(trace_path)
    at_rest = [c for c in calls if begin <= c[0] < end and c[2] in waits]
    threads = {}
    for call in at_rest:
        threads[call[1]] = threads.get(call[1], 0) + 1
    group, baseline, judged = f"wakes, {label}", label == "floor", label == "program"
    total = len(at_rest) / (end - begin)
    busiest = max(threads.values(), default=0) / (end - begin)
    target = (
        (f"at most {WAKES_TARGET}", "a program at rest sleeps", total <= WAKES_TARGET)
        if judged
        else ()
    )
    rows = [
        row(
            group, "wakes a second at rest, all threads", f"{total:.2f}", *target, baseline=baseline
        ),
        row(group, "wakes a second at rest, busiest thread", f"{busiest:.2f}", baseline=baseline),
    ]
    if moves:
        frames = [c[0] for c in calls if c[2] == "gdi32.bitblt" and c[3].endswith(SRCINVERT)]
        delays = []
        for t in moved:
            later = [f for f in frames if f >= t]
            if later:
                delays.append(1000 * (later[0] - t))
        p99 = percentile(delays, 0.99)
        target = (
            (
                f"at most {FIRST_FRAME_TARGET_MS:.1f} ms, every move",
                "sleeping costs no frame",
                p99 <= FIRST_FRAME_TARGET_MS and len(delays) == moves,
            )
            if judged
            else ()
        )
        rows += [
            row(group, "first movement to first frame, p50", f"{percentile(delays, 0.5):.1f} ms"),
            row(
                group,
                f"first movement to first frame, p99 ({len(delays)} of {moves})",
                f"{p99:.1f} ms",
                *target,
            ),
        ]
    return rows


def status_kb(pid, field):
    """A field of /proc/PID/status in kB: VmRSS is the resident memory now, VmHWM its peak."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    sys.exit(f"screen_bench: no {field} for process {pid}")


def run_memory(exes, layer):
    """The program's resident memory idle, at its peak over a ten-second drag with a click every
    half second, and once the drag has ended and the sparks are gone."""
    command = [exes["program"], "/overlay" if layer else "/screen"]
    process = subprocess.Popen(
        ["wine", *command],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        cwd=os.environ["WINEPREFIX"],
    )
    try:
        subprocess.run(["xdotool", "mousemove", *map(str, STILL_CURSOR)], check=True)
        time.sleep(SETTLE_SECONDS)
        if process.poll() is not None:
            sys.exit(f"screen_bench: the program ended early with {process.returncode}")
        idle = status_kb(process.pid, "VmRSS")
        width, height = map(int, SCREEN_SIZE.split("x"))
        steps = []
        for k in range(600):
            x = 40 + (k * 7) % (width - 80)
            y = 60 + (k * 5) % (height - 120)
            steps += ["mousemove", str(x), str(y)]
            if k % 30 == 0:
                steps += ["mousedown", "1", "sleep", "0.05", "mouseup", "1"]
            steps += ["sleep", "0.016"]
        subprocess.run(["xdotool", *steps], check=True)
        subprocess.run(["xdotool", "mousemove", *map(str, STILL_CURSOR)], check=True)
        time.sleep(3)  # the last sparks die, and the render worker goes idle
        peak = status_kb(process.pid, "VmHWM")
        after = status_kb(process.pid, "VmRSS")
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
    time.sleep(1)
    group = f"memory, {'layer' if layer else 'screen'}"
    grown = (after - idle) / 1024
    return [
        row(group, "resident, idle", f"{idle / 1024:.1f} MB"),
        row(group, "resident at its peak over a 10 s drag with clicks", f"{peak / 1024:.1f} MB"),
        row(
            group,
            "resident once the drag has ended, against idle",
            f"+{grown:.1f} MB",
            f"at most +{MEMORY_GROWTH_TARGET_MB} MB",
            "a drag leaves nothing behind",
            grown <= MEMORY_GROWTH_TARGET_MB,
        ),
    ]


def run_inside(args, layer):
    """Runs one session's scenarios, printing each one's rows as it ends; the rows go to the file
    that ROWS names as well, for the summary."""
    exes = executables(args)
    prefix = "composited, " if layer else ""
    rows = []

    def show(new):
        new = [[prefix + group, *rest] for group, *rest in new]
        print_rows(new)
        rows.extend(new)

    pattern = subprocess.Popen(
        ["wine", exes["probe"], "pattern"], stdin=subprocess.PIPE, stdout=subprocess.PIPE
    )
    try:
        show([load_row("machine", "start")])
        line = pattern.stdout.readline()
        if b"painted" not in line:
            sys.exit("screen_bench: the patterned window did not paint")
        subprocess.run(["xdotool", "mousemove", *map(str, STILL_CURSOR)], check=True)
        bench = subprocess.Popen(
            ["wine", exes["bench"], *(["layer"] if layer else [])],
            stdout=subprocess.PIPE,
            text=True,
        )
        # The benchmark prints each scenario's rows as one table when the scenario ends.
        scenario = []
        for line in bench.stdout:
            if is_table_line(line):
                cells = table_row(line)
                if cells:
                    scenario.append(cells)
                continue
            if scenario:
                show(scenario)
                scenario = []
            if line.strip():
                print(line, end="", flush=True)
        show(scenario)
        status = bench.wait()
        if status != 0:
            print(f"screen_bench: the screen benchmark ended with {status}", file=sys.stderr)
            return status
        if not layer and args.idle_rounds > 0:
            show(run_idle(exes, args.idle_seconds, args.idle_rounds))
        if not layer and args.wake_seconds > 0:
            print(
                f"Wakes, {args.wake_seconds:.0f} s at rest each, then {args.first_moves} movements "
                f"from rest (relay trace):",
                flush=True,
            )
            show(run_wakes("floor", [exes["floor"]], args.wake_seconds, 0))
            show(run_wakes("program", [exes["program"]], args.wake_seconds, args.first_moves))
            if "before" in exes:
                show(run_wakes("before", [exes["before"]], args.wake_seconds, args.first_moves))
        print("Memory over a 10 s drag with clicks:", flush=True)
        show(run_memory(exes, layer))
        show([load_row("machine", "end")])
    finally:
        with open(os.environ[ROWS], "w", encoding="utf-8") as out:
            json.dump(rows, out)
        pattern.stdin.close()
        pattern.wait(timeout=30)
    return 0


def run_session(options, inner, rows_dir):
    """The session's rows, and its exit code."""
    rows_file = os.path.join(rows_dir, f"{inner}.json")
    environment = dict(os.environ, **{INNER: inner, ROWS: rows_file})
    status = subprocess.call(
        [
            os.path.join(HERE, "wine_session.sh"),
            "--size",
            SCREEN_SIZE,
            *options,
            "--",
            sys.executable,
            os.path.abspath(__file__),
            *sys.argv[1:],
        ],
        env=environment,
    )
    if not os.path.isfile(rows_file):
        return [], status or 1
    with open(rows_file, encoding="utf-8") as rows:
        return json.load(rows), status


def main():
    args = arguments()
    inner = os.environ.get(INNER)
    if inner:
        return run_inside(args, inner == "layer")
    executables(args)
    started = time.monotonic()
    print_heading()
    with tempfile.TemporaryDirectory() as rows_dir:
        rows, status = run_session([], "screen", rows_dir)
        print("\nOn a composited screen, with no virtual desktop:", flush=True)
        layer_rows, layer_status = run_session(["--composite"], "layer", rows_dir)
    print_summary(rows + layer_rows)
    took = round(time.monotonic() - started)
    print(f"The benchmark took {took // 60} min {took % 60} s.", flush=True)
    return layer_status or status


if __name__ == "__main__":
    sys.exit(main())
