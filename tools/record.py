#!/usr/bin/env python3
"""Records the real program at work on a virtual screen, for a machine without a display.

    record.py --exe EMBERWISP.EXE --probe EMBERWISP_PROBE.EXE --gif-tool EMBERWISP_FRAMES_GIF
              --out DIR

Starts an Xvfb screen with one Wine desktop (tools/wine_session.sh), puts a landscape wallpaper
and two ordinary windows on it (the probe's scene), starts emberwisp.exe, moves the mouse along
a scripted path with a few clicks while it reads the screen about 30 times a second, opens the
tray menu, ends the program through its "Выход", and writes into DIR:
  emberwisp.gif  the area around the cursor's path, from the first frame that shows the cursor
  busiest.png    the frame with the most sparks
  closeup.png    that moment around the sparks, enlarged 4 times with every pixel kept square
  menu.png       the tray menu open over the desktop
"""

import argparse
import json
import math
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPOSITORY, "tests", "e2e"))

import desktop  # noqa: E402
import program_case  # noqa: E402

INNER = "EMBERWISP_RECORD_WORK"
STARTED = "EMBERWISP_RECORD_STARTED"
SCREEN_SIZE = (1024, 768)
# The part of the screen in the pictures: both windows and the whole path, with room for the
# sparks that fall below it; most of the path runs over the dark hills and the evening sky.
AREA = (192, 180, 832, 620)
# The close-up: this much of the busiest frame, around its sparks, enlarged this many times.
CLOSEUP = (160, 110)
CLOSEUP_SCALE = 4
FRAMES_PER_SECOND = 30
READS_PER_FRAME = 3
# Long enough after the last move for the last sparks to go dark and expire.
TAIL_SECONDS = 2.0


class Progress:
    """One line that each step rewrites, with the time since the start."""

    def __init__(self, started):
        self.started = started
        self.tty = sys.stdout.isatty()

    def show(self, text, done=False, update=False):
        """Rewrites the line; an update of the same step is shown only on a terminal."""
        line = f"[{time.monotonic() - self.started:5.1f} s] {text}"
        if self.tty:
            sys.stdout.write("\r\033[K" + line + ("\n" if done else ""))
        elif not update:
            sys.stdout.write(line + "\n")
        sys.stdout.flush()


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", required=True, help="emberwisp.exe")
    parser.add_argument("--probe", required=True, help="emberwisp_probe.exe")
    parser.add_argument("--gif-tool", required=True, help="emberwisp_frames_gif")
    parser.add_argument("--out", required=True, help="where the pictures go")
    return parser.parse_args()


def run_session(args, started):
    """Starts the session and this script inside it; returns the exit code."""
    progress = Progress(started)
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="record.", dir=os.path.abspath(args.out))
    log_path = os.path.join(work, "session.log")
    inner_started = os.path.join(work, "inner_started")
    environment = dict(os.environ, WINE_SESSION_DIR=work, **{INNER: work, STARTED: str(started)})

    stop = threading.Event()

    def tick():
        progress.show("starting a virtual screen and Wine in it")
        while not stop.wait(0.5) and not os.path.exists(inner_started):
            progress.show("starting a virtual screen and Wine in it", update=True)

    ticker = threading.Thread(target=tick, daemon=True)
    ticker.start()
    with open(log_path, "wb") as log:
        size = "x".join(map(str, SCREEN_SIZE))
        status = subprocess.call(
            [
                os.path.join(HERE, "wine_session.sh"),
                "--size",
                size,
                "--fbdir",
                os.path.join(work, "framebuffer"),
                "--",
                sys.executable,
                os.path.abspath(__file__),
                *sys.argv[1:],
            ],
            env=environment,
            stderr=log,
        )
    stop.set()
    ticker.join()
    if status == 0:
        shutil.rmtree(work, ignore_errors=True)
    else:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            sys.stderr.write(log.read())
        print(f"record: failed; leftovers in {work}", file=sys.stderr)
    return status


class Recording(program_case.ProgramCase):
    """The program under the tests' own fixture, over the probe's scene."""

    @classmethod
    def start_scene(cls):
        """After the program: the wallpaper ends at the taskbar, shown for the tray icon. The
        pointer stays still, so that no spark is thrown, until every window of the scene shows
        on the screen and stands still: a spark over a window that has not painted yet would save
        what lay there before it."""
        cls.scene = cls.probe.start("scene")
        ready, _, _ = select.select([cls.scene.stdout], [], [], 30)
        if not ready or not cls.scene.stdout.readline().startswith(b'{"scene"'):
            raise RuntimeError("the probe's scene did not appear")
        previous = None

        def painted():
            nonlocal previous
            frame = cls.screen.grab()
            rows = frame.rows((0, 0, frame.width, frame.height))
            still = rows == previous and frame.rgb(5, 5) != (0, 0, 0)
            previous = rows
            time.sleep(0.2)
            return still

        desktop.wait_for(painted, "the scene's windows to paint")
        cls.input.move(*PATH_START)

    @classmethod
    def end_scene(cls):
        cls.scene.stdin.close()
        cls.scene.wait(30)


