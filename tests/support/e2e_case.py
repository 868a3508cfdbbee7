"""The frame every end-to-end test runs in: one private X server per test class, a fresh copy of
the program per test, and an orderly end with exit code 0 and a clean sanitizer log. Also the
sweeps the tests open (tests/e2e/fixtures) and what the program makes of them."""

import os
import shutil
import sys
import tempfile
import unittest

from support.x11_driver import Program, XServer

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e",
                        "fixtures")
# Where the tests leave what a person may want to look at (the screenshot).
OUTPUT_DIR = os.environ.get("QUILLORN_E2E_OUT") or tempfile.gettempdir()

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


def program_binary():
    path = os.environ.get("QUILLORN_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("set QUILLORN_PROGRAM to the built program (ctest does this)")
    return path


def fixture_bytes(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def crlf_lines(*lines):
    """The result text as the clipboard carries it: CR LF after every line."""
    return "".join(line + "\r\n" for line in lines).encode()


# hf_sweep.s1p runs from 30 MHz down to 1.9 MHz and sits on both sides of most band edges.
# With bands 1 (4000-6000 kHz), 4 (14000-14350 kHz) and 8 (28000-29700 kHz) unticked, the
# result is the header, then each remaining band's lines in source order, band by band.
UNTICKED = (1, 4, 8)
HF_SWEEP_RESULT = crlf_lines(
    "! Test sweep 1.8 to 30 MHz",
    "# Hz S RI R 50",
    "3800999 0.118 -0.218",  # band 0, top edge
    "3650000 0.119 -0.219",
    "3500000 0.120 -0.220",  # band 0, bottom edge
    "7200999 0.113 -0.213",  # band 2
    "7000000 0.114 -0.214",
    "10150999 0.111 -0.211",  # band 3
    "10100000 0.112 -0.212",
    "18168999 0.107 -0.207",  # band 5
    "18068000 0.108 -0.208",
    "21225000 0.106 -0.206",  # band 6
    "24990999 0.104 -0.204",  # band 7
    "24890000 0.105 -0.205",
)


def simplify_and_read_clipboard(x, program, timeout):
    """Puts a marker on the clipboard, presses "Simplify" and returns the new clipboard."""
    marker = b"-- clipboard before Simplify --"
    x.set_clipboard(marker)
    program.click("btnSimplify")
    return x.wait_clipboard_change(marker, timeout)


def open_untick_and_simplify(case, x, program, sweep, dialog_timeout=30):
    """Opens `sweep` through the dialog by its full path (no "S1P files" folder stands beside an
    installed program), unticks UNTICKED, presses Simplify, checks that the clipboard holds
    HF_SWEEP_RESULT and ends the program through the close request, expecting exit code 0. For the
    tests of a program that is not in a build tree: a package's, unpacked or installed."""
    program.open_file(sweep, dialog_timeout)
    for band in UNTICKED:
        program.toggle_band(band)
    case.assertEqual(simplify_and_read_clipboard(x, program, 30), HF_SWEEP_RESULT)
    x.request_close(program.window)
    case.assertEqual(program.wait_exit(30), 0, program.output())


class EndToEndCase(unittest.TestCase):
    """Starts the program before each test; each test ends it the way a person would."""

    @classmethod
    def setUpClass(cls):
        cls.binary = program_binary()
        cls.root = tempfile.mkdtemp(prefix="quillorn-e2e-")
        cls.folder = os.path.join(cls.root, "app")
        cls.sweeps = os.path.join(cls.folder, "S1P files")
        os.makedirs(cls.sweeps)
        shutil.copy2(cls.binary, os.path.join(cls.folder, "quillorn"))
        for name in os.listdir(FIXTURES):
            shutil.copy(os.path.join(FIXTURES, name), cls.sweeps)
        try:
            cls.x = cls.start_display()
        except BaseException:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise

    @classmethod
    def start_display(cls):
        """What the program shows its windows on: a private X server."""
        return XServer()

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.start_program()

    def start_program(self):
        self.program = Program(self.x, self.folder)
        self.addCleanup(self.stop_program, self.program)

    def stop_program(self, program):
        if program.stopped:
            return
        log = program.output()
        was_running = program.running()
        program.stop()
        self.x.close_helpers()
        if was_running or any(mark in log for mark in SANITIZER_MARKS):
            # Only reached after a failure (or a sanitizer report): show what the program said.
            sys.stderr.write(f"\n--- program output ({self.id()}) ---\n{log[-20000:]}\n")

    def write_sweep(self, name, data):
        path = os.path.join(self.sweeps, name)
        with open(path, "wb") as f:
            f.write(data)
        self.addCleanup(os.remove, path)
        return path

    def assert_clean_log(self):
        log = self.program.output()
        for mark in SANITIZER_MARKS:
            self.assertNotIn(mark, log, "the program's log holds a sanitizer report")

    def assert_ends_with_zero(self, timeout=60):
        code = self.program.wait_exit(timeout)
        self.assertEqual(code, 0, "exit code; program output:\n" + self.program.output()[-5000:])
        self.assert_clean_log()

    def exit_orderly(self, timeout=60):
        """Presses "Exit" and expects the process to end with exit code 0."""
        self.program.click("Button2")
        self.assert_ends_with_zero(timeout)

    def simplify_to_clipboard(self, timeout=10):
        """Puts a marker on the clipboard, presses "Simplify" and returns the new clipboard."""
        return simplify_and_read_clipboard(self.x, self.program, timeout)
