"""Every press of the primary button throws one burst, with the cursor still between presses:
quick taps at rest on a busy machine, taps whose key-state bit another program takes first, held
clicks, and buttons swapped in the mouse settings; and each burst leaves nothing behind.

Each press comes once the program has gone idle, which the test reads from Wine's relay trace of
the program in its log: the input worker's thread is the one that reads the cursor, once a tick,
and a wait of that thread on a handle it never arms as a timer is its idle wait for the mouse.
"""

import collections
import ctypes
import os
import re
import signal
import subprocess

from desktop import describe_points, poll, set_registry_value, wait_for
from program_case import PatternWindowCase

PRESSES = 20


def held_for(button, seconds):
    return ("mousedown", button, "sleep", seconds, "mouseup", button)


# Quick taps, as a touchpad's tap or a quick click: released at once or within a tick, 0 to 19 ms
# after the press. A tick that reads the key state between the press and the release sees the
# button down and pressed since the last query, and the next one sees it up; a busy machine puts
# such a gap between the two even for `xdotool click`.
TAPS = [held_for(1, ms / 1000) for ms in range(PRESSES)]
# Held over several ticks.
HELD = [held_for(1, 0.08)] * PRESSES
# Logged for each call, with its thread: the waits, the timers they are armed with, and the reads
# of the cursor that begin each tick.
RELAY_INCLUDE = "KERNEL32.WaitForSingleObject;KERNEL32.SetWaitableTimer;user32.GetCursorPos"
# A press that throws nothing still wakes the input worker or meets its poll, four times a second:
# once it has ticked this many times after the press and waits at rest again, no burst is coming.
TICKS_WITHOUT_BURST = 4
# prctl's option that names the signal a process gets when its parent ends.
PR_SET_PDEATHSIG = 1


class InputWorkerTrace:
    """The input worker's ticks and idle waits, read from the relay trace as the log grows: "tick"
    for each read of the cursor, "idle" for each idle wait begun, then "woken" when a report or
    a wake ended it or "timeout" when its poll did."""

    LINE = re.compile(rb"^([0-9a-f]+):(Call|Ret)\s+\w+\.(\w+)\((.*?)\)(?: retval=([0-9a-f]+))?")

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = b""
        self.timers = collections.defaultdict(set)
        self.cursor_reads = collections.Counter()
        self.events = collections.defaultdict(list)
        self.waiting_idle = {}

    def _read(self):
        with open(self.path, "rb") as log:
            log.seek(self.offset)
            data = log.read()
        self.offset += len(data)
        *lines, self.partial = (self.partial + data).split(b"\n")
        for line in lines:
            match = self.LINE.match(line)
            if not match:
                continue
            thread, kind, name, arguments, retval = match.groups()
            handle = arguments.split(b",")[0]
            if kind == b"Call" and name == b"GetCursorPos":
                self.cursor_reads[thread] += 1
                self.events[thread].append("tick")
            elif kind == b"Call" and name == b"SetWaitableTimer":
                self.timers[thread].add(handle)
            elif kind == b"Call" and name == b"WaitForSingleObject":
                idle = handle not in self.timers[thread]
                self.waiting_idle[thread] = idle
                if idle:
                    self.events[thread].append("idle")
            elif kind == b"Ret" and name == b"WaitForSingleObject":
                if self.waiting_idle.pop(thread, False):
                    self.events[thread].append("woken" if int(retval, 16) == 0 else "timeout")

    def input_events(self):
        self._read()
        if not self.cursor_reads:
            return []
        return self.events[self.cursor_reads.most_common(1)[0][0]]

    def mark(self):
        """Where the input worker's events stand now."""
        return len(self.input_events())

    def since(self, mark):
        return self.input_events()[mark:]


def rested_after(events, ticks):
    """Whether events show an idle wait begun after `ticks` ticks."""
    seen = 0
    for event in events:
        seen += event == "tick"
        if event == "idle" and seen >= ticks:
            return True
    return False


class Load:
    """Every core busy at the lowest priority, only while resumed: the machine a user taps on is
    often busy, and at nice 19 the load takes little from the other tests that run beside this
    one. The processes are stopped between presses and killed at the end."""

    def __init__(self):
        self.processes = [
            subprocess.Popen(["sh", "-c", "while :; do :; done"], preexec_fn=self._lowest)
            for _ in range(len(os.sched_getaffinity(0)))
        ]
        self.pause()

    @staticmethod
    def _lowest():
        os.nice(19)
        # Killed with this process, also when it is killed itself (a test's timeout).
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)

    def _signal(self, number):
        for process in self.processes:
            process.send_signal(number)

    def pause(self):
        self._signal(signal.SIGSTOP)

    def resume(self):
        self._signal(signal.SIGCONT)

    def end(self):
        for process in self.processes:
            process.kill()
            process.wait()


