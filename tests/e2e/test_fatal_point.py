"""The point (666, 666) and its message box; then the settings window's close box."""

from desktop import centre
from program_case import SETTINGS_TITLE, ProgramCase

CAPTION = "Критическая ошибка!"
TEXT = (
    '"...Lasciate ogne speranza, voi ch\'intrate..."\r\n\t\t\tМракослов\r\n\r\n'
    "Немедленно перезагрузите компьютер!"
)


class FatalPointTest(ProgramCase):
    def test_1_the_point_shows_the_message_box_and_closing_it_stops_the_sparks(self):
        self.assert_sparks_follow((400, 300))
        # The cursor comes to rest on the point; the input worker samples it at its next tick.
        self.input.follow([(640, 640), (650, 650), (660, 660), (666, 666)])
        box = self.wait_visible(CAPTION)
        statics = [c["text"] for c in self.probe.children(box["hwnd"]) if c["class"] == "Static"]
        self.assertIn(TEXT, statics)
        self.click_control(box, 1)
        self.wait_gone(CAPTION)
        self.assert_no_new_sparks((400, 300))
        menu, entries = self.open_menu()
        self.close_menu(menu)
        self.assertEqual(
            [e.checked for e in entries if e.text == "Анимация"],
            [False],
            "the check mark of 'Анимация' after the message box",
        )

    def test_2_close_box_of_the_settings_window_ends_the_program(self):
        self.choose("Настройки")
        window = self.wait_visible(SETTINGS_TITLE)
        self.input.click(*centre(self.probe.caption_buttons(window["hwnd"])["close"]))
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.probe.tray_icons(), [])


class ExitWithTheMessageBoxOpenTest(ProgramCase):
    def test_exit_item_ends_the_program_while_the_box_holds_the_engine(self):
        # The input worker waits in the box with the engine lock held and cannot stop; the
        # program must end anyway, with exit code 0 and its icon gone.
        self.input.follow([(650, 650), (660, 660), (666, 666)])
        self.wait_visible(CAPTION)
        self.choose("Выход")
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.probe.tray_icons(), [])
        self.assertFalse(self.visible(CAPTION), "the message box outlived the program")
