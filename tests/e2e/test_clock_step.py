"""A step of the wall clock, back or forward, neither stops nor hurries the sparks.

The Wine server and the program see a wall clock of their own (libfaketime through the
session's --faketime); the test steps it by rewriting the offset file while the cursor drags
sparks across a patterned window. The machine's clock is left alone.
"""

import time

from desktop import zigzag
from program_case import CONFIG, PatternBackgroundCase

# The longest stretch in which no spark may reach a new point while the cursor keeps moving. The
# program draws a frame every 17 ms; the watch reads the framebuffer about as often, and on a busy
# machine less often, so the bound leaves room for that, and none for a stall of seconds.
MOST_STILL = 0.5
# A spark pixel counts as new where none was seen for this long. Xvfb draws the pointer into the
# framebuffer, so pixels of sparks that stand still vanish under it and come back as it passes.
UNSEEN = 0.3
# Seconds into the drag, and the offset the wall clock then shows: 30 s back, then 30 s forward.
STEPS = [(1.5, "-30"), (3.5, "+0")]
DRAG_SECONDS = 5.5


class ClockStepTest(PatternBackgroundCase):
    FAKETIME = True

    @staticmethod
    def set_offset(offset):
        with open(CONFIG.faketime_file, "w", encoding="ascii") as file:
            file.write(offset + "\n")

    def test_sparks_go_on_through_steps_back_and_forward_and_leave_nothing(self):
        path = zigzag((512, 300))
        pending = list(STEPS)
        stepped = []
        changes = []
        last_seen = {}
        mover = None
        start = time.monotonic()
        try:
            while (now := time.monotonic()) - start < DRAG_SECONDS:
                if mover is None or mover.poll() is not None:
                    mover = self.input.start_following(path)
                if pending and now - start >= pending[0][0]:
                    self.set_offset(pending.pop(0)[1])
                    stepped.append(now)
                points = self.screen.sparks()
                if any(now - last_seen.get(point, -UNSEEN) >= UNSEEN for point in points):
                    changes.append(now)
                last_seen.update(dict.fromkeys(points, now))
                time.sleep(0.01)
            changes.append(now)
        finally:
            self.set_offset("+0")
            if mover:
                mover.wait()
        gaps = [(later - earlier, earlier - start) for earlier, later in zip(changes, changes[1:])]
        longest, at = max(gaps)
        self.assertLess(
            longest,
            MOST_STILL,
            f"no spark moved for {longest:.2f} s from {at:.2f} s into the drag; "
            f"the clock stepped at {[round(t - start, 2) for t in stepped]} s",
        )
        self.assertEqual(len(stepped), len(STEPS))

        self.input.move(*self.REST)
        time.sleep(2)
        self.assert_screen(self.before, "the screen after the sparks of the stepped drag")
