"""The program on a real X server, driven with the mouse and keyboard and read through the real
clipboard: the main paths, the error box, and the two ways of ending."""

import os
import signal
import struct
import subprocess
import time
import unittest

from support.e2e_case import (HF_SWEEP_RESULT, OUTPUT_DIR, UNTICKED, EndToEndCase, crlf_lines,
                              fixture_bytes)
from support.x11_driver import WINDOW_LEFT, WINDOW_TOP, Program, centre, layout, wait_for

# Text put on the clipboard by hand, to show the program still answers after an error.
SHORT_TEXT = b"! typed\n# Hz S RI R 50\n7050000 1 2\n3600000 3 4\n"
SHORT_RESULT = crlf_lines("! typed", "# Hz S RI R 50", "3600000 3 4", "7050000 1 2")


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(path + " is not a PNG file")
    return struct.unpack(">II", header[16:24])


class MainWindow(EndToEndCase):
    def test_window_stands_where_designed_at_96_dpi(self):
        # Every click below follows from this position and the scaled layout.
        _, _, width, height = layout("window")
        self.assertEqual(self.x.geometry(self.program.window),
                         (WINDOW_LEFT, WINDOW_TOP, width, height))
        self.assertEqual((width, height), (670, 382))
        self.exit_orderly()

    def test_open_through_dialog_untick_bands_and_simplify(self):
        # A bare name only finds the fixture when the dialog opens in "S1P files": the program
        # runs from elsewhere and the fixture is nowhere else.
        self.program.open_file("hf_sweep.s1p")
        for band in UNTICKED:
            self.program.toggle_band(band)
        self.assertEqual(self.simplify_to_clipboard(), HF_SWEEP_RESULT)

        shot = os.path.join(OUTPUT_DIR, "screenshot.png")
        self.x.screenshot(self.program.window, shot)
        self.assertEqual(png_size(shot), layout("window")[2:])

        # A second press gives the same text: the result box does not accumulate.
        self.assertEqual(self.simplify_to_clipboard(), HF_SWEEP_RESULT)
        self.exit_orderly()

    def test_pasted_text_is_simplified_like_a_loaded_file(self):
        # A character outside the basic multilingual plane must reach the clipboard whole.
        antenna = "! Test sweep \U0001F4E1".encode()
        text = fixture_bytes("hf_sweep.s1p").replace(b"\r\n", b"\n")
        self.x.set_clipboard(text.replace(b"! Test sweep", antenna))
        self.program.paste_into_source()
        for band in UNTICKED:
            self.program.toggle_band(band)
        self.assertEqual(self.simplify_to_clipboard(),
                         HF_SWEEP_RESULT.replace(b"! Test sweep", antenna))
        self.exit_orderly()

    def test_selecting_sets_the_primary_selection_and_middle_click_pastes_it(self):
        self.x.set_clipboard(SHORT_TEXT)
        self.program.paste_into_source()
        self.x.key("ctrl+Home", "shift+End")
        wait_for(lambda: self.x.primary() == b"! typed", 10, "the line as primary selection")
        self.x.middle_click(*centre("memoDest"))
        # Copy the result box whole: it holds the pasted line alone.
        self.program.click("memoDest")
        self.x.key("ctrl+a", "ctrl+c")
        self.assertEqual(self.x.wait_clipboard_change(SHORT_TEXT, 10), b"! typed")
        self.exit_orderly()

    def test_bad_data_line_shows_error_box_and_keeps_clipboard(self):
        self.x.set_clipboard(SHORT_TEXT)
        self.program.paste_into_source()
        before = self.simplify_to_clipboard()
        self.assertEqual(before, SHORT_RESULT)

        self.program.open_file("bad_line.s1p")
        self.program.click("btnSimplify")
        box = self.program.wait_error_box()
        self.assertNotEqual(box, self.program.window)
        self.assertEqual(self.x.run("xdotool", "getwindowname", str(box)).stdout,
                         (Program.APP_TITLE + "\n").encode())
        self.assertEqual(self.x.clipboard(), before)

        self.program.answer_error_box("Return")
        self.assertTrue(self.program.running())
        self.assertEqual(self.x.clipboard(), before)

        # The window still answers: new text pasted in is simplified.
        self.x.set_clipboard(SHORT_TEXT.replace(b"7050000", b"7150000"))
        self.program.paste_into_source()
        self.assertEqual(self.simplify_to_clipboard(),
                         SHORT_RESULT.replace(b"7050000", b"7150000"))
        self.exit_orderly()

    def test_abort_in_error_box_ends_with_zero(self):
        self.program.open_file("bad_line.s1p")
        self.program.click("btnSimplify")
        # OK has the focus; Tab moves it to Abort and the space bar presses it.
        box = self.program.wait_error_box()
        wait_for(lambda: self.x.focused() == box, 10, "the error box to take the keyboard")
        self.x.key("Tab", "space")
        self.assert_ends_with_zero()

    def test_missing_file_reports_and_leaves_both_boxes_empty(self):
        self.program.open_file("hf_sweep.s1p")
        self.simplify_to_clipboard()  # both boxes now hold text

        self.program.open_file("missing.s1p")
        self.program.answer_error_box("Return")
        self.assertTrue(self.program.box_is_empty("memoSource"))
        self.assertTrue(self.program.box_is_empty("memoDest"))
        self.exit_orderly()

    def test_exit_button_ends_with_zero(self):
        self.exit_orderly()

    def test_close_request_ends_with_zero(self):
        # What a window manager's close box sends; the window must have asked for it.
        self.assertIn("WM_DELETE_WINDOW", self.x.protocols(self.program.window))
        self.x.request_close(self.program.window)
        self.assert_ends_with_zero()


