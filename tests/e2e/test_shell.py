"""The tray icon, its menu, the About box, the settings window and "Выход", in one run."""

import os
import re

from desktop import SPARK_RGB, centre, changed_keys, export_registry, poll, prefix_files, wait_for
from program_case import ABOUT_TITLE, CONFIG, SETTINGS_TITLE, TIP, ProgramCase

MENU = ["Emberwisp", "-", "Настройки", "Анимация", "-", "Выход"]

DEFAULT_TEXTS = {
    1005: "60",
    1006: "2",
    1007: "0.5",
    1008: "64",
    1009: "4",
    1014: "20",
    1015: "50",
    1016: "0",
    1017: "3",
    1018: "0",
    1019: "8",
    1020: "-70",
    1021: "250",
    1022: "8",
    1023: "32",
    1024: "8",
    1025: "16",
    1026: "0",
    1027: "4",
    1028: "0",
    1029: "180",
    1030: "8",
    1031: "32",
    1032: "8",
    1043: "16",
}

ES_READONLY = 0x0800
BS_TYPEMASK = 0x000F
BS_DEFPUSHBUTTON = 0x0001

# Wine's own bookkeeping, which changes whatever program runs: the registry files the server
# saves (the registry itself is compared through `reg export`), and the volatile key where
# user32 caches system parameters for the session.
WINE_CHURN_FILES = re.compile(r"^(system|user|userdef)\.reg$")
WINE_CHURN_KEY = "HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters"


