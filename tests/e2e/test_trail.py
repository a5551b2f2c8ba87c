"""Sparks leave nothing behind: every pixel they covered shows what it showed before."""

import json
import time

from desktop import poll
from program_case import PatternWindowCase


class TrailTest(PatternWindowCase):
    def test_drag_and_clicks_leave_every_pixel_as_it_was(self):
        # A drag, then clicks here and there, then back to rest.
        drag = [(150 + 12 * i, 150 + 7 * i) for i in range(50)]
        script = ["mousemove", *drag[0], "mousedown", 1, *self.input.path_args(drag), "mouseup", 1]
        for x, y in [(300, 550), (820, 200), (600, 620), (90, 700), (1000, 40)]:
            script += ["mousemove", x, y, "sleep", 0.15, "click", 1, "sleep", 0.3]
        actions = self.input.start(*script, "mousemove", *self.REST)
        most = 0
        while actions.poll() is None:
            most = max(most, len(self.screen.sparks()))
            time.sleep(0.02)
        self.assertGreater(most, 20, "the drag and the clicks made hardly any sparks")

        # The cursor stands still from here on; every spark has gone dark and expired within
        # a second, so two are plenty.
        time.sleep(2)
        left = poll(lambda: self.changes()[1], lambda changed: not changed, timeout=5, interval=0.5)
        self.assertEqual(len(left), 0, f"pixels left changed, first of them: {left[:20]}")
        paints = [json.loads(line) for line in (self.pattern.stdout.read() or b"").splitlines()]
        self.assertEqual(
            paints,
            [],
            "the pattern window was painted again, which would hide " "anything the sparks left",
        )
