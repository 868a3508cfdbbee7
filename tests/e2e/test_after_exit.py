"""The clipboard after the program has ended: what Simplify or a box's Ctrl+C put there is still
there once the program is gone, read by another program, on a plain X server (the keeper serves
it), with a clipboard manager that saves only when asked (SAVE_TARGETS), and with a clipboard
manager from Debian."""

import os
import shutil
import subprocess
import unittest

from support.e2e_case import HF_SWEEP_RESULT, UNTICKED, EndToEndCase, crlf_lines
from support.x11_driver import Program, XServer, emulator, peak_memory_kb, wait_for

KEEPER = "quillorn-keep-clipboard"

# About 20 MB of result: the header and 700,000 data lines in the 40 m band.
LARGE_LINES = ["! large sweep", "# Hz S RI R 50"] + [
    "%d 0.%06d -0.%06d" % (7_000_000 + i % 200_000, i % 1_000_000, (7 * i) % 1_000_000)
    for i in range(700_000)]
LARGE_RESULT = crlf_lines(*LARGE_LINES)


def keepers(display):
    """Process ids of the keepers serving the clipboard of `display`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0]
            with open(f"/proc/{pid}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(argv0) == KEEPER.encode() and \
                b"DISPLAY=" + display.encode() in environ:
            found.append(int(pid))
    return found


class AfterExit(EndToEndCase):
    """Each test starts its program itself, on the class's X server or on one of its own."""

    @classmethod
    def setUpClass(cls):
        if emulator():
            raise unittest.SkipTest("the keeper, a program for another processor, cannot be "
                                    "started from a program under qemu-user")
        super().setUpClass()
        keeper = os.environ.get("QUILLORN_KEEPER")
        if not keeper:
            raise RuntimeError("set QUILLORN_KEEPER to the built keeper (ctest does this)")
        shutil.copy2(keeper, os.path.join(cls.folder, KEEPER))
        with open(os.path.join(cls.sweeps, "large.s1p"), "wb") as f:
            f.write(("\r\n".join(LARGE_LINES) + "\r\n").encode())

    def setUp(self):
        pass

    def start_on(self, x):
        self.program = Program(x, self.folder)
        self.addCleanup(self.stop_program, self.program)

    def simplify(self, case):
        """Opens the case's sweep and simplifies it; returns the clipboard as it then is."""
        if case == "small":
            self.program.open_file("hf_sweep.s1p")
            for band in UNTICKED:
                self.program.toggle_band(band)
            expected = HF_SWEEP_RESULT
        else:
            self.program.open_file("large.s1p", timeout=60)
            expected = LARGE_RESULT
        self.assertEqual(self.simplify_to_clipboard(timeout=60), expected)
        return expected

    def end(self, how):
        if how == "Exit":
            self.program.click("Button2")
        else:
            self.x.request_close(self.program.window)
        self.assert_ends_with_zero()


