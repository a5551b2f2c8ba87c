"""Windows under the sparks are never asked to paint, erase or redraw their frames by the
program, whether they stand still or animate themselves like a video."""

import time

from desktop import PatternWindow
from program_case import ProgramCase

ANIMATED = (150, 150, 450, 450)
STILL = (470, 150, 770, 450)


class RepaintTest(ProgramCase):

    @classmethod
    def start_drag_and_clicks(cls):
        """A drag with the button down across both windows, then a click held long enough for
        the program to see it on each; returns the running xdotool."""
        sweep = [(160 + 12 * i, 170 + 5 * (i % 50)) for i in range(50)]
        script = ["mousemove", *sweep[0], "mousedown", 1, *cls.input.path_args(sweep), "mouseup", 1]
        for x, y in [(300, 300), (620, 300), (200, 420), (700, 180)]:
            script += ["mousemove", x, y, "mousedown", 1, "sleep", 0.08, "mouseup", 1, "sleep", 0.2]
        return cls.input.start(*script)

    @classmethod
    def requests(cls):
        return {name: [r for r in window.read() if "asked" in r]
                for name, window in cls.windows.items()}

    @classmethod
    def before_start(cls):
        cls.windows = {
            "animated": PatternWindow(cls.probe.start("animator", "animated", *ANIMATED)),
            "still": PatternWindow(cls.probe.start("animator", "still", *STILL)),
        }
        # Without the program, the same mouse gets neither window a request.
        cls.start_drag_and_clicks().wait()
        cls.without_program = cls.requests()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        for window in cls.windows.values():
            window.close()

    def test_no_window_under_the_sparks_is_asked_to_paint(self):
        self.assertEqual(self.without_program, {"animated": [], "still": []},
                         "the windows were asked to paint without the program")
        before = self.requests()
        most = 0
        end = time.monotonic() + 8
        mover = None
        while time.monotonic() < end:
            if mover is None or mover.poll() is not None:
                mover = self.start_drag_and_clicks()
            most = max(most, len(self.screen.sparks()))
            time.sleep(0.02)
        mover.wait()
        time.sleep(1.5)
        self.assertGreater(most, 20, "the drag and the clicks made hardly any sparks")
        after = self.requests()
        asked = {name: after[name][len(before[name]):] for name in after}
        self.assertEqual(asked, {"animated": [], "still": []},
                         "the program made windows under the sparks paint again")
