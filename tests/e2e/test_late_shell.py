"""A start before the shell takes icons, as at log-on: the icon comes as soon as it does."""

import json
import select

from program_case import TIP, ProgramCase

REFUSING_SECONDS = 3


class LateShellTest(ProgramCase):
    @classmethod
    def before_start(cls):
        cls.tray = cls.probe.start("busy-tray", str(REFUSING_SECONDS))
        ready, _, _ = select.select([cls.tray.stdout], [], [], 30)
        placed = json.loads(cls.tray.stdout.readline()) if ready else None
        if placed != {"first": True}:
            raise AssertionError(f"the stand-in tray is not the one icons go to: {placed}")

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.tray.stdin.close()
        cls.tray.wait(30)

    def test_the_icon_comes_once_the_shell_takes_it(self):
        # The fixture has already waited for the icon; the stand-in has gone by then.
        self.assertEqual(self.tray.wait(30), 0)
        refused = json.loads(self.tray.stdout.readline())["refused"]
        self.assertGreaterEqual(refused, 2, "the program did not try again after the first add")
        self.assertEqual([icon["tool"] for icon in self.probe.tray_icons()], [TIP])
