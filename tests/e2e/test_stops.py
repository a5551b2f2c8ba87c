"""Every way of stopping the sparks, taken while they fly, leaves the screen as it was.

Each stop comes right after a drag and with the button press of the menu item itself, which
throws a burst over the menu; the screen above the taskbar is then compared with the one taken
before the program started. A window that repaints itself under the sparks keeps its own picture.
"""

import time

from desktop import Input, centre, pattern_rows
from program_case import SETTINGS_TITLE, PatternBackgroundCase
from test_fatal_point import CAPTION


def drag(start, end, steps=30):
    """A drag from start to end with the left button down: a burst at each end, sparks between."""
    points = [
        (start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        for i in range(steps + 1)
    ]
    return ["mousemove", *start, "mousedown", 1, *Input.path_args(points), "mouseup", 1]


def press(x, y):
    """A click held long enough for the input worker, which samples the button once a tick."""
    return ["mousemove", x, y, "mousedown", 1, "sleep", 0.1, "mouseup", 1]


class StopsTest(PatternBackgroundCase):
    def drag_to_menu(self):
        """Sparks over the place where the menu will open, just before it opens."""
        left, top, right, bottom = self.known_menu[0]["rect"]
        self.input.xdotool(*drag((left - 250, top - 120), ((left + right) // 2, top + 10)))

    def test_1_animation_off(self):
        entries = self.learn_menu()
        self.assertEqual([e.checked for e in entries if e.text == "Анимация"], [True])
        self.drag_to_menu()
        self.choose_at_once("Анимация")
        with self.subTest("screen"):
            self.assert_screen(self.before, "'Анимация' off with sparks in the air")
        self.assert_no_new_sparks((400, 300))
        entries = self.choose("Анимация")
        self.assertEqual([e.checked for e in entries if e.text == "Анимация"], [False])

    def test_2_settings_let_the_sparks_in_flight_finish(self):
        self.drag_to_menu()
        self.choose_at_once("Настройки")
        window = self.wait_visible(SETTINGS_TITLE)
        with self.subTest("screen with the settings window"):
            self.assert_screen(
                self.before, "the sparks in flight when 'Настройки' opened", ignore=window["rect"]
            )
        self.click_control(window, 2)
        self.wait_gone(SETTINGS_TITLE)
        self.assert_screen(self.before, "the settings window hidden again")

    def test_3_window_repainting_under_the_sparks_keeps_its_own_picture(self):
        # Sparks cross its edges both ways: some with their centre inside and glow outside, some
        # the other way round; each repaint gives every pixel of the window a new colour.
        rect = (300, 180, 700, 480)
        painter = self.probe.start_window("painter", *rect)
        self.addCleanup(painter.close)
        script = drag((250, 330), (750, 330), steps=40)
        for x, y in [(300, 250), (700, 400), (500, 180), (450, 480), (300, 480)]:
            script += press(x, y)
        mover = self.input.start(*script, "mousemove", *self.REST)
        phase = painter.read()[0]["phase"]
        while mover.poll() is None:
            painter.command("paint")
            phase += 1
            time.sleep(0.05)
        painter.command("paint")
        phase += 1
        painter.wait_report(lambda report: report["phase"] == phase, f"the repaint {phase}")
        width, height = rect[2] - rect[0], rect[3] - rect[1]
        expected = self.before.with_picture(rect, pattern_rows(width, height, phase))
        self.assert_screen(
            expected, "a window repainting under the sparks and the screen around it"
        )

    def test_4_fatal_point_box_closed_with_ok(self):
        self.input.xdotool(
            *press(560, 600),
            *Input.path_args([(600, 620), (630, 640), (650, 650), (660, 660), (666, 666)]),
        )
        box = self.wait_visible(CAPTION)
        self.click_control(box, 1)
        self.wait_gone(CAPTION)
        with self.subTest("screen"):
            self.assert_screen(self.before, "the (666, 666) box closed with OK")
        entries = self.choose("Анимация")
        self.assertEqual([e.checked for e in entries if e.text == "Анимация"], [False])

    def test_5_exit_item(self):
        self.drag_to_menu()
        self.choose_at_once("Выход")
        self.assertEqual(self.program.wait_exit(), 0)
        self.assert_screen(self.before, "'Выход' with sparks in the air")


class StopsWithTheCloseBoxTest(PatternBackgroundCase):
    def test_close_box_of_the_settings_window(self):
        self.learn_menu()
        self.choose("Настройки")
        window = self.wait_visible(SETTINGS_TITLE)
        close = self.probe.caption_buttons(window["hwnd"])["close"]
        known = self.learn_window(window)
        # "Отмена" rather than Esc: a key reaches the window only once it has the focus.
        self.click_control(window, 2)
        self.wait_gone(SETTINGS_TITLE)

        # Into the window from beside it, so that it shows over sparks.
        _, top, right, bottom = window["rect"]
        middle = (top + bottom) // 2
        self.input.xdotool(*drag((right + 150, middle), (right - 100, middle - 40)))
        self.choose_at_once("Настройки")
        self.wait_shown(known, "the settings window")
        self.input.click(*centre(close))
        self.assertEqual(self.program.wait_exit(), 0)
        self.assert_screen(self.before, "the settings window's close box with sparks in the air")