class LargeResult(EndToEndCase):
    """A result of a few MB leaves the program in pieces: every reader gets all of it, whatever
    it asks for and however many read at once, and a reader that goes away midway stops nobody.
    """

    def setUp(self):
        # A first line of two-byte characters starting at odd offsets, so that pieces end inside
        # characters, and 60,000 data lines in the 40 m band.
        header = "!" + "\u00fc" * 400_000
        data = ["%d 0.%06d -0.5" % (7_000_000 + 3 * i, i) for i in range(60_000)]
        self.write_sweep("large.s1p", ("\r\n".join([header, "# Hz S RI R 50"] + data) + "\r\n")
                         .encode())
        self.expected = crlf_lines(header, "# Hz S RI R 50", *data)
        super().setUp()

    def read(self, *options):
        return subprocess.Popen(["xclip", "-o", *options], env=self.x.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_every_reader_gets_the_whole_result(self):
        self.program.open_file("large.s1p")
        self.assertEqual(self.simplify_to_clipboard(timeout=60), self.expected)

        # Readers that go away at once or midway.
        for delay in (0.0, 0.05, 0.2):
            quitter = self.read("-selection", "clipboard")
            time.sleep(delay)
            quitter.send_signal(signal.SIGKILL)
            quitter.communicate()
        # Three at once, in both of the program's own forms and in Latin-1, which Qt makes.
        readers = [self.read("-selection", "clipboard", "-t", target)
                   for target in ("UTF8_STRING", "text/plain", "STRING")]
        got = [reader.communicate(timeout=60) for reader in readers]
        self.assertEqual([reader.returncode for reader in readers], [0, 0, 0],
                         [err for _, err in got])
        self.assertEqual(got[0][0], self.expected)
        self.assertEqual(got[1][0], self.expected)
        self.assertEqual(got[2][0], self.expected.decode().encode("latin-1"))

        # Select All in the result box offers it as the primary selection too.
        self.program.click("memoDest")
        self.x.key("ctrl+a")
        wait_for(lambda: self.x.primary() == self.expected, 60, "the result as primary selection")
        self.assertNotIn("XCB error", self.program.output())
        self.exit_orderly()


def resident_bytes(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class ReaderAtExit(EndToEndCase):
    """A program still reading the result in pieces when Exit is pressed gets all of it."""

    def setUp(self):
        # Some 27 MB of result: long enough to stop its reader midway, well short of half of it
        # even when the reader's memory grows by a few MB at once.
        data = ["%d 0.%06d -0.5" % (7_000_000 + i % 200_000, i) for i in range(1_200_000)]
        self.write_sweep("long.s1p", ("\r\n".join(["! long", "# Hz S RI R 50"] + data) + "\r\n")
                         .encode())
        self.expected = crlf_lines("! long", "# Hz S RI R 50", *data)
        super().setUp()

    def test_a_reader_midway_at_exit_gets_the_whole_result(self):
        self.program.open_file("long.s1p")
        self.assertEqual(self.simplify_to_clipboard(timeout=60), self.expected)
        reader = subprocess.Popen(["xclip", "-o", "-selection", "clipboard"], env=self.x.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        reader.send_signal(signal.SIGSTOP)
        self.addCleanup(reader.kill)
        # Let run in short slices until it holds a few pieces (it keeps them in memory until it
        # has the whole text), then stopped. xclip itself takes less than 4 MB.
        deadline = time.monotonic() + 60
        while resident_bytes(reader.pid) < 6 << 20:
            self.assertIsNone(reader.poll(), "the reader ended")
            self.assertLess(time.monotonic(), deadline, "the reader took no piece")
            reader.send_signal(signal.SIGCONT)
            time.sleep(0.005)
            reader.send_signal(signal.SIGSTOP)
            time.sleep(0.01)
        self.assertLess(resident_bytes(reader.pid), len(self.expected) // 2,
                        "the reader was stopped too late")
        self.program.click("Button2")
        time.sleep(1.5)
        self.assertTrue(self.program.running(), "the program ended with a reader midway")
        reader.send_signal(signal.SIGCONT)
        out, err = reader.communicate(timeout=60)
        self.assertEqual(reader.returncode, 0, err)
        self.assertEqual(out, self.expected)
        self.assert_ends_with_zero()


if __name__ == "__main__":
    unittest.main()
