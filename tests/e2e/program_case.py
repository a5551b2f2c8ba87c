"""The fixture of the end-to-end tests: one start of the program for all tests of a class.

The tests of a class run in the order of their names and share the program's state, as a user
would: each leaves the program running with no menu or dialog open, or says otherwise.
"""

import os
import re
import time
import unittest

from desktop import (
    SPARK_RGB,
    Input,
    Probe,
    Program,
    Screen,
    centre,
    describe_points,
    first_report,
    poll,
    read_menu,
    wait_for,
    zigzag,
)


class Config:
    exe = None
    probe = None
    framebuffer = None
    work_dir = None
    # The offset of the wall clock seen by the Wine server and the program, in a session started
    # with --faketime.
    faketime_file = None


CONFIG = Config()

SETTINGS_TITLE = "Emberwisp - Настройки"
ABOUT_TITLE = 'О программе "Emberwisp"'
TIP = "Emberwisp"


class ProgramCase(unittest.TestCase):
    # What the program is started with.
    ARGUMENTS = ()
    # Whether it sees the session's stepped wall clock (--faketime).
    FAKETIME = False
    # Variables set for it alone, on top of the session's (WINEDEBUG for a trace in its log).
    ENVIRONMENT = {}

    @classmethod
    def setUpClass(cls):
        cls.probe = Probe(CONFIG.probe)
        cls.screen = Screen(CONFIG.framebuffer)
        cls.input = Input()
        cls.work_dir = CONFIG.work_dir
        wait_for(lambda: cls.probe.taskbar()["tray"], "the desktop's taskbar window")
        cls.before_start()
        # An empty working directory of its own, where a file the program wrote would show.
        cls.program_cwd = os.path.join(cls.work_dir, f"{cls.__name__}.cwd")
        os.mkdir(cls.program_cwd)
        cls.log_path = os.path.join(cls.work_dir, f"{cls.__name__}.log")
        cls.program = Program(
            CONFIG.exe,
            cls.log_path,
            cls.program_cwd,
            cls.ARGUMENTS,
            os.environ["WINE_SESSION_FAKETIME"].split() if cls.FAKETIME else ["wine"],
            cls.ENVIRONMENT,
        )
        cls.icon = wait_for(cls.own_icon, "the program's tray icon")

    @classmethod
    def tearDownClass(cls):
        cls.program.kill()

    @classmethod
    def before_start(cls):
        """What a class needs to see or set up before the program starts."""

    @classmethod
    def own_icon(cls):
        icons = [icon for icon in cls.probe.tray_icons() if icon["tool"] == TIP]
        return icons[0] if icons else None

    # Windows.

    def visible(self, title, window_class="#32770"):
        found = [
            w
            for w in self.program.visible_windows(self.probe)
            if w["class"] == window_class and w["text"] == title
        ]
        return found[0] if found else None

    def wait_visible(self, title, window_class="#32770"):
        return wait_for(lambda: self.visible(title, window_class), f"the window '{title}'")

    def wait_gone(self, title, window_class="#32770"):
        wait_for(lambda: not self.visible(title, window_class), f"'{title}' to close")

    def give_keyboard(self, window):
        """Gives window, in front, the X keyboard focus, as a window manager would.

        The X screen has no window manager, so the X focus stays where a Wine process last put
        it, and a key reaches a Windows program only through the X window that holds it.
        Explorer puts it on the taskbar's X window whenever Windows activates or deactivates the
        taskbar, on a busy machine seconds later, after the window in front took it: a key then
        reaches no program at all. So once the taskbar has handled all it was sent, the focus
        must be on the window's own X window, or it is put there and looked at again.
        """
        wait_for(
            lambda: self.probe.foreground()["hwnd"] == window["hwnd"],
            f"'{window['text']}' in front",
        )

        def focused():
            self.probe.wait_for_taskbar()
            x_window = self.probe.foreground()["x_window"]
            if x_window and self.input.x_focus() == x_window:
                return True
            self.input.xdotool("windowfocus", "--sync", x_window)
            return False

        wait_for(focused, f"the X keyboard focus on '{window['text']}'")

    def press_key_in(self, window, name):
        """A key pressed once in window, in front, as a user's."""
        self.give_keyboard(window)
        self.input.key(name)

    def send_key_to(self, window, name):
        """A key sent straight to window's X window, in front and with the X keyboard focus, as
        `xdotool key --window` sends it."""
        self.give_keyboard(window)
        self.input.key_to_window(self.probe.foreground()["x_window"], name)

    def controls(self, window):
        return {c["id"]: c for c in self.probe.children(window["hwnd"])}

    def click_control(self, window, control_id):
        self.input.click(*centre(self.controls(window)[control_id]["rect"]))

    # The tray menu.

    def menu_window(self):
        menus = [w for w in self.probe.windows() if w["class"] == "#32768" and w["visible"]]
        return menus[0] if menus else None

    def steady_region(self, rect):
        """Waits until rect shows the same picture twice in a row and no spark, and returns it."""
        previous = None

        def settled():
            nonlocal previous
            frame = self.screen.grab()
            rows = frame.rows(rect)
            still = rows == previous and not frame.find(SPARK_RGB, rect)
            previous = rows
            time.sleep(0.15)
            return frame if still else None

        return wait_for(settled, "the menu to stand still, with no spark over it")

    def open_menu(self):
        """Opens the tray menu with a right click on the icon and reads it."""
        self.input.click(*centre(self.icon["rect"]), button=3)
        return self.read_shown_menu()

    def read_shown_menu(self):
        menu = wait_for(self.menu_window, "the tray menu")
        # Off the menu, so that no item is highlighted and the icon's tip does not cover one.
        left, top, _, _ = menu["rect"]
        self.input.move(max(left - 200, 10), max(top - 100, 10))
        frame = self.steady_region(menu["rect"])
        return menu, read_menu(frame, menu["rect"], self.work_dir)

    def close_menu(self, menu):
        """Closes the menu with a click beside it, as keys do not reach it."""
        self.input.click(max(menu["rect"][0] - 200, 10), max(menu["rect"][1] - 100, 10))
        wait_for(lambda: not self.menu_window(), "the tray menu to close")

    def choose(self, text):
        """Opens the menu, clicks the item and returns the entries as the menu showed them."""
        menu, entries = self.open_menu()
        self.input.click(*self.item_point(menu, entries, text))
        wait_for(lambda: not self.menu_window(), "the tray menu to close")
        return entries

    def item_point(self, menu, entries, text):
        # OCR sometimes reads a bar beside a text.
        items = [
            e
            for e in entries
            if e.kind == "item" and re.sub(r"\W", "", e.text).casefold() == text.casefold()
        ]
        self.assertEqual(len(items), 1, f"no menu item '{text}' in {entries}")
        band = items[0].band
        return menu["rect"][0] + 40, (band[0] + band[1]) // 2

    # Sparks.

    def steady_sparks(self):
        """Waits until the spark pixels on the screen stay put, and returns them."""
        previous = None

        def settled():
            nonlocal previous
            points = self.screen.sparks()
            still = points == previous
            previous = points
            time.sleep(0.25)
            return (points,) if still else None

        return wait_for(settled, "the sparks on the screen to stand still")[0]

    def assert_sparks_follow(self, spot):
        """Moving the cursor around spot makes new spark pixels appear along its path."""
        before = self.steady_sparks()
        path = zigzag(spot)
        xs, ys = [p[0] for p in path], [p[1] for p in path]
        near = (min(xs) - 40, min(ys) - 40, max(xs) + 40, max(ys) + 40)
        mover = self.input.start_following(path)

        def new_sparks():
            nonlocal mover
            if mover.poll() is not None:
                mover = self.input.start_following(path)
            return self.screen.sparks(near) - before

        try:
            # More than one, so that a pixel the pointer uncovers is not taken for a spark.
            wait_for(
                lambda: len(new_sparks()) >= 3, f"sparks along the cursor's path around {spot}"
            )
        finally:
            mover.wait()

    def assert_no_new_sparks(self, spot):
        """Moving the cursor around spot puts no new spark pixel anywhere on the screen.

        The same path makes sparks within a tick or two while the animation runs; the watch
        lasts for the whole path and half a second after it. Xvfb draws the mouse pointer into
        the framebuffer, so a spark pixel under the pointer is missing from a picture: the
        pixels known before the path are those seen with the pointer in two places.
        """
        path = zigzag(spot)
        known = self.steady_sparks()
        self.input.move(*path[0])
        known |= self.steady_sparks()
        mover = self.input.start_following(path)
        end = None
        while end is None or time.monotonic() < end:
            if end is None and mover.poll() is not None:
                end = time.monotonic() + 0.5
            self.assertEqual(
                self.screen.sparks() - known,
                set(),
                f"new spark pixels while the cursor moved around {spot}",
            )
            time.sleep(0.03)


