"""On an X screen of each depth the program keeps running through mouse movement and clicks,
shows its sparks where a way to show them exists and leaves the screen as it was. They are drawn
on the screen where the probe, of the program's word size, survives a flip onto it, and shown on
the layer where it does not: 64-bit Wine 8 dies of a flip at depths 15 and 30. At 8 bits, a
palette, there is no way: Wine shows each layer window whole, black where no spark is, over the
windows below."""

import os
import sys
import time

from desktop import poll
from program_case import PatternWindowCase

# Where the sparks show nowhere.
NOTHING_DEPTHS = {8}
ROUNDS = 2
# Where the drags and clicks throw sparks, and where they are counted.
AREA = (100, 80, 940, 640)


def drags_with_clicks(mouse, rest):
    """About 2 s of drags with the button down, each followed by a click held long enough for
    the program to see it; returns the running xdotool."""
    script = []
    for sweep in range(3):
        top = 150 + 140 * sweep
        path = [(160 + 25 * i, top + (i % 6) * 8) for i in range(28)]
        click = (800 - 200 * sweep, 560 - 120 * sweep)
        script += ["mousemove", *path[0], "mousedown", 1, *mouse.path_args(path), "mouseup", 1]
        script += ["mousemove", *click, "mousedown", 1, "sleep", 0.08, "mouseup", 1, "sleep", 0.1]
    return mouse.start(*script, "mousemove", *rest)


class DepthsTest(PatternWindowCase):
    def test_sparks_show_where_they_can_and_leave_the_screen_as_it_was(self):
        depth = int(os.environ["WINE_SESSION_DEPTH"])
        flip_survives = self.probe.ask("flip")[0]["survived"]
        after = None

        def differences(rect=None):
            nonlocal after
            after, changed = self.changes(rect)
            return changed

        rounds = []
        for round_ in range(ROUNDS):
            mover = drags_with_clicks(self.input, self.REST)
            most = 0
            while mover.poll() is None:
                most = max(most, len(differences(AREA)))
            # Every spark has gone dark and expired within a second of the cursor stopping.
            time.sleep(1.5)
            left = poll(differences, lambda changed: not changed, timeout=5, interval=0.5)
            rounds.append((most, len(left)))
            if left:
                after.save_ppm(
                    (0, 0, after.width, after.height),
                    os.path.join(self.work_dir, f"round{round_ + 1}.ppm"),
                )
        layers = [w for w in self.program.windows(self.probe) if w["class"] == "EmberwispLayer"]
        crashes = [w for w in self.probe.windows() if w["exe"].lower() == "winedbg.exe"]
        way = "layer" if layers else "screen"
        print(
            f"depth {depth}: the probe's flip {'survived' if flip_survives else 'died'}, "
            f"{len(layers)} layer windows; per round, points changed at most and left changed: "
            f"{rounds}",
            file=sys.stderr,
        )

        self.assertEqual(crashes, [], "Wine's crash dialog is up")
        self.assertIsNone(self.program.process.poll(), "the program ended")
        self.assertEqual(way, "screen" if flip_survives or depth in NOTHING_DEPTHS else "layer")
        for round_, (most, _) in enumerate(rounds, 1):
            if depth in NOTHING_DEPTHS:
                self.assertEqual(most, 0, f"round {round_}: points changed where nothing shows")
            else:
                self.assertGreater(most, 50, f"round {round_}: hardly any spark showed")
        self.assertEqual([left for _, left in rounds], [0] * ROUNDS, "pixels left changed")
