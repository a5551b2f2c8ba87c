"""A change of resolution while a drag throws sparks, and back: the desktop and the window below
repaint themselves at each change, and every round ends with the screen as it was."""

import os
import time

from desktop import Input, Screen, describe_points, poll
from program_case import PatternBackgroundCase

ROUNDS = 20
# As for a window's repaint (test_repaint_once.py), a paint between a piece's look and its write
# is taken back. What is left comes from Wine: while the desktop changes size, a read of the
# screen that no longer fits inside it is answered from a copy that leaves out the windows on it,
# so a frame can see black where a window shows. Its glow is then drawn over black (a blot point
# was 13 % of the spark colour, flipped onto the window's colour) and its looks agree with its
# copy. That was seen in 2 of about 500 round trips, so one in 20 is let pass, and every one is
# printed. The program before the look at a write-back left 7 in 20, and before the look after
# the write one in 40.
RESIDUAL = 1
SMALL = (800, 600)


def drag_script(n):
    """A drag back and forth across the screen's middle with the button down, about 1.6 s long;
    each round starts elsewhere."""
    top = 150 + (n * 37) % 300
    points = [(100 + (i * 29) % 800, top + (i * 13) % 200) for i in range(80)]
    return ["mousemove", *points[0], "mousedown", 1, *Input.path_args(points), "mouseup", 1]


class DisplayChangeTest(PatternBackgroundCase):
    def test_each_round_trip_leaves_the_screen_as_it_was(self):
        full = (self.before.width, self.before.height)
        blots = []
        for n in range(ROUNDS):
            mover = self.input.start(*drag_script(n), "mousemove", *self.REST)
            time.sleep(0.3 + 0.05 * (n % 6))
            changed = self.probe.ask("display", *SMALL)[0]
            self.assertEqual((changed["width"], changed["height"]), SMALL, changed)
            time.sleep(0.1 * (n % 4))
            back = self.probe.ask("display", *full)[0]
            self.assertEqual((back["width"], back["height"]), full, back)
            mover.wait()
            time.sleep(1.2)
            left = poll(
                lambda: Screen.capture().differences(self.before, self.above_taskbar),
                lambda points: not points,
                timeout=3,
                interval=0.3,
            )
            if left:
                blots.append((n + 1, len(left)))
                capture = Screen.capture()
                colours = {point: capture.rgb(*point) for point in left[:4]}
                print(f"round {n + 1}: {describe_points(left)}; colours {colours}")
                capture.save_ppm(
                    (0, 0, capture.width, capture.height),
                    os.path.join(self.work_dir, f"round_{n + 1}.ppm"),
                )
                self.background.repaint()
        print(f"{len(blots)} of {ROUNDS} round trips left a blot: {blots}")
        self.assertLessEqual(
            len(blots), RESIDUAL, f"round trips that left points changed (round, pixels): {blots}"
        )