def similar(frame, rect, rows, share=0.9):
    """Whether rect of frame shows at least `share` of the pixels of rows (taken from a frame of
    the same kind): sparks or the pointer may cover a few."""
    left, _, right, _ = rect
    bpp = frame.bpp
    same = total = 0
    for mine, theirs in zip(frame.rows(rect), rows):
        total += right - left
        if mine == theirs:
            same += right - left
            continue
        same += sum(mine[i : i + bpp] == theirs[i : i + bpp] for i in range(0, len(mine), bpp))
    return total and same >= share * total


class PatternWindowCase(ProgramCase):
    """A program start over the probe's pattern window, on which a wrongly restored pixel shows:
    no two neighbours alike, and no pixel in the spark colour, which would hide a spark that lands
    on it. `pattern` is the probe's process, which prints each paint of the window; `before` is
    the screen with the cursor at REST, through the X server, which leaves the pointer out."""

    REST = (520, 330)

    @classmethod
    def before_start(cls):
        cls.pattern = cls.probe.start("pattern")
        first_report(cls.pattern, lambda report: "painted" in report)
        cls.input.move(*cls.REST)
        cls.before = Screen.capture()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.taskbar_rect = cls.probe.taskbar()["rect"]

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.pattern.stdin.close()
        cls.pattern.wait(30)

    def changes(self, rect=None):
        """A capture of the screen now, and the points of rect (the whole screen by default) where
        it differs from `before`, but for the taskbar, which shows with the program's icon over
        the pattern."""
        after = Screen.capture()
        left, top, right, bottom = self.taskbar_rect
        changed = after.differences(self.before, rect or (0, 0, after.width, after.height))
        return after, [p for p in changed if not (left <= p[0] < right and top <= p[1] < bottom)]


