"""The settings window's colour chooser, and the tray after an About box closed by a key sent to
its window, in one run."""

from desktop import centre, poll
from program_case import ABOUT_TITLE, SETTINGS_TITLE, ProgramCase

CHOOSER_TITLE = "Color"
SWATCH = 1013
WS_EX_APPWINDOW = 0x00040000


class DialogsTest(ProgramCase):
    def open_settings(self):
        self.choose("Настройки")
        window = self.wait_visible(SETTINGS_TITLE)
        self.addCleanup(self.close_settings)
        return window

    def close_settings(self):
        window = self.visible(SETTINGS_TITLE)
        if window:
            self.click_control(window, 2)
            self.wait_gone(SETTINGS_TITLE)

    def choosers(self):
        return [w for w in self.program.visible_windows(self.probe) if w["text"] == CHOOSER_TITLE]

    def test_1_colour_chooser_is_modal_to_the_settings_window(self):
        settings = self.open_settings()
        for name, button in (("OK", 1), ("Cancel", 2)):
            with self.subTest(name):
                self.click_control(settings, SWATCH)
                chooser = self.wait_visible(CHOOSER_TITLE)
                self.assertEqual(chooser["owner"], settings["hwnd"], "the chooser's owner")
                for axis in (0, 1):
                    self.assertLessEqual(
                        abs(sum(chooser["rect"][axis::2]) - sum(settings["rect"][axis::2])),
                        1,
                        f"the chooser {chooser['rect']} is not centred on the settings window "
                        f"{settings['rect']}",
                    )
                self.assertFalse(chooser["exstyle"] & WS_EX_APPWINDOW, hex(chooser["exstyle"]))
                self.probe.wait_for_taskbar()
                buttons = self.probe.taskbar_buttons()
                self.assertIn(settings["hwnd"], buttons)
                self.assertNotIn(chooser["hwnd"], buttons, "the chooser has a taskbar button")
                self.assertFalse(
                    self.visible(SETTINGS_TITLE)["enabled"],
                    "the settings window can be used under the chooser",
                )
                # The chooser's button is clicked after a second click on the swatch, in the same
                # input queue: once no chooser shows, the second click has been handled too.
                self.click_control(settings, SWATCH)
                self.click_control(chooser, button)
                self.assertEqual(
                    poll(self.choosers, lambda shown: not shown),
                    [],
                    "a chooser still shows: the second click opened another",
                )
                self.assertTrue(self.visible(SETTINGS_TITLE)["enabled"])

    def test_2_tray_works_after_the_about_box_got_a_sent_escape(self):
        self.input.click(*centre(self.icon["rect"]), repeat=2)
        self.send_key_to(self.wait_visible(ABOUT_TITLE), "Escape")
        self.wait_gone(ABOUT_TITLE)
        self.open_settings()
        self.close_settings()
        self.input.click(*centre(self.icon["rect"]), repeat=2)
        box = self.wait_visible(ABOUT_TITLE)
        self.click_control(box, 1)
        self.wait_gone(ABOUT_TITLE)
