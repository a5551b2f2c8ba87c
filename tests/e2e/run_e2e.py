#!/usr/bin/env python3
"""Runs one group of end-to-end tests of emberwisp.exe in a Wine session of its own.

    run_e2e.py --exe EMBERWISP.EXE --probe EMBERWISP_PROBE.EXE [--work-dir DIR] GROUP

GROUP names the module test_GROUP.py (shell, trail, fatal_point, ...). The script starts
tools/wine_session.sh with a framebuffer directory and runs itself again inside it, in a session
for each depth where the group has several (DEPTHS). What the
tests leave (the program's output, the last menu picture) stays in a directory under DIR when a
test fails, and is removed otherwise.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(os.path.dirname(HERE))
INNER = "EMBERWISP_E2E_WORK"
SCREEN_SIZE = "1024x768"
# Groups that run on a composited X screen, with Wine's windows straight on it.
COMPOSITED = {"overlay"}
# Groups that run on X screens of other depths than the usual 24, a session for each.
DEPTHS = {"depth16": [16], "depths": [8, 15, 16, 24, 30]}
# Groups whose Wine server and program see a wall clock of their own (--faketime), which the test
# steps by rewriting the file.
FAKETIME = {"clock_step"}
FAKETIME_FILE = "faketime"


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", required=True, help="the program under test")
    parser.add_argument("--probe", required=True, help="emberwisp_probe.exe")
    parser.add_argument("--work-dir", default=os.getcwd(), help="where sessions and leftovers go")
    parser.add_argument("group", help="shell, trail, fatal_point, ...")
    return parser.parse_args()


def run_session(args):
    """Starts a session for each of the group's depths, one after the other, and this script
    inside each; returns the exit code: 0 when every session passed."""
    depths = DEPTHS.get(args.group, [24])
    status = 0
    for depth in depths:
        name = f"{args.group}.{depth}" if len(depths) > 1 else args.group
        status = run_one_session(args, name, depth) or status
    return status


def run_one_session(args, name, depth):
    # Wine takes only an absolute prefix.
    base = os.path.abspath(args.work_dir)
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"e2e_{name}.", dir=base)
    environment = dict(os.environ, WINE_SESSION_DIR=work, **{INNER: work})
    faketime = []
    if args.group in FAKETIME:
        with open(os.path.join(work, FAKETIME_FILE), "w", encoding="ascii") as offset:
            offset.write("+0\n")
        faketime = ["--faketime", os.path.join(work, FAKETIME_FILE)]
    started = time.monotonic()
    status = subprocess.call(
        [
            os.path.join(REPOSITORY, "tools", "wine_session.sh"),
            "--size",
            SCREEN_SIZE,
            "--fbdir",
            os.path.join(work, "framebuffer"),
            *(["--composite"] if args.group in COMPOSITED else []),
            *faketime,
            "--depth",
            str(depth),
            "--",
            sys.executable,
            os.path.abspath(__file__),
            *sys.argv[1:],
        ],
        env=environment,
    )
    print(f"e2e {name}: {time.monotonic() - started:.1f} s with the session", file=sys.stderr)
    if status == 0:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"e2e {name}: leftovers in {work}", file=sys.stderr)
    return status


def run_tests(args, work):
    sys.path.insert(0, HERE)
    import program_case

    program_case.CONFIG.exe = os.path.abspath(args.exe)
    program_case.CONFIG.probe = os.path.abspath(args.probe)
    program_case.CONFIG.framebuffer = os.path.join(work, "framebuffer", "Xvfb_screen0")
    program_case.CONFIG.work_dir = work
    program_case.CONFIG.faketime_file = os.path.join(work, FAKETIME_FILE)
    suite = unittest.defaultTestLoader.loadTestsFromName(f"test_{args.group}")
    runner = unittest.TextTestRunner(verbosity=2, stream=sys.stderr, resultclass=KeepingResult)
    result = runner.run(suite)
    return 0 if result.wasSuccessful() else 1


class KeepingResult(unittest.TextTestResult):
    """Keeps a picture of the screen beside the log at each failure, as it was when the failure
    was reported."""

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self.keep_screen(test)

    def addError(self, test, err):
        super().addError(test, err)
        self.keep_screen(test)

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self.keep_screen(subtest)

    def keep_screen(self, test):
        import desktop
        import program_case

        name = "".join(c if c.isalnum() else "_" for c in test.id())[-100:]
        path = os.path.join(program_case.CONFIG.work_dir, f"failed.{name}.png")
        try:
            desktop.run(["import", "-window", "root", path], stderr=subprocess.PIPE)
            self.stream.writeln(f"the screen at this failure: {path}")
        except (subprocess.SubprocessError, OSError) as error:
            self.stream.writeln(f"no picture of the screen at this failure: {error}")


def main():
    args = arguments()
    work = os.environ.get(INNER)
    return run_tests(args, work) if work else run_session(args)


if __name__ == "__main__":
    sys.exit(main())
