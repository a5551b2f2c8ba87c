"""The program with /overlay on a composited screen: its sparks are a layer over the windows,
blended with them by the compositor, that no window list shows and that makes no window paint;
"Анимация" off, the box at (666, 666) and the end of the session leave nothing on the screen.
(That clicks pass through the layer is tested where the layer can be held still under the click:
tests/win32.)"""

import os
import re
import sys
import time
import unittest

from desktop import (
    SPARK_RGB,
    Input,
    Probe,
    Program,
    Screen,
    centre,
    pattern_pixel,
    read_menu,
    wait_for,
    zigzag,
)
from program_case import CONFIG
from test_repaint import ANIMATED, STILL, paint_requests, watch_drags

# Where the sparks are thrown: over the pattern, away from the tray in the top left corner.
AREA = (200, 150, 820, 620)
SETTINGS_TITLE = "Emberwisp - Настройки"
CAPTION = "Критическая ошибка!"
# With no virtual desktop Wine shows the tray as a window of its own in the top left corner; the
# program's icon is its only one, in the first place of its client area.
TRAY_CLASS = "__winex11_standalone_tray"
WS_EX_TOPMOST = 0x8
WS_EX_TRANSPARENT = 0x20
WS_EX_TOOLWINDOW = 0x80
WS_EX_APPWINDOW = 0x40000
WS_EX_LAYERED = 0x80000
WS_EX_NOACTIVATE = 0x8000000


def on_blend(below, shown, target, slack=2):
    """Whether `shown` is `below` blended toward `target` by some fraction, within slack in each
    channel: what one glow or several, all of the same colour, make of a point.

    The compositor rounds each blend to whole steps, and a point that two of the layer's windows
    cover while one of them moves is blended twice: that rounding stays within 2 steps of the
    exact blend. Each channel bounds the fraction to an interval; a blend is a fraction in all.
    """
    low, high = 0.0, 1.0
    for b, s, t in zip(below, shown, target):
        if t == b:
            if abs(s - b) > slack:
                return False
            continue
        ends = ((s - slack - b) / (t - b), (s + slack - b) / (t - b))
        low, high = max(low, min(ends)), min(high, max(ends))
    return low <= high


class OverlayCase(unittest.TestCase):
    """One start of the program with /overlay, over a patterned window."""

    @classmethod
    def setUpClass(cls):
        cls.probe = Probe(CONFIG.probe)
        cls.screen = Screen(CONFIG.framebuffer)
        cls.input = Input()
        cls.pattern = cls.probe.start_window("pattern", "below")
        cwd = os.path.join(CONFIG.work_dir, f"{cls.__name__}.cwd")
        os.mkdir(cwd)
        cls.program = Program(
            CONFIG.exe, os.path.join(CONFIG.work_dir, f"{cls.__name__}.log"), cwd, ["/overlay"]
        )
        wait_for(lambda: cls.layers(), "the program's layer window")

    @classmethod
    def tearDownClass(cls):
        cls.program.kill()
        cls.pattern.close()

    @classmethod
    def layers(cls):
        return [w for w in cls.program.windows(cls.probe) if w["class"] == "EmberwispLayer"]

    @staticmethod
    def changed_points(frame, area=AREA, besides=(0, 0, 0, 0)):
        """Every point of area, and not of `besides`, that does not show the pattern:
        (x, y, below, shown)."""
        left, top, right, bottom = area
        changed = []
        for y in range(top, bottom):
            for x in range(left, right):
                if besides[0] <= x < besides[2] and besides[1] <= y < besides[3]:
                    continue
                shown = frame.rgb(x, y)
                below = pattern_pixel(x, y, 0)
                if shown != below:
                    changed.append((x, y, below, shown))
        return changed