class PatternBackgroundCase(ProgramCase):
    """A program start over the probe's pattern, which lies below the program's windows, its
    message box and its menu; `before` is the screen before the program started.

    Acting with sparks in the air leaves no time for reading the menu or asking the probe where
    a window is: a test learns where they show once (`learn_menu`, `learn_window`) and later acts
    as soon as the framebuffer shows the same picture there again.
    """

    REST = (520, 330)

    @classmethod
    def before_start(cls):
        cls.background = cls.probe.start_window("pattern", "below")
        cls.input.move(*cls.REST)
        cls.before = Screen.capture()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The taskbar shows with the program's icon, over the pattern.
        cls.above_taskbar = (0, 0, cls.before.width, cls.probe.taskbar()["rect"][1])

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.background.close()

    def setUp(self):
        # What an earlier test left on the screen does not count against this one.
        self.background.repaint()

    def assert_screen(self, expected, what, ignore=None, rect=None, timeout=5.0):
        """Waits until rect, by default the screen above the taskbar, shows expected pixel for
        pixel but for the rect ignore, and fails with what is left otherwise; the last picture
        is kept in the work directory. A point a window painted while sparks flew, shown as it
        was before that paint, fails as a trail does.
        """
        rect = rect or self.above_taskbar
        after = None

        def outside(point):
            return not (
                ignore and ignore[0] <= point[0] < ignore[2] and ignore[1] <= point[1] < ignore[3]
            )

        def differences():
            nonlocal after
            after = Screen.capture()
            return [p for p in after.differences(expected, rect) if outside(p)]

        left = poll(differences, lambda points: not points, timeout, 0.3)
        if left:
            name = "".join(c if c.isalnum() else "_" for c in what)[:60]
            after.save_ppm(
                (0, 0, after.width, after.height), os.path.join(self.work_dir, f"{name}.ppm")
            )
            colours = {point: after.rgb(*point) for point in left[:6]}
            self.fail(f"{what}: {describe_points(left)}; colours {colours}")

    def learn_menu(self):
        """Opens the menu, reads it and closes it again; returns its entries."""
        # The way to the icon throws sparks, which would fly over the menu while it is read.
        self.input.move(*centre(self.icon["rect"]))
        wait_for(lambda: not self.screen.sparks(), "the sparks to die")
        menu, entries = self.open_menu()
        type(self).known_menu = (menu, entries, self.screen.grab().rows(menu["rect"]))
        type(self).menu_picture = self.screen.grab()
        self.close_menu(menu)
        return entries

    def choose_at_once(self, text):
        """Chooses an item of the menu learned before, with no pause but the menu's own.

        The button stays down long enough for the input worker to see it, as a user's click:
        the press throws a burst over the menu just before the item acts.
        """
        menu, entries, picture = self.known_menu
        item = self.item_point(menu, entries, text)
        self.input.click(*centre(self.icon["rect"]), button=3)
        wait_for(
            lambda: similar(self.screen.grab(), menu["rect"], picture),
            "the tray menu",
            interval=0.01,
        )
        self.input.xdotool("mousemove", *item)
        # The click comes once the menu shows the item lit, as a user's would: Wine lights it in
        # its own time, which on a busy machine can be well over half a second. The item's row
        # left of the pointer, which Xvfb draws into the picture, changes.
        band = next(
            e.band for e in entries if e.kind == "item" and e.band[0] <= item[1] < e.band[1]
        )
        lit = (
            menu["rect"][0] + 2,
            max(band[0], menu["rect"][1]),
            item[0] - 2,
            min(band[1], menu["rect"][3]),
        )
        unlit = self.menu_picture.rows(lit)
        poll(lambda: self.screen.grab().rows(lit), lambda rows: rows != unlit, 3.0, 0.01)
        self.input.xdotool("mousedown", 1, "sleep", 0.1, "mouseup", 1)

    def learn_window(self, window):
        """Remembers where window shows and what it looks like with no spark over it."""
        # The spark pixels stand still once the sparks have died; the settings window's swatch
        # shows the spark colour for good.
        self.steady_sparks()
        return window, self.screen.grab().rows(window["rect"])

    def wait_shown(self, known, what):
        window, picture = known
        wait_for(lambda: similar(self.screen.grab(), window["rect"], picture), what, interval=0.01)
