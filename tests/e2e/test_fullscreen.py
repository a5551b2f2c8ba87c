"""A fullscreen program in front: no spark over it, and the sparks back once it has gone.

Wine's shell always reports that notifications may show, so the program can only tell from the
foreground window: the probe's fullscreen window covers the whole screen and takes the
foreground when it shows.
"""

import time

from desktop import Input, Screen, describe_points, pattern_rows, wait_for, zigzag
from program_case import PatternBackgroundCase
from test_stops import drag, press


class FullscreenTest(PatternBackgroundCase):
    def test_sparks_pause_while_a_fullscreen_window_is_in_front(self):
        fullscreen = self.probe.start_window("fullscreen")
        self.addCleanup(fullscreen.close)
        whole = (0, 0, self.before.width, self.before.height)

        mover = self.input.start(
            *drag((150, 200), (850, 450), steps=60), *press(500, 300), *press(300, 500)
        )
        wait_for(lambda: len(self.screen.sparks()) > 20, "sparks in the air")
        fullscreen.command("show")
        shown = fullscreen.wait_report(
            lambda report: "painted" in report, "the fullscreen window to paint itself"
        )
        self.assertTrue(shown["foreground"], "the fullscreen window is not in the foreground")
        picture = self.before.with_picture(whole, pattern_rows(whole[2], whole[3], shown["phase"]))
        with self.subTest("the sparks in the air when it came to the front"):
            self.assert_screen(picture, "sparks over the fullscreen window", rect=whole)
        mover.wait()

        # Moves and clicks all over it; every look at the screen must show only its picture.
        script = Input.path_args(zigzag((500, 350), width=600, height=300, steps=64))
        for x, y in [(200, 150), (800, 600), (500, 400), (100, 700)]:
            script += press(x, y)
        mover = self.input.start(*script)
        worst, looks = [], 0
        while mover.poll() is None:
            # The framebuffer at once for spark centres, then a capture without the pointer.
            sparks = self.screen.sparks()
            after = Screen.capture()
            changed = after.differences(picture, whole)
            looks += 1
            worst = max(worst, changed, list(sparks), key=len)
        self.assertGreater(looks, 3)
        with self.subTest("moves and clicks over it"):
            if worst:
                self.fail(
                    f"moving and clicking over the fullscreen window, worst of {looks} "
                    f"looks: {describe_points(worst)}"
                )

        fullscreen.close()
        self.input.move(*self.REST)
        time.sleep(0.5)
        foreground = self.probe.foreground()
        try:
            self.assert_sparks_follow((400, 300))
        except AssertionError as error:
            raise AssertionError(f"{error}; in the foreground: {foreground}") from None
        self.input.move(*self.REST)
        self.assert_screen(self.before, "the desktop after the fullscreen window")