def glide(start, end, steps, wobble=0):
    """Points from start to end, bending sideways by up to wobble points."""
    (x0, y0), (x1, y1) = start, end
    length = math.hypot(x1 - x0, y1 - y0) or 1
    nx, ny = -(y1 - y0) / length, (x1 - x0) / length
    points = []
    for i in range(1, steps + 1):
        t = i / steps
        bend = wobble * math.sin(math.pi * t)
        points.append(
            (round(x0 + (x1 - x0) * t + nx * bend), round(y0 + (y1 - y0) * t + ny * bend))
        )
    return points


PATH_START = (240, 580)


def script(input_):
    """The xdotool commands of the whole performance: glides over the hills, the sky and one of
    the windows, clicks on the hills, on the sky and on the window, and a drag over the hills."""
    commands = []
    here = PATH_START

    def to(point, steps, wobble=0):
        nonlocal here
        commands.extend(input_.path_args(glide(here, point, steps, wobble), 0.016))
        here = point

    def click():
        # Held for longer than a tick, as a hand holds it.
        commands.extend(["sleep", 0.1, "mousedown", 1, "sleep", 0.08, "mouseup", 1, "sleep", 0.45])

    to((330, 590), 24, 20)
    click()
    to((420, 300), 40, 60)
    click()
    to((680, 585), 44, -50)
    click()
    to((800, 230), 36, 40)
    click()
    to((290, 545), 56, -80)
    commands.extend(["mousedown", 1])
    to((620, 600), 34, 20)
    commands.extend(["mouseup", 1])
    to((560, 570), 14)
    return commands


def wait_for_cursor(screen):
    """Waits until Xvfb's picture shows the mouse pointer at the start of the path, whole: the
    first frames of a session show no pointer, or a torn one."""
    cursorless = desktop.Screen.capture()
    x, y = PATH_START
    spot = (x, y, x + 12, y + 20)
    previous = None

    def shown():
        nonlocal previous
        rows = screen.grab().rows(spot)
        steady = rows == previous and screen.grab().differences(cursorless, spot)
        previous = rows
        time.sleep(0.05)
        return bool(steady)

    desktop.wait_for(shown, "the mouse pointer on the screen")


def record(progress):
    """Plays the script and keeps the area of every frame: [(time, rgb bytes, sparks)]."""
    screen = Recording.screen
    wait_for_cursor(screen)
    player = Recording.input.start(*script(Recording.input))
    frames = []
    progress.show("recording the cursor's path")
    began = time.monotonic()
    end = None
    interval = 1 / FRAMES_PER_SECOND
    while end is None or time.monotonic() < end:
        if end is None and player.poll() is not None:
            end = time.monotonic() + TAIL_SECONDS
        # A read can fall between the program's restoring the old sparks and painting the new
        # ones, which a screen shows for well under a millisecond: of a few reads in quick
        # succession, keep the one with the most sparks, as the eye would.
        at = time.monotonic() - began
        reads = [screen.grab() for _ in range(READS_PER_FRAME)]
        counts = [len(r.find(desktop.SPARK_RGB, AREA)) for r in reads]
        best = max(range(READS_PER_FRAME), key=counts.__getitem__)
        frames.append((at, reads[best].crop_rgb(AREA), counts[best]))
        progress.show(f"recording: {len(frames)} frames, {counts[best]} spark pixels", update=True)
        next_at = began + len(frames) * interval
        time.sleep(max(0.0, next_at - time.monotonic()))
    if player.wait() != 0:
        raise RuntimeError("xdotool failed to play the script")
    return frames


