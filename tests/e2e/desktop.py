"""What the end-to-end tests use to drive and watch one Wine desktop.

The screen is read straight from the Xvfb framebuffer file (an XWD image that Xvfb keeps up to
date), or through `import` when the mouse pointer must not be in the picture. The mouse and the
keyboard are xdotool's. Windows, controls and the tray icons are reported by the probe, a small
Windows program that runs in the same desktop as the program under test.
"""

import collections
import json
import os
import re
import select
import struct
import subprocess
import tempfile
import time

SPARK_RGB = (255, 203, 99)


def wait_for(condition, what, timeout=15.0, interval=0.05):
    """Polls `condition` until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"gave up after {timeout} s waiting for {what}")
        time.sleep(interval)


def poll(read, done, timeout=10.0, interval=0.1):
    """Reads until done(value) or the timeout, and returns the last value for the assertion."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if done(value) or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def run(command, timeout=60, **kwargs):
    """Runs a tool to its end. Tesseract runs on one thread: its OpenMP threads wait for each
    other by spinning, which on a machine whose every core is busy makes a read of the menu take
    up to a minute instead of a fifth of a second."""
    kwargs.setdefault("env", dict(os.environ, OMP_THREAD_LIMIT="1"))
    return subprocess.run(command, check=True, timeout=timeout, **kwargs)


