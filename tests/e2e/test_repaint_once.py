"""A window that repaints itself once while a click's burst flies over it keeps its new picture:
no spark-shaped blot of its old colour is put back, round after round."""

import collections
import os
import time

from desktop import Screen, describe_points, poll, wait_for
from program_case import ProgramCase

WINDOW = (240, 160, 720, 560)
ROUNDS = 48
# Under Wine another program's paint reaches the display server whenever its window's surface is
# flushed, at any moment: one that lands between a piece's look and its write is seen by the look
# after the write and taken back. Only one that lands between the write and that look is lost:
# two requests sent back to back, unless the program is put aside between them, as on a machine
# busy with the whole test run. That left a blot in 1 of about 600 rounds, 1 of 96 in a full run,
# so two rounds are let pass, and every blot is printed. Before the look after the write, one to
# four rounds in 48 left a blot, and 40 in 48 when drawing pixel by pixel.
RESIDUAL = 2
# A burst's sparks live at most 48 ticks, under a second.
SPARKS_GONE = 1.2


def wrong_points(frame, rect, rgb):
    """The points of rect whose colour is not rgb, in a capture's frame."""
    left, top, right, _ = rect
    expected = bytes(rgb) * (right - left)
    wrong = []
    for y, row in enumerate(frame.rows(rect), top):
        if row != expected:
            wrong += [(x, y) for x in range(left, right) if frame.rgb(x, y) != rgb]
    return wrong


class RepaintOnceTest(ProgramCase):
    @classmethod
    def before_start(cls):
        cls.flasher = cls.probe.start_window("flasher", *WINDOW)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.flasher.close()

    def test_each_round_ends_with_the_whole_window_in_its_new_colour(self):
        inner = (WINDOW[0] + 60, WINDOW[1] + 60, WINDOW[2] - 60, WINDOW[3] - 60)
        blots = []
        most = 0
        for n in range(ROUNDS):
            # Here and there over the window, so that every round's burst covers new ground.
            x = inner[0] + (n * 97) % (inner[2] - inner[0])
            y = inner[1] + (n * 61) % (inner[3] - inner[1])
            self.input.xdotool(
                "mousemove", x, y, "sleep", 0.05, "mousedown", 1, "sleep", 0.08, "mouseup", 1
            )
            clicked = time.monotonic()
            report = self.flasher.wait_report(
                lambda r, n=n: r.get("flashed") == n + 1, f"the window's repaint of round {n + 1}"
            )
            most = max(most, len(self.screen.sparks(WINDOW)))
            rgb = (report["r"], report["g"], report["b"])
            time.sleep(max(0.0, clicked + SPARKS_GONE - time.monotonic()))
            # Without the pointer; the window never repaints again by itself, so what is wrong
            # now stays wrong.
            wrong = poll(
                lambda rgb=rgb: wrong_points(Screen.capture(), WINDOW, rgb),
                lambda points: not points,
                timeout=1.5,
                interval=0.3,
            )
            if wrong:
                blots.append((n + 1, len(wrong)))
                frame = Screen.capture()
                colours = collections.Counter(frame.rgb(*p) for p in wrong)
                print(
                    f"round {n + 1}, window now {rgb}: {describe_points(wrong)}; "
                    f"colours {colours.most_common(6)}"
                )
                frame.save_ppm(WINDOW, os.path.join(self.work_dir, f"round_{n + 1}.ppm"))
                # The next round starts from a whole window again.
                self.flasher.repaint()
        print(f"{len(blots)} of {ROUNDS} rounds left a blot: {blots}")
        self.assertGreater(most, 0, "no spark was seen over the window")
        self.assertLessEqual(
            len(blots),
            RESIDUAL,
            f"rounds that left a blot of the window's old " f"colour (round, pixels): {blots}",
        )
