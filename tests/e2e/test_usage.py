"""The usage box: each way of asking for it shows the box alone, with no icon and no sparks, and
the program ends with code 0 once it is closed. That other arguments are ignored shows in the
shell tests, which start the program with arguments close to these."""

import os
import unittest

from desktop import Input, Probe, Program, centre, wait_for
from program_case import CONFIG, SETTINGS_TITLE

ASKS = [["/?"], ["-?"], ["/help"], ["-h"], ["--help"], ["/overlay", "--HELP"]]


class UsageTest(unittest.TestCase):
    def test_each_request_shows_the_box_and_ends_with_code_0(self):
        probe, mouse = Probe(CONFIG.probe), Input()
        wait_for(lambda: probe.taskbar()["tray"], "the desktop's taskbar window")
        for index, arguments in enumerate(ASKS):
            with self.subTest(" ".join(arguments)):
                cwd = os.path.join(CONFIG.work_dir, f"usage{index}.cwd")
                os.mkdir(cwd)
                program = Program(
                    CONFIG.exe, os.path.join(CONFIG.work_dir, f"usage{index}.log"), cwd, arguments
                )
                self.addCleanup(program.kill)
                box = wait_for(
                    lambda: next(
                        (w for w in program.visible_windows(probe) if w["class"] == "#32770"), None
                    ),
                    "the usage box",
                )
                self.assertEqual(box["text"], "Emberwisp")
                controls = probe.children(box["hwnd"])
                text = "\n".join(c["text"] for c in controls if c["class"] == "Static")
                self.assertIn("/screen", text)
                self.assertIn("/overlay", text)
                # No line wraps, so the descriptions stay one column beside the switches.
                fit = [f for f in probe.text_fit(box["hwnd"]) if f["class"] == "Static"]
                self.assertTrue(fit, "the box's text was not measured")
                self.assertLessEqual(
                    max(f["width"] for f in fit),
                    min(f["boxWidth"] for f in fit),
                    "a line of the box wraps",
                )
                self.assertEqual(probe.tray_icons(), [])
                self.assertNotIn(SETTINGS_TITLE, [w["text"] for w in program.windows(probe)])
                mouse.click(*centre(next(c for c in controls if c["id"] == 1)["rect"]))
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(os.listdir(cwd), [])
