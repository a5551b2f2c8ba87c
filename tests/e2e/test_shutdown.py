"""Ends that do not come through the program's own menu: a quit posted from outside and the end
of the user's session. Each comes while sparks fly, and must end the program as "Выход" does:
exit code 0 and no icon left.

Wine's shell drops the icon of a window that is gone, so the icon check shows what the user sees
rather than that the program removed it itself.
"""

from desktop import wait_for, zigzag
from program_case import SETTINGS_TITLE, ProgramCase


class EndFromOutsideCase(ProgramCase):

    def hidden_settings_window(self):
        found = [w for w in self.program.windows(self.probe)
                 if w["class"] == "#32770" and w["text"] == SETTINGS_TITLE]
        self.assertEqual(len(found), 1, "the hidden settings window")
        return found[0]

    def end_while_sparks_fly(self, end):
        """Calls end() with the cursor moving and sparks on the screen, then checks the end."""
        window = self.hidden_settings_window()
        path = zigzag((400, 300))
        xs, ys = [p[0] for p in path], [p[1] for p in path]
        near = (min(xs) - 40, min(ys) - 40, max(xs) + 40, max(ys) + 40)
        mover = self.input.start_following(path)
        try:
            wait_for(lambda: len(self.screen.sparks(near)) >= 3, "sparks along the cursor's path")
            end(window)
        finally:
            mover.wait()
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.probe.tray_icons(), [])


class QuitFromOutsideTest(EndFromOutsideCase):

    def test_a_quit_posted_to_the_program_ends_it_with_code_0(self):
        # The window gets no message of its own: the loop simply ends. A code other than 0, so
        # that an exit code taken from the quit message instead of the program's end shows.
        self.end_while_sparks_fly(lambda window: self.assertTrue(
            self.probe.post_quit(window["hwnd"], 3), "the quit message was not posted"))


class EndOfSessionTest(EndFromOutsideCase):

    def test_log_off_ends_the_program(self):
        def log_off(window):
            # The program lets the session end, and is done when the last message returns:
            # Windows may end the process at any moment after it.
            self.assertEqual(self.probe.end_session(window["hwnd"]),
                             {"asked": True, "agreed": True, "told": True})
            self.assertEqual([w for w in self.program.windows(self.probe)
                              if w["class"] == "#32770"], [],
                             "the settings window outlived the end of the session")

        self.end_while_sparks_fly(log_off)