class OverlayTest(OverlayCase):
    def test_1_sparks_show_the_window_blended_toward_their_colour(self):
        path = zigzag((510, 385), width=240, height=160)
        script = []
        for x, y in path[::6]:
            script += ["mousemove", x, y, "mousedown", 1, "sleep", 0.08, "mouseup", 1]
        mover = self.input.start(*self.input.path_args(path), *script)
        changed, wrong = 0, []
        try:
            for _ in range(6):
                time.sleep(0.15)
                # Without the pointer, which the framebuffer holds.
                points = self.changed_points(self.screen.capture())
                changed += len(points)
                wrong += [
                    p
                    for p in points
                    if not on_blend(p[2], p[3], SPARK_RGB)
                    and not on_blend(SPARK_RGB, p[3], SPARK_RGB)
                ]
        finally:
            mover.wait()
        self.assertGreater(changed, 100, "hardly any spark was shown")
        self.assertEqual(
            wrong[:10], [], f"{len(wrong)} of {changed} points are no blend toward the sparks"
        )

    def test_2_no_window_list_shows_the_layer(self):
        for window in self.layers():
            exstyle = window["exstyle"]
            for flag, name in [
                (WS_EX_TOOLWINDOW, "tool window"),
                (WS_EX_LAYERED, "layered"),
                (WS_EX_TRANSPARENT, "transparent"),
                (WS_EX_TOPMOST, "topmost"),
                (WS_EX_NOACTIVATE, "never activated"),
            ]:
                self.assertTrue(exstyle & flag, f"the layer is no {name}: {window}")
            self.assertFalse(
                exstyle & WS_EX_APPWINDOW, f"the layer asks for a taskbar button: {window}"
            )

    def test_2_the_shell_takes_no_layer_window_for_a_fullscreen_program(self):
        # By test 1's sparks the layer has made its spare windows too, never shown yet.
        layers = self.layers()
        self.assertGreater(len(layers), 1, "the layer made no window beyond its first")
        self.assertEqual(
            [w for w in layers if w["non_rude"] != 1],
            [],
            "layer windows without NonRudeHWND set to TRUE",
        )
        print(
            f"overlay: NonRudeHWND {sorted({w['non_rude'] for w in layers})} on each of "
            f"{len(layers)} layer windows",
            file=sys.stderr,
        )

    def test_3_windows_under_the_sparks_are_never_asked_to_paint(self):
        windows = {
            "animated": self.probe.start_window("animator", "animated", *ANIMATED),
            "still": self.probe.start_window("animator", "still", *STILL),
        }
        try:
            before = paint_requests(windows)
            most = watch_drags(self.input, self.screen, 6)
            time.sleep(1.5)
            after = paint_requests(windows)
        finally:
            for window in windows.values():
                window.close()
        self.assertGreater(most, 20, "the drag and the clicks made hardly any sparks")
        asked = {name: after[name][len(before[name]) :] for name in after}
        self.assertEqual(
            asked,
            {"animated": [], "still": []},
            "the program made windows under the sparks paint again",
        )

    def choose(self, text):
        """Opens the tray menu with a right click on the icon and clicks the item."""
        tray = wait_for(
            lambda: next(
                (w for w in self.probe.windows() if w["class"] == TRAY_CLASS and w["visible"]), None
            ),
            "the tray",
        )
        left, top, _, bottom = tray["client"]
        self.input.click(left + (bottom - top) // 2, (top + bottom) // 2, button=3)

        def menu():
            return next(
                (w for w in self.probe.windows() if w["class"] == "#32768" and w["visible"]), None
            )

        rect = wait_for(menu, "the tray menu")["rect"]
        # Out of the menu, so that no item is lit.
        self.input.move(rect[2] + 100, rect[3] + 100)
        time.sleep(0.3)
        items = [
            e
            for e in read_menu(self.screen.grab(), rect, CONFIG.work_dir)
            if e.kind == "item" and re.sub(r"\W", "", e.text).casefold() == text.casefold()
        ]
        self.assertEqual(len(items), 1, f"no menu item '{text}'")
        self.input.click(rect[0] + 40, sum(items[0].band) // 2)
        wait_for(lambda: not menu(), "the tray menu to close")

    def test_4_animation_off_takes_the_sparks_off_and_on_brings_them_back(self):
        mover = self.input.start(*self.input.path_args(zigzag((510, 385), width=300, height=200)))
        wait_for(lambda: len(self.screen.sparks(AREA)) > 3, "sparks in the air")
        mover.wait()
        # The way to the tray throws sparks too, some of them over the menu.
        self.choose("Анимация")
        time.sleep(0.3)
        left = self.changed_points(self.screen.capture())
        self.assertEqual(left[:10], [], f"{len(left)} points show sparks after 'Анимация' off")
        self.input.follow(zigzag((510, 385), width=300, height=200))
        self.assertFalse(self.screen.sparks(AREA), "sparks with the animation off")
        self.choose("Анимация")
        mover = self.input.start(*self.input.path_args(zigzag((510, 385), width=300, height=200)))
        wait_for(lambda: len(self.screen.sparks(AREA)) > 3, "the sparks back")
        mover.wait()

    def test_5_the_end_of_the_session_leaves_nothing(self):
        settings = [w for w in self.program.windows(self.probe) if w["text"] == SETTINGS_TITLE]
        self.assertEqual(len(settings), 1, "no settings window to tell")
        mover = self.input.start(*self.input.path_args(zigzag((510, 385), width=300, height=200)))
        wait_for(lambda: len(self.screen.sparks(AREA)) > 3, "sparks in the air")
        answer = self.probe.end_session(settings[0]["hwnd"])
        mover.wait()
        self.assertTrue(answer["told"], answer)
        self.assertEqual(self.program.wait_exit(), 0)
        time.sleep(0.5)
        left = self.changed_points(self.screen.capture())
        self.assertEqual(left[:10], [], f"{len(left)} points still differ from the window")


class OverlayFatalPointTest(OverlayCase):
    def test_the_box_at_666_takes_the_sparks_off_and_closing_it_leaves_them_off(self):
        area = (450, 450, 820, 740)
        path = zigzag((620, 620), width=200, height=120)
        mover = self.input.start(
            *self.input.path_args(path + [(640, 640), (650, 650), (660, 660), (666, 666)])
        )
        wait_for(lambda: len(self.screen.sparks(area)) > 3, "sparks in the air")
        mover.wait()
        box = wait_for(
            lambda: next(
                (
                    w
                    for w in self.program.windows(self.probe)
                    if w["visible"] and w["text"] == CAPTION
                ),
                None,
            ),
            "the box at (666, 666)",
        )
        time.sleep(0.3)
        # The pointer is left out of the picture; the box is the program's own.
        left = self.changed_points(self.screen.capture(), area, box["rect"])
        self.assertEqual(left[:10], [], f"{len(left)} points show sparks while the box is open")
        ok = [c for c in self.probe.children(box["hwnd"]) if c["id"] == 1][0]
        self.input.click(*centre(ok["rect"]))
        wait_for(
            lambda: not any(
                w["visible"] and w["text"] == CAPTION for w in self.program.windows(self.probe)
            ),
            "the box to close",
        )
        self.input.follow(zigzag((620, 560), width=200, height=120))
        time.sleep(0.3)
        left = self.changed_points(self.screen.capture(), area)
        self.assertEqual(left[:10], [], f"{len(left)} points show sparks after the box")


if __name__ == "__main__":
    unittest.main()
