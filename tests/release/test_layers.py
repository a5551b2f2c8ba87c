#!/usr/bin/env python3
"""The layer check (tools/check_layers.py) on small trees of its own: what it reports and what it
lets pass."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_layers  # noqa: E402


def faults_of(tree):
    """The check's report on a tree given as {path: text}."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        return check_layers.problems(root)


class LayerTest(unittest.TestCase):
    def test_includes_across_layers(self):
        # (including file, included file, whether it is a fault)
        cases = [
            ("engine/a.cpp", "present/b.h", True),
            ("engine/a.h", "platform/win32/b.h", True),
            ("present/a.cpp", "platform/b.h", True),
            ("present/a.cpp", "app/b.h", True),
            ("platform/test/a.cpp", "app/framework/b.h", True),
            ("platform/a.cpp", "res/b.h", True),
            ("app/a.cpp", "tests/b.h", True),
            ("engine/a.cpp", "bench/b.h", True),
            ("present/a.cpp", "engine/b.h", False),
            ("platform/win32/a.cpp", "present/b.h", False),
            ("app/a.cpp", "platform/win32/b.h", False),
            ("app/a.cpp", "res/b.h", False),
            ("tests/engine/a.cpp", "app/b.h", False),
            ("tools/a.cpp", "tests/workers/b.h", False),
        ]
        for including, included, fault in cases:
            with self.subTest(f"{including} -> {included}"):
                faults = faults_of({including: '#include "b.h"\n', included: ""})
                low, high = including.split("/")[0], included.split("/")[0]
                expected = (
                    [
                        f"{including}:1: {low}/ includes {included}, from the layer {high}/ "
                        f"above it"
                    ]
                    if fault
                    else []
                )
                self.assertEqual(faults, expected)

    def test_how_names_resolve(self):
        # The file beside the including one comes first; a name of no file (a system header) is
        # left out; a generated header counts as its template's.
        self.assertEqual(
            faults_of(
                {
                    "engine/a.cpp": '#include "b.h"\n#include "windows.h"\n',
                    "engine/b.h": "",
                    "app/b.h": "",
                }
            ),
            [],
        )
        self.assertEqual(
            len(faults_of({"engine/a.cpp": '  #  include "version.h"\n', "res/version.h.in": ""})),
            1,
        )
        self.assertEqual(
            faults_of({"present/a.cpp": '#include "win32/b.h"\n', "platform/win32/b.h": ""}),
            [
                "present/a.cpp:1: present/ includes platform/win32/b.h, "
                "from the layer platform/ above it"
            ],
        )

    def test_a_name_of_two_files(self):
        self.assertEqual(
            faults_of({"tests/a.cpp": '#include "b.h"\n', "engine/b.h": "", "app/b.h": ""}),
            ['tests/a.cpp:1: "b.h" is ambiguous: app/b.h, engine/b.h'],
        )

    def test_modules_that_include_each_other(self):
        tree = {
            "app/a.h": "",
            "app/a.cpp": '#include "a.h"\n#include "b.h"\n',
            "app/b.h": "",
            "app/b.cpp": '#include "b.h"\n#include "c.h"\n',
            "app/c.h": '#include "a.h"\n',
            "app/d.cpp": '#include "a.h"\n',
        }
        self.assertEqual(faults_of(tree), ["modules that include each other: app/a, app/b, app/c"])
        # A header and its own source are one module, not a cycle.
        self.assertEqual(faults_of({"engine/a.h": "", "engine/a.cpp": '#include "a.h"\n'}), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