class PressCase(PatternWindowCase):
    """The program over the pattern window, traced; the cursor stays at REST throughout."""

    ENVIRONMENT = {"WINEDEBUG": "+tid,+relay"}

    @classmethod
    def before_start(cls):
        set_registry_value(r"HKCU\Software\Wine\Debug", "RelayInclude", RELAY_INCLUDE)
        super().before_start()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.trace = InputWorkerTrace(cls.log_path)
        cls.load = Load()
        cls.addClassCleanup(cls.load.end)

    def wait_idle(self):
        """Waits for an idle wait of the input worker that begins from now on: the mouse at rest
        for eight ticks and nothing in the air."""
        mark = self.trace.mark()
        wait_for(lambda: "idle" in self.trace.since(mark), "the program to go idle", timeout=30)

    def leftovers(self):
        """The points that differ from the screen before the program started, but for the
        taskbar, which shows with the program's icon."""
        return poll(lambda: self.changes()[1], lambda points: not points, timeout=5, interval=0.3)

    def press_from_rest(self, action):
        """One press from rest under load: True when it threw a burst, False once the program has
        ticked on and rests again without one."""
        self.wait_idle()
        mark = self.trace.mark()
        self.load.resume()
        try:
            self.input.xdotool(*action)
            outcome = wait_for(
                lambda: ("burst",)
                if self.screen.sparks()
                else ("none",)
                if rested_after(self.trace.since(mark), TICKS_WITHOUT_BURST)
                else None,
                "a burst, or the program at rest again without one",
                timeout=30,
                interval=0.01,
            )
        finally:
            self.load.pause()
        return outcome[0] == "burst"

    def assert_every_press_throws(self, actions, what):
        lost = []
        left = []
        for n, action in enumerate(actions, 1):
            if not self.press_from_rest(action):
                lost.append(n)
            self.wait_idle()
            points = self.leftovers()
            if points:
                left.append((n, describe_points(points)))
        print(
            f"{what}: {len(actions) - len(lost)} of {len(actions)} presses threw a burst; "
            f"lost: {lost}"
        )
        self.assertEqual(left, [], f"{what}: presses after which the screen was not as before")
        self.assertEqual(lost, [], f"{what}: presses that threw no burst")
        self.assertEqual(
            self.pattern.stdout.read() or b"",
            b"",
            "the pattern window was painted again, which would hide a trail",
        )


class ClicksTest(PressCase):
    def test_1_taps_at_rest_on_a_busy_machine(self):
        self.assert_every_press_throws(TAPS, "taps at rest")

    def test_2_taps_while_another_program_asks_for_the_button(self):
        taker = self.probe.start_window("button-taker")
        try:
            self.assert_every_press_throws(TAPS, "taps beside a program that asks for the button")
        finally:
            taken = sum("taken" in report for report in taker.read())
            taker.close()
            print(f"the other program took the key state's bit of {taken} presses")

    def test_3_held_clicks(self):
        self.assert_every_press_throws(HELD, "held clicks")

    def test_4_reports_of_the_mouse_at_rest_wake_nothing(self):
        # Wine reports a cursor moved to where it is as a motion of (0, 0).
        self.wait_idle()
        mark = self.trace.mark()
        self.input.xdotool(
            *[step for _ in range(PRESSES) for step in ("mousemove", *self.REST, "sleep", 0.02)]
        )
        # Two polls after the last report, which has reached the program long before the second.
        sent = self.trace.mark()
        wait_for(lambda: self.trace.since(sent).count("timeout") >= 2, "two polls at rest")
        woken = self.trace.since(mark).count("woken")
        self.assertEqual(woken, 0, f"idle waits that {PRESSES} reports of the mouse at rest ended")


class SwappedButtonsTest(PressCase):
    """A left-handed user's buttons: swapped in the prefix's mouse settings before the program
    starts, so that X button 3, the physical right button, is the primary one."""

    @classmethod
    def before_start(cls):
        set_registry_value(r"HKCU\Control Panel\Mouse", "SwapMouseButtons", "1")
        super().before_start()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        set_registry_value(r"HKCU\Control Panel\Mouse", "SwapMouseButtons", "0")

    def test_the_primary_button_throws_and_the_other_does_not(self):
        thrown = {3: [], 1: []}
        for _ in range(PRESSES // 4):
            for button, presses in thrown.items():
                presses.append(self.press_from_rest(held_for(button, 0.08)))
                self.wait_idle()
                self.assertEqual(self.leftovers(), [], "the screen was not as before")
        print(
            f"swapped buttons: X button 3 threw {sum(thrown[3])} of {len(thrown[3])} presses, "
            f"X button 1 {sum(thrown[1])} of {len(thrown[1])}"
        )
        self.assertEqual(
            thrown,
            {3: [True] * len(thrown[3]), 1: [False] * len(thrown[1])},
            "which presses of each X button threw a burst",
        )