class ShellTest(ProgramCase):
    # Near the usage box's requests, and ignored like any other argument.
    ARGUMENTS = ("/h", "help", "-help", "/?x", "--help=1")

    @classmethod
    def before_start(cls):
        cls.files_before = prefix_files(os.environ["WINEPREFIX"])
        cls.beside_exe_before = sorted(os.listdir(os.path.dirname(CONFIG.exe)))
        cls.registry_before = export_registry("HKCU", cls.work_dir)

    def assert_menu(self, animation_checked, shown=None):
        """Checks what the menu shows (opening it unless shown) and closes it again."""
        menu, entries = shown or self.open_menu()
        self.close_menu(menu)
        self.assertEqual(
            [e.text if e.kind == "item" else "-" for e in entries], MENU, f"menu entries {entries}"
        )
        items = {e.text: e for e in entries if e.kind == "item"}
        widths = self.probe.menu_text_widths(list(items))
        for text, entry in items.items():
            weight = "bold" if text == "Emberwisp" else "normal"
            # OCR is blind to case and weight; the width of the drawn text is not.
            self.assertLessEqual(
                abs(entry.ink_width - widths[text][weight]),
                1,
                f"'{text}' is {entry.ink_width} points wide, drawn {weight} "
                f"it would be {widths[text][weight]} ({widths[text]})",
            )
        self.assertEqual(
            {text: entry.checked for text, entry in items.items()},
            {"Emberwisp": False, "Настройки": False, "Анимация": animation_checked, "Выход": False},
        )

    def assert_about_box(self):
        box = self.wait_visible(ABOUT_TITLE)
        self.addCleanup(self.close_about_box)
        controls = self.probe.children(box["hwnd"])
        texts = [c["text"] for c in controls]
        for text in [
            "Emberwisp Version 0.1.0a",
            "Команда проекта",
            "Организация",
            "Web site:",
            "OK",
        ]:
            self.assertIn(text, texts)
        address = [c for c in controls if c["id"] == 1005]
        self.assertEqual(len(address), 1, "edit 1005")
        self.assertEqual(address[0]["class"].lower(), "edit")
        self.assertRegex(address[0]["text"], r"^(https?://)?[\w-]+(\.[\w-]+)+(/\S*)?$")
        self.assertTrue(address[0]["style"] & ES_READONLY, "the web address is read-only")
        self.assert_texts_fit(box)
        return box

    def assert_centred(self, window):
        """Where a dialog first opens: in the middle of the work area, to the point (the dialog
        manager halves odd sizes down)."""
        left, top, right, bottom = window["rect"]
        area_left, area_top, area_right, area_bottom = self.probe.work_area()
        self.assertLessEqual(abs((left + right) - (area_left + area_right)), 1, window["rect"])
        self.assertLessEqual(abs((top + bottom) - (area_top + area_bottom)), 1, window["rect"])

    def assert_texts_fit(self, window):
        """Every text of the window shows whole at the dialogs' font."""
        measured = self.probe.text_fit(window["hwnd"])
        self.assertTrue(measured, "no control was measured")
        cut = [m for m in measured if m["need"] > m["room"]]
        self.maxDiff = None
        self.assertEqual(cut, [], "texts that do not fit their controls")

    def close_about_box(self):
        """Lets the next test start without the box, whether or not this one closed it."""
        box = self.visible(ABOUT_TITLE)
        if box:
            self.click_control(box, 1)
            self.wait_gone(ABOUT_TITLE)

    def test_01_starts_with_only_a_tray_icon_and_sparks_follow_the_cursor(self):
        self.assertEqual(self.program.visible_windows(self.probe), [])
        icons = self.probe.tray_icons()
        self.assertEqual([icon["tool"] for icon in icons], [TIP])
        self.assert_sparks_follow((400, 300))

    def test_02_right_button_release_opens_the_menu(self):
        x, y = centre(self.icon["rect"])
        self.input.xdotool("mousemove", x, y, "sleep", 0.1, "mousedown", 3)
        try:
            # The press alone opens nothing: ten looks over a second or so, where the release
            # opens the menu at once.
            for _ in range(10):
                self.assertIsNone(self.menu_window(), "the menu opened on the press")
        finally:
            self.input.xdotool("mouseup", 3)
        self.assert_menu(animation_checked=True, shown=self.read_shown_menu())

    def test_03_double_click_opens_the_about_box_once(self):
        self.input.click(*centre(self.icon["rect"]), repeat=2)
        box = self.assert_about_box()
        self.assert_centred(box)
        # Another window in front, then a second double-click: the open box comes to the front,
        # and no second box opens over it, so one OK closes it.
        self.input.click(*centre(self.icon["rect"]), button=3)
        self.close_menu(wait_for(self.menu_window, "the tray menu"))
        self.assertNotEqual(self.probe.foreground()["hwnd"], box["hwnd"], "the box stayed in front")
        self.input.click(*centre(self.icon["rect"]), repeat=2)
        wait_for(lambda: self.probe.foreground()["hwnd"] == box["hwnd"], "the box in front")
        boxes = [w for w in self.program.visible_windows(self.probe) if w["text"] == ABOUT_TITLE]
        self.assertEqual([w["hwnd"] for w in boxes], [box["hwnd"]])
        self.click_control(box, 1)
        self.wait_gone(ABOUT_TITLE)

    def test_04_item_emberwisp_opens_the_about_box(self):
        self.choose("Emberwisp")
        self.press_key_in(self.assert_about_box(), "Escape")
        self.wait_gone(ABOUT_TITLE)

    def test_05_settings_show_the_defaults_and_stop_new_sparks(self):
        self.choose("Настройки")
        window = self.wait_visible(SETTINGS_TITLE)
        self.addCleanup(lambda: (self.click_control(window, 2), self.wait_gone(SETTINGS_TITLE)))
        self.assert_centred(window)
        controls = self.controls(window)
        self.assertEqual(
            {i: controls[i]["text"] for i in DEFAULT_TEXTS if i in controls}, DEFAULT_TEXTS
        )
        self.assert_texts_fit(window)
        self.assertEqual(
            {i: controls[i]["checked"] for i in (1000, 1001, 1003)}, {1000: 0, 1001: 1, 1003: 1}
        )
        self.assertEqual({i: controls[i]["enabled"] for i in (1, 1004)}, {1: False, 1004: False})
        # The tray's notifications share their number with DM_SETDEFID: after all the tray
        # activity above, "Отмена" must still be the default button, so that Enter cancels.
        self.assertEqual(
            {i: controls[i]["style"] & BS_TYPEMASK for i in (1, 2)}, {1: 0, 2: BS_DEFPUSHBUTTON}
        )
        left, top, right, bottom = controls[1013]["client"]
        self.assertGreater((right - left) * (bottom - top), 0, "the swatch has no client area")

        def swatch_colours():
            frame = self.screen.grab()
            return {frame.rgb(x, y) for x in range(left, right) for y in range(top, bottom)}

        self.assertEqual(
            poll(swatch_colours, lambda colours: colours == {SPARK_RGB}),
            {SPARK_RGB},
            "colours of the swatch",
        )
        self.assert_no_new_sparks((750, 400))

    def test_06_each_way_of_hiding_the_settings_brings_the_sparks_back(self):
        def cancel_button(window):
            self.click_control(window, 2)

        def minimise_button(window):
            self.input.click(*centre(self.probe.caption_buttons(window["hwnd"])["minimize"]))

        def key(name):
            return lambda window: self.press_key_in(window, name)

        ways = [
            ("Esc", key("Escape")),
            ("Enter", key("Return")),
            ("Отмена", cancel_button),
            ("minimise", minimise_button),
        ]
        for index, (name, hide) in enumerate(ways):
            with self.subTest(name):
                self.choose("Настройки")
                hide(self.wait_visible(SETTINGS_TITLE))
                self.wait_gone(SETTINGS_TITLE)
                self.assertEqual(self.program.visible_windows(self.probe), [])
                self.assert_sparks_follow((300 + 120 * index, 450))
        self.assertEqual([icon["tool"] for icon in self.probe.tray_icons()], [TIP])

    def test_07_animation_item_stops_and_restarts_the_sparks(self):
        self.choose("Анимация")
        self.assert_no_new_sparks((500, 250))
        self.assert_menu(animation_checked=False)
        self.choose("Анимация")
        self.assert_sparks_follow((750, 300))
        self.assert_menu(animation_checked=True)

    def test_08_exit_item_ends_the_program_cleanly(self):
        self.choose("Выход")
        self.assertEqual(self.program.wait_exit(), 0)
        # What the user sees; Wine's shell would also drop the icon of a window that is gone.
        self.assertEqual(self.probe.tray_icons(), [])
        after = prefix_files(os.environ["WINEPREFIX"])
        changed = sorted(
            path
            for path in set(after) | set(self.files_before)
            if after.get(path) != self.files_before.get(path) and not WINE_CHURN_FILES.match(path)
        )
        self.assertEqual(changed, [])
        self.assertEqual(os.listdir(self.program_cwd), [])
        self.assertEqual(sorted(os.listdir(os.path.dirname(CONFIG.exe))), self.beside_exe_before)
        changed = changed_keys(self.registry_before, export_registry("HKCU", self.work_dir))
        self.assertEqual([key for key in changed if not key.startswith(WINE_CHURN_KEY)], [])
        machine = export_registry("HKLM\\Software", self.work_dir)
        mentions = [
            key
            for key, values in machine.items()
            if re.search("emberwisp|appwizard", "\n".join([key, *values]), re.I)
        ]
        self.assertEqual(mentions, [])
