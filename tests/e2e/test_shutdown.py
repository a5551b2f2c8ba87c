"""Ends that do not come through the program's own menu: a quit posted from outside, the end of
the user's session, and a request to close (taskkill without /f, as installers and other programs
ask a program to end). Each comes while sparks fly, and must end the program as "Выход" does,
within a second: exit code 0, no icon left and no spark left on the screen.

Wine's shell drops the icon of a window that is gone, so the icon check shows what the user sees
rather than that the program removed it itself.
"""

import subprocess
import time

from desktop import wait_for, zigzag
from program_case import SETTINGS_TITLE, PatternBackgroundCase


def close_request(window):
    """taskkill without /f: WM_CLOSE to each top-level window of the process that owns window.
    The process is named by its id: Wine 8's taskkill does not find a 64-bit program by its name
    ("/im emberwisp.exe" ends with "could not find process")."""
    subprocess.run(
        ["wine", "taskkill", "/pid", str(window["pid"])],
        check=True,
        timeout=60,
        stdout=subprocess.DEVNULL,
    )


class EndFromOutsideCase(PatternBackgroundCase):
    def settings_window(self):
        found = [
            w
            for w in self.program.windows(self.probe)
            if w["class"] == "#32770" and w["text"] == SETTINGS_TITLE
        ]
        self.assertEqual(len(found), 1, "the settings window")
        return found[0]

    def end_and_check(self, end, window):
        """Calls end(window); the program must end as by "Выход", within a second of it."""
        end(window)
        ended_at = time.monotonic()
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertLess(time.monotonic() - ended_at, 1.0, "the program took its time to end")
        self.assertEqual(self.probe.tray_icons(), [])
        self.assert_screen(self.before, "the end from outside with sparks in the air")

    def end_while_sparks_fly(self, end):
        """Ends the program with the cursor moving and sparks on the screen."""
        path = zigzag((400, 300))
        xs, ys = [p[0] for p in path], [p[1] for p in path]
        near = (min(xs) - 40, min(ys) - 40, max(xs) + 40, max(ys) + 40)
        mover = self.input.start_following(path * 3)
        try:
            wait_for(lambda: len(self.screen.sparks(near)) >= 3, "sparks along the cursor's path")
            self.end_and_check(end, self.settings_window())
        finally:
            mover.wait()


class QuitFromOutsideTest(EndFromOutsideCase):
    def test_a_quit_posted_to_the_program_ends_it_with_code_0(self):
        # The window gets no message of its own: the loop simply ends. A code other than 0, so
        # that an exit code taken from the quit message instead of the program's end shows.
        self.end_while_sparks_fly(
            lambda window: self.assertTrue(
                self.probe.post_quit(window["hwnd"], 3), "the quit message was not posted"
            )
        )


class EndOfSessionTest(EndFromOutsideCase):
    def test_log_off_ends_the_program(self):
        def log_off(window):
            # The program lets the session end, and is done when the last message returns:
            # Windows may end the process at any moment after it.
            self.assertEqual(
                self.probe.end_session(window["hwnd"]),
                {"asked": True, "agreed": True, "told": True},
            )
            self.assertEqual(
                [w for w in self.program.windows(self.probe) if w["class"] == "#32770"],
                [],
                "the settings window outlived the end of the session",
            )

        self.end_while_sparks_fly(log_off)


class CloseRequestTest(EndFromOutsideCase):
    def test_a_close_request_ends_the_program_with_its_window_hidden(self):
        self.end_while_sparks_fly(close_request)


class CloseRequestWhileShownTest(EndFromOutsideCase):
    def test_a_close_request_ends_the_program_with_its_window_shown(self):
        self.choose("Настройки")
        window = self.wait_visible(SETTINGS_TITLE)
        self.end_and_check(close_request, window)