class NoClipboardManager(AfterExit):
    """A plain X server: the keeper serves the text until another program takes the
    clipboard."""

    def test_the_clipboard_outlives_the_program(self):
        for case, how in (("small", "Exit"), ("small", "close box"), ("large", "Exit")):
            with self.subTest(case=case, how=how):
                self.start_on(self.x)
                expected = self.simplify(case)
                self.end(how)
                self.assertEqual(self.x.clipboard(), expected)
                # Read again, in the other forms the program offers: serving a reader does not
                # use the text up.
                for target in ("text/plain", "text/plain;charset=utf-8"):
                    read = self.x.run("xclip", "-selection", "clipboard", "-o", "-t", target,
                                      timeout=120)
                    self.assertEqual(read.stdout, expected, target)
                keeper = keepers(self.x.display)
                self.assertEqual(len(keeper), 1, "one keeper")
                if case == "large":
                    peak = peak_memory_kb(keeper[0])
                    with open(os.path.join(os.environ.get("QUILLORN_E2E_OUT", "/tmp"),
                                           "keeper_memory.txt"), "w") as f:
                        f.write(f"keeper peak RSS for a {len(expected)} byte result: "
                                f"{peak} kB\n")
                    # It holds the text once: a second copy would double this.
                    self.assertLess(peak * 1024, 1.5 * len(expected) + 16 * 2**20)
                # Another program takes the clipboard: the keeper's work is done.
                self.x.set_clipboard(b"another program's text")
                wait_for(lambda: not keepers(self.x.display), 10, "the keeper to end")
                self.x.close_helpers()
                # The keeper writes its errors where the program does (a sanitizer's report).
                self.assert_clean_log()

    def test_a_box_copy_outlives_the_program(self):
        self.start_on(self.x)
        self.x.set_clipboard(b"! typed\n# Hz S RI R 50\n7050000 1 2\n")
        self.program.paste_into_source()
        self.x.key("ctrl+a", "ctrl+c")
        expected = crlf_lines("! typed", "# Hz S RI R 50", "7050000 1 2")
        self.x.wait_clipboard_change(b"! typed\n# Hz S RI R 50\n7050000 1 2\n", 10)
        self.x.close_helpers()
        self.end("Exit")
        self.assertEqual(self.x.clipboard(), expected)

    def test_the_keeper_ends_with_the_session(self):
        x = XServer()
        self.addCleanup(x.close)
        self.x, x = x, self.x
        try:
            self.start_on(self.x)
            expected = self.simplify("small")
            self.end("Exit")
            self.assertEqual(self.x.clipboard(), expected)
            display = self.x.display
            self.assertTrue(keepers(display))
            self.x.close()
            wait_for(lambda: not keepers(display), 10, "the keeper to end with its X server")
        finally:
            self.x = x


class SaveTargetsManager(AfterExit):
    """A clipboard manager that saves the clipboard only when its owner asks, as the program
    ends: it gets the whole large text (in pieces) and serves it afterwards; no keeper starts."""

    def test_the_manager_saves_a_large_result(self):
        manager = subprocess.Popen([os.environ["QUILLORN_SAVE_TARGETS_MANAGER"]], env=self.x.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(manager.stdout.close)
        self.addCleanup(lambda: manager.poll() is None and (manager.kill(), manager.wait()))
        self.assertEqual(manager.stdout.readline(), b"manager\n")
        self.start_on(self.x)
        expected = self.simplify("large")
        self.end("Exit")
        self.assertEqual(manager.stdout.readline(), b"saved %d\n" % len(expected))
        self.assertEqual(self.x.clipboard(), expected)
        self.assertEqual(keepers(self.x.display), [])
        self.x.set_clipboard(b"another program's text")
        self.assertEqual(manager.wait(10), 0)


class DebianClipboardManager(AfterExit):
    """xfce4-clipman: it owns CLIPBOARD_MANAGER but leaves a request to save unanswered, and
    copies the clipboard whenever it changes, which on its own loses a result larger than Qt
    sends in one request. The program gives it up and hands the text to its keeper."""

    @classmethod
    def start_display(cls):
        x = super().start_display()
        # xfce4-clipman may still be copying the large result in another form, which Qt 6.4
        # sends whole, when the program ends: Qt leaves that transfer, and its copy of the text,
        # behind at exit. A sanitizer build's program checks no leaks here (it does in the tests
        # above, where the same code of ours runs), only memory errors and undefined behaviour.
        options = x.env.get("ASAN_OPTIONS")
        x.env["ASAN_OPTIONS"] = (options + ":" if options else "") + "detect_leaks=0"
        return x

    def test_the_manager_keeps_the_result(self):
        for case in ("small", "large"):
            with self.subTest(case=case):
                # Each case on an X server of its own: the manager of the case before, and what
                # it left on the clipboard, play no part.
                self.x = self.start_display()
                self.addCleanup(self.x.close)
                manager = subprocess.Popen(["xfce4-clipman"], env=self.x.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
                self.addCleanup(lambda m=manager: m.poll() is None and (m.kill(), m.wait()))
                wait_for(lambda: self.x.selection_owner("CLIPBOARD_MANAGER"), 30,
                         "xfce4-clipman to own CLIPBOARD_MANAGER")
                self.start_on(self.x)
                expected = self.simplify(case)
                self.end("Exit")
                self.assertEqual(self.x.clipboard(), expected)
                manager.kill()
                manager.wait()


if __name__ == "__main__":
    unittest.main()
