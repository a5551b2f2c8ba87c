#!/usr/bin/env python3
"""make test's own count: the lines of ctest and of Python's unittest that each step reads
(tools/test_step.py), as those programs print them, give the counts of its last line."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import test_step  # noqa: E402

# ctest 3.25's lines for each outcome, as it printed them for a project with one test of each
# (its dots fill up to the longest name).
CTEST = """Test project /tmp/t/b
    Start 1: a_pass
1/8 Test #1: a_pass ..................   Passed    0.01 sec
2/8 Test #2: b_fail ..................***Failed    0.01 sec
3/8 Test #6: f_disabled ..............***Not Run (Disabled)   0.00 sec
Unable to find executable: /nonexistent/x
4/8 Test #7: g_missing ...............***Not Run   0.00 sec
5/8 Test #3: c_skip ..................***Skipped   0.01 sec
6/8 Test #5: e_segv ..................***Exception: SegFault  0.01 sec
  7/8 Test  #8: h_long_name ...   Passed    0.00 sec
8/8 Test #4: d_timeout ...............***Timeout   1.00 sec
43% tests passed, 4 tests failed out of 7
"""

# A Python test that ctest runs, and shows the output of when it fails: one test, not five.
CTEST_OF_PYTHON = """1/1 Test #12: e2e_shell ***Failed   95.11 sec
test_01 (test_shell.ShellTest.test_01) ... ok
Ran 5 tests in 66.357s

FAILED (failures=1)
"""


def counted(text):
    counts = test_step.Counts()
    failed = [name for name in map(counts.read, text.splitlines(keepends=True)) if name]
    return (counts.passed, counts.failed, counts.skipped), failed


class CountTest(unittest.TestCase):
    def test_each_outcome_of_ctest(self):
        self.assertEqual(
            counted(CTEST),
            (
                (2, 4, 2),
                [
                    "b_fail (***Failed)",
                    "g_missing (***Not Run)",
                    "e_segv (***Exception: SegFault)",
                    "d_timeout (***Timeout)",
                ],
            ),
        )

    def test_python_checks(self):
        cases = [
            ("Ran 3 tests in 0.2s\n\nOK\n", (3, 0, 0)),
            ("Ran 4 tests in 0.2s\n\nOK (skipped=1)\n", (3, 0, 1)),
            ("Ran 6 tests in 1.0s\n\nFAILED (failures=1, errors=2, skipped=1)\n", (2, 3, 1)),
            # Two runs in one step, as make dist runs both release checks.
            ("Ran 2 tests in 0.2s\n\nOK\nRan 3 tests in 0.0s\n\nFAILED (errors=1)\n", (4, 1, 0)),
            ("OK\n", (0, 0, 0)),
        ]
        for text, expected in cases:
            with self.subTest(text):
                self.assertEqual(counted(text)[0], expected)

    def test_a_failed_python_test_under_ctest_counts_once(self):
        self.assertEqual(counted(CTEST_OF_PYTHON), ((0, 1, 0), ["e2e_shell (***Failed)"]))

    def test_the_summary_line(self):
        self.assertEqual(test_step.tally(5, 0, 0), "5 passed, 0 failed")
        self.assertEqual(test_step.tally(5, 1, 2), "5 passed, 1 failed, 2 skipped")


if __name__ == "__main__":
    unittest.main(verbosity=2)
