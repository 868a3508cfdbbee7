"""Hostile and huge files opened through the real dialog, then "Simplify": each must end in a
result on the clipboard or the standard error box, quickly, and leave a program that still
answers and ends with exit code 0. The files are made here, at test time."""

import os
import random
import sys
import time
import unittest

from support.e2e_case import OUTPUT_DIR, EndToEndCase, crlf_lines, fixture_bytes
from support.x11_driver import Timeout, wait_for

MB = 1 << 20
# "A few seconds" (the times measured are reported), bounded loosely enough for a shared, noisy
# two-core machine running other tests beside these; a sanitizer build runs some three times
# slower.
SANITIZED = os.environ.get("QUILLORN_E2E_SANITIZED") == "1"
FEW_SECONDS = 20 * (3 if SANITIZED else 1)

# Band bounds in kHz, inclusive, in list order: the independent check of the big sweep.
BANDS_KHZ = ((3500, 3800), (4000, 6000), (7000, 7200), (10100, 10150), (14000, 14350),
             (18068, 18168), (21000, 21450), (24890, 24990), (28000, 29700))

BOX = "error box"
RESULT = "result"

HF_LINES = fixture_bytes("hf_sweep.s1p").decode().split("\r\n")[:-1]


def reference_result(lines):
    """Header, then the data lines of every band in list order, for lines whose first field is
    a positive decimal number of Hz (all that the sweeps here hold)."""
    out = list(lines[:2])
    for low, high in BANDS_KHZ:
        out += [line for line in lines[2:] if low <= int(line.split(" ", 1)[0]) // 1000 <= high]
    return crlf_lines(*out)


def random_bytes(size):
    return random.Random(20240229).randbytes(size)


# name, contents, what must come of it (BOX, RESULT for any result, or the exact clipboard bytes)
CASES = (
    # Random bytes hold a zero byte within the first few hundred, and a zero ends the text.
    ("random bytes, 50 MB", lambda: random_bytes(50 * MB), (BOX, RESULT)),
    # The same without zero bytes: 50 MB of invalid UTF-8 and stray line breaks reach the box.
    ("random bytes without zeros, 50 MB",
     lambda: random_bytes(50 * MB).replace(b"\0", b"\1"), BOX),
    ("zero bytes only, 10 MB", lambda: bytes(10 * MB), crlf_lines("", "")),
    # A data line whose first field never ends: the field is empty.
    ("10 MB data line without a blank",
     lambda: b"! h\n# Hz S RI R 50\n" + b"1234567890" * MB, BOX),
    # The same as a header line: it goes through both boxes and onto the clipboard whole.
    ("10 MB header line without a blank", lambda: b"7" * (10 * MB),
     crlf_lines("7" * (10 * MB), "")),
    # An odd last byte in UTF-16 is dropped; the rest is an ordinary sweep.
    ("UTF-16 LE, odd length",
     lambda: b"\xff\xfe" + "\r\n".join(HF_LINES).encode("utf-16-le") + b"\x33",
     reference_result(HF_LINES)),
    ("empty file", lambda: b"", crlf_lines("", "")),
    # CR LF, LF and CR each break a line; the first data line is empty.
    ("only line breaks, 1.2 MB", lambda: b"\r\n\n\r" * 300_000, BOX),
)

# What a name can be typed for in the dialog that is no file to read: each must give the error
# box at once, and the window must answer after it.
AT_ONCE = 5 * (3 if SANITIZED else 1)


def make_sparse_beyond_memory(path):
    memory = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    with open(path, "wb") as f:
        f.truncate(2 * memory)


NOT_FILES = (
    # Opening it for reading would wait for a writer for ever.
    ("named pipe without a writer", os.mkfifo),
    # Reading it would never end.
    ("link to /dev/zero", lambda path: os.symlink("/dev/zero", path)),
    ("sparse file twice the memory", make_sparse_beyond_memory),
)


class BadInputs(EndToEndCase):
    measured = []

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        report = "\n".join(f"{name:40} {outcome:13} {seconds:6.2f} s {peak:6d} MB"
                           for name, outcome, seconds, peak in cls.measured)
        sys.stderr.write("\nbad inputs (from Enter in the dialog to the outcome):\n"
                         + report + "\n")
        with open(os.path.join(OUTPUT_DIR, "bad_inputs.txt"), "w") as f:
            f.write(report + "\n")

    def run_case(self, name, contents, expected, limit):
        file_name = "input-" + "".join(c if c.isalnum() else "_" for c in name) + ".s1p"
        self.write_sweep(file_name, contents())

        marker = b"-- clipboard before the bad input --"
        self.x.set_clipboard(marker)
        entered = self.program.open_file(file_name)
        self.program.click("btnSimplify")

        def outcome():
            if self.program.error_boxes():
                return BOX
            now = self.x.clipboard()
            return (RESULT, now) if now is not None and now != marker else None

        try:
            seen = wait_for(outcome, limit, name + " to end in a result or the error box")
        except Timeout:
            # Keep what the screen showed, to tell a hang from a lost click.
            self.x.screenshot("root", os.path.join(OUTPUT_DIR, "timeout-" + file_name + ".png"))
            raise
        seconds = time.monotonic() - entered
        peak = self.program.peak_memory_kb() // 1024
        kind = seen if seen == BOX else RESULT
        self.measured.append((name, kind, seconds, peak))

        allowed = expected if isinstance(expected, tuple) else (expected,)
        if kind == BOX:
            self.assertIn(BOX, allowed, name + " gave the error box")
            self.assertEqual(self.x.clipboard(), marker, "an error must leave the clipboard")
            self.program.answer_error_box("Return")
        elif RESULT not in allowed:
            self.assertNotIn(BOX, allowed, name + " gave a result, not the error box")
            self.assertEqual(len(seen[1]), len(expected), name + ": length of the result")
            self.assertEqual(seen[1], expected, name + ": the result")
        # Ending through "Exit" shows the program still answers.
        self.exit_orderly()

    def setUp(self):
        pass  # a fresh program for each input

    def run_not_a_file(self, name, make):
        file_name = "input-" + "".join(c if c.isalnum() else "_" for c in name) + ".s1p"
        path = os.path.join(self.sweeps, file_name)
        make(path)
        self.addCleanup(os.remove, path)

        marker = b"-- clipboard before the bad input --"
        self.x.set_clipboard(marker)
        entered = self.program.open_file(file_name)
        self.program.wait_error_box(AT_ONCE)
        seconds = time.monotonic() - entered
        self.measured.append((name, BOX, seconds, self.program.peak_memory_kb() // 1024))
        self.program.answer_error_box("Return")
        self.assertEqual(self.x.clipboard(), marker, "an error must leave the clipboard")
        self.assertTrue(self.program.box_is_empty("memoSource"))

        # The window still answers: a sweep opened now gives its result.
        self.program.open_file("hf_sweep.s1p")
        self.assertEqual(self.simplify_to_clipboard(), reference_result(HF_LINES))
        self.exit_orderly()

    def test_what_is_no_file_gives_the_error_box_at_once(self):
        for name, make in NOT_FILES:
            with self.subTest(name):
                self.start_program()
                try:
                    self.run_not_a_file(name, make)
                finally:
                    self.stop_program(self.program)

    def test_each_bad_input_ends_in_result_or_error_box(self):
        for name, contents, expected in CASES:
            with self.subTest(name):
                self.start_program()
                try:
                    self.run_case(name, contents, expected, FEW_SECONDS)
                finally:
                    self.stop_program(self.program)


# About 34 bytes a line: 3 million lines from 1 to 30 MHz.
SWEEP_LINES = 3_000_000
SWEEP_HEADER = ["! Synthetic valid sweep, 1 to 30 MHz", "# Hz S RI R 50"]


def valid_sweep():
    """A big, valid sweep and the result expected with every band ticked."""
    lines = [f"{1_000_000 + i * 29_000_000 // SWEEP_LINES} {(i % 1999) / 2000:.9f} "
             f"{-(i % 997) / 1000:.9f}"
             for i in range(SWEEP_LINES)]
    text = "\n".join(SWEEP_HEADER + lines).encode() + b"\n"
    return text, reference_result(SWEEP_HEADER + lines)


# Also run under the sanitizers: about 45 s and 3.3 GB there, against 30 s and 2 GB.
class BigSweep(EndToEndCase):
    def test_100_mb_valid_sweep(self):
        text, expected = valid_sweep()
        self.assertGreaterEqual(len(text), 100_000_000)
        self.write_sweep("big.s1p", text)
        del text

        marker = b"-- clipboard before the big sweep --"
        self.x.set_clipboard(marker)
        entered = self.program.open_file("big.s1p")
        self.program.click("btnSimplify")
        result = self.x.wait_clipboard_change(marker, 600)
        seconds = time.monotonic() - entered

        self.assertEqual(len(result), len(expected))
        self.assertEqual(result, expected)

        # Simplifying again, with the text already in the box, times the command alone.
        started = time.monotonic()
        again = self.simplify_to_clipboard(timeout=600)
        simplify_seconds = time.monotonic() - started
        self.assertEqual(again, expected)
        peak = self.program.peak_memory_kb() // 1024

        report = (f"100 MB valid sweep: {seconds:.1f} s from Enter in the dialog to the result "
                  f"on the clipboard (Simplify alone {simplify_seconds:.1f} s), peak memory "
                  f"{peak} MB, result {len(result) / MB:.1f} MB")
        sys.stderr.write("\n" + report + "\n")
        with open(os.path.join(OUTPUT_DIR, "big_sweep.txt"), "w") as f:
            f.write(report + "\n")
        self.exit_orderly(timeout=120)


if __name__ == "__main__":
    unittest.main()