def write_closeup(frame_path, rgb, out):
    """The busiest moment around the middle of its sparks, enlarged with square pixels."""
    width, height = AREA[2] - AREA[0], AREA[3] - AREA[1]
    spark = bytes(desktop.SPARK_RGB)
    points = [
        (i // 3 % width, i // 3 // width) for i in range(0, len(rgb), 3) if rgb[i : i + 3] == spark
    ]
    cx = sum(p[0] for p in points) // len(points) if points else width // 2
    cy = sum(p[1] for p in points) // len(points) if points else height // 2
    left = min(max(cx - CLOSEUP[0] // 2, 0), width - CLOSEUP[0])
    top = min(max(cy - CLOSEUP[1] // 2, 0), height - CLOSEUP[1])
    closeup = os.path.join(out, "closeup.png")
    desktop.run(
        [
            "convert",
            frame_path,
            "-crop",
            f"{CLOSEUP[0]}x{CLOSEUP[1]}+{left}+{top}",
            "+repage",
            "-filter",
            "point",
            "-resize",
            f"{CLOSEUP_SCALE * 100}%",
            closeup,
        ]
    )
    return closeup


def write_pictures(frames, out, work, gif_tool):
    """The GIF with each frame shown as long as it lasted, the busiest frame as a PNG and its
    close-up."""
    width, height = AREA[2] - AREA[0], AREA[3] - AREA[1]
    header = b"P6 %d %d 255\n" % (width, height)
    listing = os.path.join(work, "frames.txt")
    with open(listing, "w") as lines:
        for index, (at, rgb, _) in enumerate(frames):
            path = os.path.join(work, f"frame{index:04d}.ppm")
            with open(path, "wb") as picture:
                picture.write(header + rgb)
            following = (
                frames[index + 1][0] if index + 1 < len(frames) else at + 1 / FRAMES_PER_SECOND
            )
            # GIF delays are in hundredths of a second: round the ends, not the lengths.
            lines.write(f"{max(1, round(following * 100) - round(at * 100))} {path}\n")
    busiest = max(range(len(frames)), key=lambda i: frames[i][2])
    gif = os.path.join(out, "emberwisp.gif")
    png = os.path.join(out, "busiest.png")
    framed = os.path.join(work, "framed.gif")
    desktop.run([gif_tool, listing, framed, str(busiest), png])
    # Leaves out of each frame the pixels that the one before already shows: a third the size.
    desktop.run(["gifsicle", "-O3", framed, "-o", gif])
    write_closeup(os.path.join(work, f"frame{busiest:04d}.ppm"), frames[busiest][1], out)
    return gif, png, frames[busiest][2]


def gif_frames(path):
    """The frames the GIF holds: gifsicle merges a frame that shows nothing new into the one
    before, so there are fewer of them than screens read."""
    info = subprocess.run(
        ["gifsicle", "--info", path], check=True, stdout=subprocess.PIPE, text=True
    ).stdout
    return int(info.split("\n", 1)[0].split()[2])


def save_menu(out):
    """Opens the tray menu and keeps a picture of it over the desktop, with the tray below it."""
    case = Recording()
    menu, _ = case.open_menu()
    left, top, right, bottom = menu["rect"]
    frame = Recording.screen.grab()
    rect = (max(left - 360, 0), max(top - 200, 0), frame.width, frame.height)
    path = os.path.join(out, "menu.ppm")
    frame.save_ppm(rect, path)
    png = os.path.join(out, "menu.png")
    desktop.run(["convert", path, png])
    os.remove(path)
    case.close_menu(menu)
    return png


def save_screen(path):
    """The whole screen as it is now, for a look at what went wrong."""
    frame = Recording.screen.grab()
    with open(path, "wb") as picture:
        picture.write(b"P6 %d %d 255\n" % (frame.width, frame.height))
        picture.write(frame.crop_rgb((0, 0, frame.width, frame.height)))


def run_inside(args, work, started):
    open(os.path.join(work, "inner_started"), "w").close()
    progress = Progress(started)
    program_case.CONFIG.exe = os.path.abspath(args.exe)
    program_case.CONFIG.probe = os.path.abspath(args.probe)
    program_case.CONFIG.framebuffer = os.path.join(work, "framebuffer", "Xvfb_screen0")
    program_case.CONFIG.work_dir = work
    progress.show("starting emberwisp.exe, a wallpaper and two windows")
    Recording.setUpClass()
    try:
        Recording.start_scene()
        frames = record(progress)
        progress.show("a picture of the tray menu")
        menu = save_menu(os.path.abspath(args.out))
        progress.show('ending the program through its tray menu\'s "Выход"')
        Recording().choose("Выход")
        code = Recording.program.wait_exit()
        if code != 0:
            raise RuntimeError(f"the program ended with exit code {code}")
    except BaseException:
        save_screen(os.path.join(work, "failure.ppm"))
        with open(os.path.join(work, "failure.json"), "w") as report:
            json.dump(
                {
                    "tray": Recording.probe.ask("tray"),
                    "windows": [w for w in Recording.probe.windows() if w["visible"]],
                },
                report,
                ensure_ascii=False,
                indent=1,
            )
        raise
    finally:
        Recording.tearDownClass()
        if hasattr(Recording, "scene"):
            Recording.end_scene()
    progress.show(f"writing the GIF from {len(frames)} screens read")
    frames_dir = os.path.join(work, "frames")
    os.mkdir(frames_dir)
    out = os.path.abspath(args.out)
    gif, png, sparks = write_pictures(frames, out, frames_dir, os.path.abspath(args.gif_tool))
    seconds = frames[-1][0]
    progress.show(
        f"done in {time.monotonic() - started:.0f} s: {len(frames)} screens read over "
        f"{seconds:.1f} s ({len(frames) / seconds:.0f} a second)",
        done=True,
    )
    print(f"  animation:     {gif} ({gif_frames(gif)} frames, {os.path.getsize(gif) // 1024} KB)")
    print(f"  busiest frame: {png} ({sparks} pixels in the spark colour)")
    print(f"  close-up:      {os.path.join(out, 'closeup.png')}")
    print(f"  tray menu:     {menu}")
    return 0


def main():
    args = arguments()
    work = os.environ.get(INNER)
    if work:
        return run_inside(args, work, float(os.environ[STARTED]))
    return run_session(args, time.monotonic())


if __name__ == "__main__":
    sys.exit(main())
