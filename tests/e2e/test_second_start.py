"""A second start while the program runs with sparks in the air: it ends at once with code 0,
and the first carries on alone. Two animations on one screen would each save and write back
the other's sparks, so the drag of the trail test, run afterwards over the same background, also
shows that nothing of a second one is left.
"""

import os
import time

import test_trail
from desktop import Program, wait_for, zigzag
from program_case import CONFIG, TIP


class SecondStartTest(test_trail.TrailTest):
    # Named to run before the inherited drag test.
    def test_1_a_second_start_ends_at_once_and_leaves_the_first_running(self):
        mover = self.input.start_following(zigzag((500, 400)))
        try:
            wait_for(lambda: len(self.screen.sparks()) >= 3, "sparks along the cursor's path")
            started = time.monotonic()
            second = Program(
                CONFIG.exe, os.path.join(self.work_dir, "second_start.log"), self.program_cwd
            )
            self.addCleanup(second.kill)
            code = second.wait_exit(timeout=10)
            took = time.monotonic() - started
        finally:
            mover.wait()
        self.assertEqual(code, 0)
        self.assertLess(took, 1.0, "the second start took its time to end")
        self.assertIsNone(self.program.process.poll(), "the first program ended")
        self.assertEqual([icon["tool"] for icon in self.probe.tray_icons()], [TIP])
