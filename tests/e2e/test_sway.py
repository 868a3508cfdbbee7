"""After the program ends on a wlroots desktop (sway here, labwc's kind), with no clipboard
manager running: the compositor keeps no clipboard of its own, so the program hands its text to
wl-copy as it ends, and a paste still finds it, exactly, under every type a paste asks for, until
another program takes the clipboard or the session ends. sway runs headless as an unprivileged
user, and the program is driven by the keyboard (wtype), whose key presses carry the serials sway
checks before it lets a program take the clipboard."""

import os
import unittest

from support.e2e_case import HF_SWEEP_RESULT, UNTICKED, EndToEndCase, crlf_lines
from support.x11_driver import BAND_COUNT, Sway, emulator, peak_memory_kb, wait_for


def keeper_buffers(x):
    """The folders in which wl-copy processes of sway's user hold their texts (wl-clipboard 2.1
    keeps each in a file of a private folder under /tmp, read again for each paste)."""
    uid = x.owner[0] if x.owner else os.getuid()
    return {name for name in os.listdir("/tmp")
            if name.startswith("wl-copy-buffer-") and os.stat("/tmp/" + name).st_uid == uid}


def buffers_holding(names, text):
    """Those of the wl-copy folders `names` whose files hold `text`: a folder some other wl-copy
    made meanwhile (the tests' own markers) holds something else."""
    def held(name):
        folder = os.path.join("/tmp", name)
        try:
            return b"".join(_read(os.path.join(folder, n)) for n in sorted(os.listdir(folder)))
        except FileNotFoundError:
            return None
    return {name for name in names if held(name) == text}


def _read(path):
    with open(path, "rb") as f:
        return f.read()


# What a paste may ask for: wl-paste's own choice, and each text type the keeper offers.
PASTE_TYPES = (None, "text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING")


# About 20 MB of result: the header and 700,000 data lines in the 40 m band, ticked at start.
# With every band ticked, such a sweep is its own result.
LARGE_RESULT = crlf_lines("! large sweep", "# Hz S RI R 50", *(
    "%d 0.%06d -0.%06d" % (7_000_000 + i % 200_000, i % 1_000_000, (7 * i) % 1_000_000)
    for i in range(700_000)))


class OnSway(EndToEndCase):
    @classmethod
    def start_display(cls):
        return Sway()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.path.join(cls.sweeps, "large.s1p"), "wb") as f:
            f.write(LARGE_RESULT)
        # The program runs as sway's user: its folder and the sweeps are that user's.
        cls.x.give(cls.root)

    def open_and_simplify(self, name="hf_sweep.s1p", untick=UNTICKED, timeout=10):
        """Open src through the dialog, the bands of `untick` unticked, Simplify, all from the
        keyboard; returns what Simplify put on the clipboard. The focus ends on Simplify."""
        program = self.program
        wait_for(lambda: self.x.focused() == program.window, 10, "the window to take the keyboard")
        # The source box has the focus; the result box, then Open src, follow it.
        self.x.key("Tab", "Tab", "space")
        dialog = wait_for(lambda: (program.dialogs() or [None])[0], 30, "the open dialog")
        wait_for(lambda: self.x.focused() == dialog, 10, "the dialog to take the keyboard")
        self.x.type(name)
        self.x.key("Return")
        wait_for(lambda: not program.dialogs() and self.x.focused() == program.window, 30,
                 "the dialog to close")
        # Open src keeps the focus; the bands follow it, each a stop of its own, then Simplify.
        keys, at = [], -1
        for band in untick:
            keys += ["Tab"] * (band - at) + ["space"]
            at = band
        self.x.key(*keys, *["Tab"] * (BAND_COUNT - at))
        marker = b"-- clipboard before Simplify --"
        self.x.set_clipboard(marker)
        self.x.key("space")
        return self.x.wait_clipboard_change(marker, timeout)

    def buffers_before_exit(self):
        """keeper_buffers once the wl-copy that held the marker has gone: the program took the
        clipboard from it."""
        wait_for(lambda: all(h.poll() is not None for h in self.x.helpers), 10,
                 "the marker's wl-copy to end")
        return keeper_buffers(self.x)

    def assert_clipboard_holds(self, expected):
        for mime_type in PASTE_TYPES:
            with self.subTest(asked_for=mime_type):
                self.assertEqual(self.x.clipboard(mime_type), expected)


