#!/usr/bin/env python3
"""One step of `make test`, run so that the whole run says how it goes; and the run's summary.

    test_step.py run NAME -- COMMAND [ARGS...]
    test_step.py summary [--status N]

`run` keeps COMMAND's whole output in build/test-steps/NAME.log and shows, while it runs, each
test that fails at once and every 30 s how far the step has come (the build's percentage, the
tests done); at its end, the step's time and what it counted, and the end of the log when it
failed. It counts the tests of ctest's and of Python's unittest output and writes them to
NAME.json. The jobserver of the make that runs it passes on to COMMAND, so a build inside takes
its compilers from the one pool of the whole run.

`summary` prints one line, "N passed, N failed" over every step (", N skipped" where any were,
then the steps that failed, if any), and fails when a test or a step failed or --status, the
make's status, is not 0.
"""

import json
import os
import re
import subprocess
import sys
import threading
import time

STEPS = os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "test-steps")
)
HEARTBEAT_SECONDS = 30
FAILED_LOG_LINES = 60

# "  3/93 Test  #7: name ........   Passed    0.12 sec", and its other outcomes.
CTEST_LINE = re.compile(
    r"^\s*(\d+)/(\d+) Test\s+#\d+: (\S+) \.*\s*" r"(\*{0,3})([A-Za-z][^\d]*?)\s+[\d.]+ sec"
)
# "    Start 12: e2e_shell", before the test's first line of outcome.
CTEST_START = re.compile(r"^\s*Start\s+\d+: ")
# "[ 45%] Building CXX object ..."
BUILD_LINE = re.compile(r"^\[\s*(\d+)%\]")
# unittest's "Ran 12 tests in 3.4s" and "OK (skipped=2)" / "FAILED (failures=1, errors=1)".
RAN_LINE = re.compile(r"^Ran (\d+) tests? in ")
VERDICT_LINE = re.compile(r"^(OK|FAILED)(?: \((.*)\))?$")


def say(line):
    """One line in one write, so that the lines of steps running side by side never mix."""
    os.write(sys.stdout.fileno(), (line + "\n").encode("utf-8", "replace"))


def duration(seconds):
    seconds = round(seconds)
    return f"{seconds // 60} min {seconds % 60} s" if seconds >= 60 else f"{seconds} s"


class Counts:
    """What a step's output says it ran. Python's counts stand for the tests of one unittest run
    each, ctest's for one test of a preset each."""

    def __init__(self):
        self.passed = self.failed = self.skipped = 0
        self.ran = None
        self.ctest = False
        self.started = 0
        self.progress = None

    def read(self, line):
        """Takes one line of output; returns the name of a test that has just failed."""
        ctest = CTEST_LINE.match(line)
        if ctest:
            done, total, name, stars, outcome = ctest.groups()
            self.ctest = True
            self.progress = f"{done}/{total} tests"
            if outcome.strip() == "Passed":
                self.passed += 1
            elif "Skipped" in outcome or "Disabled" in outcome:
                self.skipped += 1
            else:
                self.failed += 1
                return f"{name} ({(stars + outcome).strip()})"
            return None
        if CTEST_START.match(line) and not self.ctest:
            self.started += 1
            self.progress = f"{self.started} tests started"
            return None
        build = BUILD_LINE.match(line)
        if build:
            self.progress = f"built {build.group(1)} %"
            return None
        # The output of a Python test that ctest shows on its failure is counted as that one
        # test, not again.
        if self.ctest:
            return None
        ran = RAN_LINE.match(line)
        if ran:
            self.ran = int(ran.group(1))
            self.progress = f"{self.ran} checks ran"
            return None
        verdict = VERDICT_LINE.match(line)
        if verdict and self.ran is not None:
            parts = [part.split("=") for part in (verdict.group(2) or "").split(",") if part]
            numbers = {key.strip(): int(value) for key, value in parts}
            failed = numbers.get("failures", 0) + numbers.get("errors", 0)
            skipped = numbers.get("skipped", 0)
            self.failed += failed
            self.skipped += skipped
            self.passed += self.ran - failed - skipped
            self.ran = None
        return None


def run(name, command):
    os.makedirs(STEPS, exist_ok=True)
    log_path = os.path.join(STEPS, f"{name}.log")
    counts = Counts()
    started = time.monotonic()
    done = threading.Event()

    def heartbeat():
        while not done.wait(HEARTBEAT_SECONDS):
            say(f"[{name}] {counts.progress or 'running'}, {duration(time.monotonic() - started)}")

    say(f"[{name}] started")
    threading.Thread(target=heartbeat, daemon=True).start()
    # close_fds=False: the make's jobserver descriptors must reach a build inside.
    with open(log_path, "w", encoding="utf-8", errors="replace") as log, subprocess.Popen(
        command,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        close_fds=False,
        text=True,
        errors="replace",
    ) as process:
        for line in process.stdout:
            log.write(line)
            failed = counts.read(line)
            if failed:
                say(f"[{name}] FAILED {failed}")
        status = process.wait()
    done.set()
    took = duration(time.monotonic() - started)
    with open(os.path.join(STEPS, f"{name}.json"), "w", encoding="utf-8") as record:
        json.dump(
            {
                "passed": counts.passed,
                "failed": counts.failed,
                "skipped": counts.skipped,
                "status": status,
            },
            record,
        )
    tests = counts.passed + counts.failed + counts.skipped
    said = f": {tally(counts.passed, counts.failed, counts.skipped)}" if tests else ""
    if status == 0:
        say(f"[{name}] done in {took}{said}")
        return 0
    with open(log_path, encoding="utf-8", errors="replace") as log:
        tail = log.readlines()[-FAILED_LOG_LINES:]
    say(f"[{name}] FAILED with status {status} after {took}{said}; the end of {log_path}:")
    for line in tail:
        say(f"[{name}] | {line.rstrip()}")
    return status


def tally(passed, failed, skipped):
    return f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else "")


def summary(status):
    records = {}
    if os.path.isdir(STEPS):
        for entry in sorted(os.listdir(STEPS)):
            if entry.endswith(".json"):
                with open(os.path.join(STEPS, entry), encoding="utf-8") as record:
                    records[entry[: -len(".json")]] = json.load(record)
    passed = sum(r["passed"] for r in records.values())
    failed = sum(r["failed"] for r in records.values())
    skipped = sum(r["skipped"] for r in records.values())
    broken = [name for name, r in records.items() if r["status"] != 0]
    line = tally(passed, failed, skipped)
    if broken:
        logs = os.path.relpath(STEPS)
        line += f"; steps that failed: {', '.join(broken)} (their logs are in {logs}/)"
    elif status != 0:
        line += "; a step failed before it could start (see above)"
    print(line, flush=True)
    return 1 if broken or failed or status != 0 else 0


def main(argv):
    if len(argv) >= 5 and argv[1] == "run" and argv[3] == "--":
        return run(argv[2], argv[4:])
    if len(argv) in (2, 4) and argv[1] == "summary" and (len(argv) == 2 or argv[2] == "--status"):
        return summary(int(argv[3]) if len(argv) == 4 else 0)
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
