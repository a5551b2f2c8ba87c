"""Windows under the sparks are never asked to paint, erase or redraw their frames by the
program, whether they stand still or animate themselves like a video."""

import time

from desktop import PatternWindow
from program_case import ProgramCase

ANIMATED = (150, 150, 450, 450)
STILL = (470, 150, 770, 450)


def start_drag_and_clicks(mouse):
    """A drag with the button down across both windows, then a click held long enough for the
    program to see it on each; returns the running xdotool."""
    sweep = [(160 + 12 * i, 170 + 5 * (i % 50)) for i in range(50)]
    script = ["mousemove", *sweep[0], "mousedown", 1, *mouse.path_args(sweep), "mouseup", 1]
    for x, y in [(300, 300), (620, 300), (200, 420), (700, 180)]:
        script += ["mousemove", x, y, "mousedown", 1, "sleep", 0.08, "mouseup", 1, "sleep", 0.2]
    return mouse.start(*script)


def paint_requests(windows):
    """Every paint, erase or frame request each window has reported so far."""
    return {name: [r for r in window.read() if "asked" in r] for name, window in windows.items()}


def watch_drags(mouse, screen, seconds):
    """Drags and clicks over both windows for the given time; the most spark pixels seen."""
    most = 0
    end = time.monotonic() + seconds
    mover = None
    while time.monotonic() < end:
        if mover is None or mover.poll() is not None:
            mover = start_drag_and_clicks(mouse)
        most = max(most, len(screen.sparks()))
        time.sleep(0.02)
    mover.wait()
    return most


class RepaintTest(ProgramCase):
    @classmethod
    def before_start(cls):
        cls.windows = {
            "animated": PatternWindow(cls.probe.start("animator", "animated", *ANIMATED)),
            "still": PatternWindow(cls.probe.start("animator", "still", *STILL)),
        }
        # Without the program, the same mouse gets neither window a request.
        start_drag_and_clicks(cls.input).wait()
        cls.without_program = paint_requests(cls.windows)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        for window in cls.windows.values():
            window.close()

    def test_no_window_under_the_sparks_is_asked_to_paint(self):
        self.assertEqual(
            self.without_program,
            {"animated": [], "still": []},
            "the windows were asked to paint without the program",
        )
        before = paint_requests(self.windows)
        most = watch_drags(self.input, self.screen, 8)
        time.sleep(1.5)
        self.assertGreater(most, 20, "the drag and the clicks made hardly any sparks")
        after = paint_requests(self.windows)
        asked = {name: after[name][len(before[name]) :] for name in after}
        self.assertEqual(
            asked,
            {"animated": [], "still": []},
            "the program made windows under the sparks paint again",
        )
