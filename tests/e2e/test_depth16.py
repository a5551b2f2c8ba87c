"""On a screen of 16 bits a point, where a glow's blended colours do not read back as written,
the sparks still show and leave every pixel as it was, round after round."""

import json
import os
import sys
import time

from desktop import poll
from program_case import PatternWindowCase

ROUNDS = 3
# The cursor stands here, and there between rounds; (666, 666) would open the program's box.
REST = PatternWindowCase.REST


def drag_with_clicks(mouse):
    """About 10 s of drags across the screen with the button down, each followed by a click
    held long enough for the program to see it; returns the running xdotool."""
    script = []
    for sweep in range(10):
        top = 60 + 60 * sweep
        path = [(60 + 20 * i, top + (i % 8) * 6) for i in range(45)]
        script += [
            "mousemove",
            *path[0],
            "mousedown",
            1,
            *mouse.path_args(path),
            "mouseup",
            1,
            "mousemove",
            980 - 90 * sweep,
            700 - 55 * sweep,
            "mousedown",
            1,
            "sleep",
            0.08,
            "mouseup",
            1,
            "sleep",
            0.05,
        ]
    return mouse.start(*script, "mousemove", *REST)


class Depth16Test(PatternWindowCase):
    def test_drags_with_clicks_show_sparks_and_leave_every_pixel_as_it_was(self):
        self.assertEqual(self.screen.grab().bpp, 2, "the session's screen is not of 16 bits")
        after = None

        def differences():
            nonlocal after
            after, changed = self.changes()
            return changed

        rounds = []
        for round_ in range(ROUNDS):
            # At 16 bits a few points of the pattern read as the spark colour.
            known = self.screen.sparks()
            mover = drag_with_clicks(self.input)
            most = 0
            while mover.poll() is None:
                most = max(most, len(self.screen.sparks() - known))
                time.sleep(0.02)
            # Every spark has gone dark and expired within a second of the cursor stopping.
            time.sleep(2)
            left = poll(differences, lambda changed: not changed, timeout=5, interval=0.5)
            rounds.append((most, {point: after.rgb(*point) for point in left[:6]}, len(left)))
            print(
                f"depth16 round {round_ + 1}: at most {most} spark pixels, {len(left)} pixels "
                f"left changed",
                file=sys.stderr,
            )
            if left:
                after.save_ppm(
                    (0, 0, after.width, after.height),
                    os.path.join(self.work_dir, f"round{round_ + 1}.ppm"),
                )

        for round_, (most, _, _) in enumerate(rounds, 1):
            self.assertGreater(
                most, 20, f"round {round_}: the drags and clicks made hardly any " "sparks"
            )
        self.assertEqual(
            [count for _, _, count in rounds],
            [0] * ROUNDS,
            "pixels left changed in each round (since the first), first of them "
            f"with their colours: {[colours for _, colours, _ in rounds]}",
        )
        paints = [json.loads(line) for line in (self.pattern.stdout.read() or b"").splitlines()]
        self.assertEqual(
            paints,
            [],
            "the pattern window was painted again, which would hide " "anything the sparks left",
        )