class AfterTheProgramOnSway(OnSway):
    def test_exit_leaves_the_result_until_another_program_takes_the_clipboard(self):
        self.assertEqual(self.open_and_simplify(), HF_SWEEP_RESULT)
        buffers = self.buffers_before_exit()
        self.x.key("Tab", "space")  # Exit
        self.assert_ends_with_zero()

        self.assert_clipboard_holds(HF_SWEEP_RESULT)
        self.assertEqual(len(self.x.keepers()), 1, "one keeper of the text")
        held = buffers_holding(keeper_buffers(self.x) - buffers, HF_SWEEP_RESULT)
        self.assertEqual(len(held), 1, "the text held once")

        # A Qt program pastes it (a second Quillorn, into its source box) and copies it whole
        # again: the clipboard is then that program's, and the keeper ends.
        self.start_program()
        wait_for(lambda: self.x.focused() == self.program.window, 10,
                 "the window to take the keyboard")
        self.x.key("ctrl+v", "ctrl+a", "ctrl+c")
        wait_for(lambda: not self.x.keepers(), 10, "the keeper to end")
        wait_for(lambda: not held & keeper_buffers(self.x), 10, "the keeper's copy to go")
        self.assertEqual(self.x.clipboard(), HF_SWEEP_RESULT, "as the second program pasted it")
        self.x.request_close(self.program.window)
        self.assert_ends_with_zero()

    # Under qemu-user the 20 MB result now and then never reached the clipboard within four
    # minutes, while the same test passed alone in seconds; the arm64 program's other tests here
    # stay, and this one runs natively and under the sanitizers.
    @unittest.skipIf(emulator(), "under qemu-user the 20 MB result reaches the clipboard "
                     "unreliably")
    def test_a_large_result_outlives_the_program(self):
        self.assertEqual(len(self.open_and_simplify("large.s1p", untick=(), timeout=60)),
                         len(LARGE_RESULT))
        buffers = self.buffers_before_exit()
        self.x.key("Tab", "space")  # Exit
        self.assert_ends_with_zero()

        self.assertTrue(self.x.clipboard() == LARGE_RESULT, "the large result differs")
        [keeper] = self.x.keepers()
        self.assertEqual(len(buffers_holding(keeper_buffers(self.x) - buffers, LARGE_RESULT)), 1,
                         "the keeper's copy, once")
        # The text once, in its file; the keeper's own memory holds no copy of it.
        self.assertLess(peak_memory_kb(keeper) * 1024, len(LARGE_RESULT) // 4)

    def test_a_newer_text_of_another_program_stays(self):
        self.open_and_simplify()
        newer = b"copied later, in another program"
        self.x.set_clipboard(newer)
        self.x.key("Tab", "space")  # Exit
        self.assert_ends_with_zero()
        self.assertEqual(self.x.keepers(), [], "a keeper for a text no longer on the clipboard")
        self.assertEqual(self.x.clipboard(), newer)

    def test_close_box_leaves_what_a_box_copied(self):
        self.open_and_simplify()
        # Back to the result box: past the bands and Open src. Its first two lines copied.
        self.x.key(*["shift+Tab"] * (BAND_COUNT + 2), "ctrl+Home", "shift+Down", "shift+Down")
        marker = b"-- clipboard before Ctrl+C --"
        self.x.set_clipboard(marker)
        self.x.key("ctrl+c")
        header = crlf_lines("! Test sweep 1.8 to 30 MHz", "# Hz S RI R 50")
        self.assertEqual(self.x.wait_clipboard_change(marker, 10), header)

        self.x.request_close(self.program.window)
        self.assert_ends_with_zero()
        self.assert_clipboard_holds(header)


class SessionEndOnSway(OnSway):
    def test_the_keeper_ends_with_the_session(self):
        self.assertEqual(self.open_and_simplify(), HF_SWEEP_RESULT)
        buffers = self.buffers_before_exit()
        self.x.key("Tab", "space")  # Exit
        self.assert_ends_with_zero()
        wait_for(self.x.keepers, 10, "the keeper to start")
        held = keeper_buffers(self.x) - buffers

        self.x.end_session()
        wait_for(lambda: not self.x.keepers(), 10, "the keeper to end with the session")
        wait_for(lambda: not held & keeper_buffers(self.x), 10, "the keeper's copy to go")


if __name__ == "__main__":
    unittest.main()