class Frame:
    """One picture of the screen: `bpp` bytes a pixel, `order` the offsets of red, green, blue.

    With `masks` instead (red, green, blue), each pixel is a little-endian number holding the
    top bits of each channel under its mask, as on a screen of 16 bits; a channel reads back as
    those bits repeated, as Wine reads such a screen.
    """

    def __init__(self, data, width, height, offset, stride, bpp, order, masks=None):
        self.data, self.width, self.height = data, width, height
        self.offset, self.stride, self.bpp, self.order = offset, stride, bpp, order
        # Each channel's shift and number of bits.
        self.fields = [((m & -m).bit_length() - 1, bin(m).count("1")) for m in masks or ()]

    def rgb(self, x, y):
        at = self.offset + y * self.stride + x * self.bpp
        if not self.fields:
            return tuple(self.data[at + i] for i in self.order)
        value = int.from_bytes(self.data[at : at + self.bpp], "little")
        rgb = []
        for shift, bits in self.fields:
            top = (value >> shift) & ((1 << bits) - 1)
            # The bits at the top of the byte, then again below them until the byte is full.
            rgb.append(sum((top << s) >> bits for s in range(8, 0, -bits)))
        return tuple(rgb)

    def _encode(self, rgb):
        if self.fields:
            value = sum(
                (channel >> (8 - bits)) << shift for channel, (shift, bits) in zip(rgb, self.fields)
            )
            return value.to_bytes(self.bpp, "little")
        pixel = bytearray(self.bpp)
        for channel, at in zip(rgb, self.order):
            pixel[at] = channel
        return bytes(pixel[: max(self.order) + 1])

    def find(self, rgb, rect=None):
        """The set of points that show exactly `rgb`, inside rect (l, t, r, b) if given."""
        left, top, right, bottom = rect or (0, 0, self.width, self.height)
        points = set()
        for match in re.finditer(re.escape(self._encode(rgb)), self.data):
            at = match.start() - self.offset
            if at < 0 or at % self.bpp:
                continue
            y, x = divmod(at // self.bpp, self.stride // self.bpp)
            if left <= x < right and top <= y < bottom and y < self.height:
                points.add((x, y))
        return points

    def rows(self, rect):
        """The raw pixels of rect, row by row, for comparing two frames of the same kind."""
        left, top, right, bottom = rect
        start = self.offset + left * self.bpp
        return [
            self.data[start + y * self.stride : start + y * self.stride + (right - left) * self.bpp]
            for y in range(top, bottom)
        ]

    def differences(self, other, rect):
        """The points of rect where the two frames differ."""
        changed = []
        for y, (mine, theirs) in enumerate(zip(self.rows(rect), other.rows(rect)), rect[1]):
            if mine != theirs:
                changed += [
                    (x, y) for x in range(rect[0], rect[2]) if self.rgb(x, y) != other.rgb(x, y)
                ]
        return changed

    def with_picture(self, rect, rows):
        """A copy of this capture in which rect shows rows (R, G, B bytes, as pattern_rows)."""
        if self.bpp != 3 or self.order != (0, 1, 2):
            raise ValueError("only a capture's frame takes a picture of R, G, B rows")
        data = bytearray(self.data)
        left, top, right, _ = rect
        for y, row in enumerate(rows, top):
            start = self.offset + y * self.stride + left * 3
            data[start : start + (right - left) * 3] = row
        return Frame(bytes(data), self.width, self.height, self.offset, self.stride, 3, self.order)

    def crop_rgb(self, rect):
        """The pixels of rect as packed R, G, B bytes, row by row: fast enough for every frame
        of a recording."""
        if self.fields:
            raise ValueError("only a frame of 8 bits a channel crops to R, G, B rows")
        packed = bytearray()
        for row in self.rows(rect):
            rgb = bytearray(len(row) // self.bpp * 3)
            for channel, at in enumerate(self.order):
                rgb[channel::3] = row[at :: self.bpp]
            packed += rgb
        return bytes(packed)

    def save_ppm(self, rect, path):
        left, top, right, bottom = rect
        with open(path, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (right - left, bottom - top))
            for y in range(top, bottom):
                out.write(b"".join(bytes(self.rgb(x, y)) for x in range(left, right)))


def pattern_pixel(x, y, phase):
    """The colour (R, G, B) of a pattern window's point (x, y) of its client area."""
    return (
        (x * 3 + y + phase * 7) & 0xFF,
        ((x ^ y) * 5 + phase * 11) & 0xFF,
        ((x // 8 + y // 8 + phase) & 0x0F) << 4,
    )


def pattern_rows(width, height, phase):
    """What a pattern window of the probe (PatternPixel) shows in its client area, row by row,
    as R, G, B bytes."""
    return [
        b"".join(bytes(pattern_pixel(x, y, phase)) for x in range(width)) for y in range(height)
    ]


def describe_points(points):
    """How many points, the box around them and the first few, for a failure message."""
    if not points:
        return "no pixel differs"
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (
        f"{len(points)} pixels differ, within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)};"
        f" first of them: {sorted(points, key=lambda p: (p[1], p[0]))[:12]}"
    )


class Screen:
    """The Xvfb screen: live framebuffer reads, cursor-free captures."""

    def __init__(self, framebuffer):
        self.framebuffer = framebuffer

    def grab(self):
        """The framebuffer as it is now. Xvfb draws the mouse pointer into it."""
        with open(self.framebuffer, "rb") as source:
            data = source.read()
        header = struct.unpack(">25I", data[:100])
        header_size, width, height, stride, bits, colours = (
            header[0],
            header[4],
            header[5],
            header[12],
            header[11],
            header[19],
        )
        # XWD: the header, then a colour map of 12 bytes an entry, then the pixels.
        offset = header_size + colours * 12
        if bits == 16:
            return Frame(data, width, height, offset, stride, 2, None, header[14:17])
        if bits != 32:
            raise RuntimeError(f"framebuffer has {bits} bits a pixel, expected 16 or 32")
        # Pixels are B, G, R, unused.
        return Frame(data, width, height, offset, stride, 4, (2, 1, 0))

    @staticmethod
    def capture():
        """The screen without the mouse pointer, through the X server (slower than grab)."""
        data = run(
            ["import", "-window", "root", "-depth", "8", "ppm:-"], stdout=subprocess.PIPE
        ).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        width, height = int(match.group(1)), int(match.group(2))
        return Frame(data, width, height, match.end(), width * 3, 3, (0, 1, 2))

    def sparks(self, rect=None):
        return self.grab().find(SPARK_RGB, rect)


class Input:
    """The mouse and the keyboard of the X screen."""

    @staticmethod
    def xdotool(*args):
        run(["xdotool", *map(str, args)])

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def click(self, x, y, button=1, repeat=1):
        self.xdotool(
            "mousemove", x, y, "sleep", 0.1, "click", "--repeat", repeat, "--delay", 120, button
        )

    def key(self, name):
        self.xdotool("key", name)

    def key_to_window(self, x_window, name):
        """The key sent to the X window by `xdotool key --window`, then let go.

        xdotool sends each half of the key by XTEST when the window holds the X keyboard focus,
        and by XSendEvent otherwise. A press that closes the window moves the focus away, so the
        release goes by XSendEvent, to an X window that is gone (BadWindow): the X server keeps
        the key held and repeats it into whichever window takes the focus next. It is let go by
        XTEST, which the X server ignores for a key that is not held.
        """
        result = subprocess.run(
            ["xdotool", "key", "--window", str(x_window), name], stderr=subprocess.PIPE, timeout=60
        )
        if result.returncode != 0 and b"BadWindow" not in result.stderr:
            raise AssertionError(f"xdotool key --window {x_window} {name}: {result.stderr!r}")
        self.xdotool("keyup", name)

    @staticmethod
    def x_focus():
        """The X window that holds the X keyboard focus (0: none, or the pointer's)."""
        answer = subprocess.run(
            ["xdotool", "getwindowfocus"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            timeout=60,
        ).stdout.split()
        return int(answer[0]) if answer else 0

    @staticmethod
    def path_args(points, step_seconds=0.02):
        args = []
        for x, y in points:
            args += ["mousemove", x, y, "sleep", step_seconds]
        return args

    def follow(self, points, step_seconds=0.02):
        """Moves along points, waiting step_seconds at each (a tick is about 16 ms)."""
        self.xdotool(*self.path_args(points, step_seconds))

    @staticmethod
    def start(*args):
        """An xdotool command line run in the background, for watching the screen meanwhile."""
        return subprocess.Popen(["xdotool", *map(str, args)])

    def start_following(self, points, step_seconds=0.02):
        """As follow, without waiting for the end of the path."""
        return self.start(*self.path_args(points, step_seconds))


def zigzag(centre, width=160, height=60, steps=48):
    """A path back and forth around centre, 20 points or more between steps: far more than
    the 2 points a tick that make the program throw sparks."""
    cx, cy = centre
    points = []
    for i in range(steps):
        phase = i % 16
        dx = (phase if phase < 8 else 16 - phase) * width // 8 - width // 2
        dy = (height // 2) if (i // 4) % 2 else -(height // 2)
        points.append((cx + dx, cy + dy))
    return points


class Probe:
    """The Windows-side probe, one Wine process per question."""

    def __init__(self, exe):
        self.exe = exe

    @staticmethod
    def environment():
        """Wine's errors on for the probe alone, so that a probe that did not start says why."""
        return dict(os.environ, WINEDEBUG="-all,err+all")

    def ask(self, *args):
        """The probe's lines for one command. A probe that fails says how: its exit code, and
        what it and Wine printed."""
        result = subprocess.run(
            ["wine", self.exe, *map(str, args)],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=60,
            env=self.environment(),
        )
        if result.returncode != 0:
            raise AssertionError(
                f"emberwisp_probe.exe {' '.join(map(str, args))} ended with exit code "
                f"{result.returncode}; it printed {result.stdout[-2000:]!r} and on standard "
                f"error {result.stderr[-2000:]!r}"
            )
        return [json.loads(line) for line in result.stdout.decode("utf-8").splitlines() if line]

    def start(self, *args):
        """A probe that runs until its standard input is closed."""
        # What it and Wine say on standard error is read when it fails to start.
        errors = tempfile.TemporaryFile()
        process = subprocess.Popen(
            ["wine", self.exe, *map(str, args)],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=errors,
            env=self.environment(),
        )
        process.errors = errors
        return process

    def start_window(self, *args):
        """A pattern window of the probe (pattern, painter, fullscreen), once it has painted
        itself or, if it starts hidden, once it is ready; or another probe that reports in lines
        (button-taker), once it has reported first."""
        return PatternWindow(self.start(*args))

    def windows(self):
        return self.ask("windows")

    def foreground(self):
        return self.ask("foreground")[0]

    def wait_for_taskbar(self):
        """Returns once the taskbar has handled every message sent to it so far."""
        self.ask("wait-taskbar")

    def work_area(self):
        return self.ask("work-area")[0]["rect"]

    def children(self, hwnd):
        return self.ask("children", hwnd)

    def text_fit(self, hwnd):
        """For each static text, push button and edit of the dialog: what its text needs in the
        dialogs' font and the room the control gives it, in points ("height": a static text
        that wraps, measured by its height)."""
        return self.ask("text-fit", hwnd)

    def tray_icons(self):
        """The icons the taskbar shows now: [{"tool": tip, "rect": [l, t, r, b]}]."""
        lines = self.ask("tray")
        return [
            line
            for line in lines[1:]
            if line["rect"][2] > line["rect"][0] and line["rect"][3] > line["rect"][1]
        ]

    def taskbar(self):
        return self.ask("tray")[0]

    def taskbar_buttons(self):
        """The handles of the windows that the taskbar shows a button for: Wine's taskbar gives
        each button the handle of its window as its control id."""
        return [
            c["id"]
            for c in self.children(self.taskbar()["hwnd"])
            if c["class"] == "Button" and c["visible"] and c["id"]
        ]

    def caption_buttons(self, hwnd):
        return {line["button"]: line["rect"] for line in self.ask("caption-buttons", hwnd)}

    def menu_text_widths(self, texts):
        return {line["text"]: line for line in self.ask("menu-text-width", *texts)}

    def post_quit(self, hwnd, code):
        """Posts WM_QUIT with code to the thread of the window hwnd; true when it was posted."""
        return self.ask("post-quit", hwnd, code)[0]["posted"]

    def end_session(self, hwnd):
        """Tells the window that the user logs off: {"asked", "agreed", "told"}."""
        return self.ask("end-session", hwnd)[0]


def first_report(process, expected):
    """The first line of a probe started with Probe.start, read within 30 s, when
    expected(report) is true of it; the rest of its output is then read without waiting."""
    ready, _, _ = select.select([process.stdout], [], [], 30)
    line = process.stdout.readline() if ready else b""
    try:
        report = json.loads(line)
    except ValueError:
        report = None
    if not report or not expected(report):
        process.kill()
        process.wait(30)
        process.errors.seek(0)
        raise AssertionError(
            f"the probe {process.args[2:]} did not report as expected: its first line was "
            f"{line!r}{', it ended with exit code ' + str(process.returncode) if ready else ''}, "
            f"and it and Wine printed on standard error {process.errors.read()[-2000:]!r}"
        )
    os.set_blocking(process.stdout.fileno(), False)
    return report


class PatternWindow:
    """A running pattern window of the probe: what it reported, and the commands it takes."""

    def __init__(self, process):
        self.process = process
        self.reports = [first_report(process, lambda report: report)]
        self._partial = b""

    def read(self):
        """Every report so far, the first one included."""
        data = self._partial + (self.process.stdout.read() or b"")
        *lines, self._partial = data.split(b"\n")
        self.reports += [json.loads(line) for line in lines if line]
        return self.reports

    def command(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def repaint(self):
        """Repaints the window with the picture it shows and waits until it has."""
        paints = max(r.get("painted", 0) for r in self.read())
        self.command("repaint")
        self.wait_report(lambda report: report.get("painted", 0) > paints, "a repaint")

    def wait_report(self, condition, what, timeout=15.0):
        return wait_for(lambda: next((r for r in self.read() if condition(r)), None), what, timeout)

    def close(self):
        """Closes the window (the end of its input) and waits for the probe to end."""
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(30)


class Program:
    """The program under test, started with `wine` (or another command that starts a Windows
    program) so that its exit code comes back."""

    def __init__(self, exe, log_path, cwd, arguments=(), wine=("wine",), environment=None):
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            [*wine, exe, *arguments],
            stdout=self.log,
            stderr=self.log,
            cwd=cwd,
            env=dict(os.environ, **(environment or {})),
        )
        self.name = os.path.basename(exe).lower()

    def windows(self, probe):
        return [w for w in probe.windows() if w["exe"].lower() == self.name]

    def visible_windows(self, probe):
        return [w for w in self.windows(probe) if w["visible"]]

    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s") from None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


MenuEntry = collections.namedtuple("MenuEntry", "kind text checked ink_width band")


def _luminance(rgb):
    return (rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) // 1000


def read_menu(frame, rect, work_dir):
    """The entries of the popup menu shown in rect, top to bottom, read from the picture.

    Items are read with OCR; separators are rows drawn across the menu; a check mark is ink in
    the column left of the texts; ink_width is the width of an item's text as drawn, which tells
    a bold text from a normal one.
    """
    left, top, right, bottom = rect
    crop = os.path.join(work_dir, "menu.ppm")
    scaled = os.path.join(work_dir, "menu.png")
    frame.save_ppm(rect, crop)
    # Tesseract reads these small menu fonts reliably only when they are enlarged: at 4 times
    # it reads Tahoma's "м" as "н", at 3, 5 and 6 times right.
    scale = 5
    run(["convert", crop, "-resize", f"{scale * 100}%", scaled])
    tsv = run(
        ["tesseract", scaled, "stdout", "-l", "rus+eng", "--psm", "6", "tsv"],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
    ).stdout.decode("utf-8")
    lines = collections.OrderedDict()
    for row in tsv.splitlines()[1:]:
        cells = row.split("\t")
        if len(cells) < 12 or cells[0] != "5" or not cells[11].strip():
            continue
        key = tuple(int(c) for c in cells[2:5])
        x, y, w, h = (int(c) / scale for c in cells[6:10])
        lines.setdefault(key, []).append(
            (left + x, top + y, left + x + w, top + y + h, cells[11].strip())
        )
    if not lines:
        return []
    first_lefts = sorted(words[0][0] for words in lines.values())
    text_left = first_lefts[len(first_lefts) // 2]
    background = collections.Counter(
        frame.rgb(x, y) for y in range(top + 3, bottom - 3) for x in range(left + 3, right - 3)
    ).most_common(1)[0][0]
    ink_limit = _luminance(background) // 2

    def ink_columns(x_from, x_to, y_from, y_to):
        return [
            x
            for x in range(int(x_from), int(x_to))
            if any(_luminance(frame.rgb(x, y)) < ink_limit for y in range(y_from, y_to))
        ]

    entries = []
    for words in lines.values():
        # Anything that ends left of the texts is the check mark, read as a letter.
        kept = [w for w in words if w[2] >= text_left - 1]
        if not kept:
            continue
        band = (int(min(w[1] for w in kept)) - 3, int(max(w[3] for w in kept)) + 3)
        check = ink_columns(left + 3, text_left - 3, *band)
        ink = ink_columns(text_left - 3, right - 3, *band)
        entries.append(
            MenuEntry(
                "item",
                " ".join(w[4] for w in kept),
                bool(check),
                ink[-1] - ink[0] + 1 if ink else 0,
                band,
            )
        )
    in_item = [False] * (bottom - top)
    for entry in entries:
        for y in range(max(entry.band[0], top), min(entry.band[1], bottom)):
            in_item[y - top] = True
    inner = range(left + 4, right - 4)
    previous = False
    for y in range(top + 3, bottom - 3):
        ruled = not in_item[y - top] and sum(
            frame.rgb(x, y) != background for x in inner
        ) >= 0.8 * len(inner)
        if ruled and not previous:
            entries.append(MenuEntry("separator", "", False, 0, (y, y + 1)))
        previous = ruled
    return sorted(entries, key=lambda e: e.band[0])


def prefix_files(prefix):
    """Every file of the prefix with its size and modification time."""
    found = {}
    for folder, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(folder, name)
            try:
                info = os.lstat(path)
            except FileNotFoundError:
                continue
            found[os.path.relpath(path, prefix)] = (info.st_size, info.st_mtime_ns)
    return found


def set_registry_value(key, name, data):
    """Sets the string value name of key in the session's prefix, as `reg add` does."""
    run(
        ["wine", "reg", "add", key, "/v", name, "/d", data, "/f"],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )


def export_registry(key, work_dir):
    """The registry under key as `reg export` writes it: {key path: its value lines}."""
    handle, path = tempfile.mkstemp(suffix=".reg", dir=work_dir)
    os.close(handle)
    try:
        run(
            ["wine", "reg", "export", key, path, "/y"],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        with open(path, "rb") as exported:
            text = exported.read().decode("utf-16")
    finally:
        os.remove(path)
    keys = {}
    values = None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            values = keys.setdefault(line[1:-1], [])
        elif line and values is not None:
            values.append(line)
    return keys


def changed_keys(before, after):
    """The keys added, removed or with other values, as {key: (before, after)}."""
    return {
        key: (before.get(key), after.get(key))
        for key in set(before) | set(after)
        if before.get(key) != after.get(key)
    }
