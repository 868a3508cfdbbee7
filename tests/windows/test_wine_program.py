"""The Windows ZIP as a person gets it: unzipped into an empty folder and started under a fresh
Wine prefix, with nothing else on its path, on a private X server. Driven from outside with
xdotool; the clipboard is read inside Wine by a small Windows program of the tests
(quillorn_clipboard_tool.exe), since only there the line breaks are the ones a Windows program
pastes.

Set by scripts/test: QUILLORN_ZIP (the package), QUILLORN_VERSION, QUILLORN_CLIPBOARD_TOOL,
QUILLORN_PROBE_TOOL (a program file's manifest, a window's place), QUILLORN_WINE,
QUILLORN_WINESERVER. Every wait polls with a deadline; the Wine server this test starts is ended
by its process id.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from xml.etree import ElementTree

from support.e2e_case import FIXTURES, crlf_lines
from support.x11_driver import (WINDOW_LEFT, WINDOW_TOP, Program, XServer, band_centre, layout,
                                wait_for)
from wine_env import wine_settings

HERE = os.path.dirname(os.path.abspath(__file__))

TITLE = Program.TITLE                # the main window's caption
APP_TITLE = Program.APP_TITLE        # the error box's caption: the program file's name
DIALOG_TITLE = Program.DIALOG_TITLE
VERSION = os.environ.get("QUILLORN_VERSION", "")  # the project's, from the build tree
UNZIP_FOLDER = "Programme – Prüfung 測試 Ωmega"
# A sweep whose name has spaces, as typed into the dialog.
SPACED_SWEEP = "hf sweep 40m and 20m.s1p"

# hf_sweep.s1p with every band ticked (as the program starts): the header, then each band's
# lines in source order, band by band.
HF_SWEEP_RESULT = crlf_lines(
    "! Test sweep 1.8 to 30 MHz", "# Hz S RI R 50",
    "3800999 0.118 -0.218", "3650000 0.119 -0.219", "3500000 0.120 -0.220",
    "5000000 0.116 -0.216",
    "7200999 0.113 -0.213", "7000000 0.114 -0.214",
    "10150999 0.111 -0.211", "10100000 0.112 -0.212",
    "14350999 0.109 -0.209", "14175000 0.110 -0.210",
    "18168999 0.107 -0.207", "18068000 0.108 -0.208",
    "21225000 0.106 -0.206",
    "24990999 0.104 -0.204", "24890000 0.105 -0.205",
    "29700999 0.102 -0.202", "28000000 0.103 -0.203",
)


# A header line with characters beyond the BMP (a surrogate pair each in UTF-16) and others.
WIDE_HEADER = "! Sweep \U0001D11E\U0001F4E1 \u00DCbung \u03A9mega"
# A sweep whose result is several MB: every line in some band, 1.8 to 30 MHz, made at test time.
LARGE_SWEEP = "large sweep.s1p"
LARGE_SWEEP_LINES = 1_000_000
BANDS_KHZ = ((3500, 3800), (4000, 6000), (7000, 7200), (10100, 10150), (14000, 14350),
             (18068, 18168), (21000, 21450), (24890, 24990), (28000, 29700))


def large_sweep():
    """The large sweep's bytes (LF breaks) and its result with every band ticked, computed here
    from the band list, band by band."""
    header = ["! Large sweep", "# Hz S RI R 50"]
    lines = [f"{1_800_000 + i * 28_200_000 // LARGE_SWEEP_LINES} {(i % 1999) / 2000:.9f} "
             f"{-(i % 997) / 1000:.9f}" for i in range(LARGE_SWEEP_LINES)]
    result = list(header)
    for low, high in BANDS_KHZ:
        result += [line for line in lines if low <= int(line.split(" ", 1)[0]) // 1000 <= high]
    return "\n".join(header + lines).encode() + b"\n", crlf_lines(*result)


def required(name):
    value = os.environ.get(name)
    if not value or not os.path.exists(value):
        raise RuntimeError(f"set {name} (scripts/test does this)")
    return value


class Wine:
    """A fresh prefix with a server of its own, started and ended here by its process id."""

    def __init__(self, xserver, prefix):
        self.wine = required("QUILLORN_WINE")
        self.wineserver = required("QUILLORN_WINESERVER")
        self.env = dict(xserver.env, WINEPREFIX=prefix, **wine_settings())
        # Nothing of the build's may help the program find its DLLs or plugins.
        for var in list(self.env):
            if var == "WINEPATH" or var.startswith("QT_"):
                del self.env[var]
        os.makedirs(prefix)
        self.server = subprocess.Popen([self.wineserver, "--foreground", "--persistent"],
                                       env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            # Making a prefix fails now and then (exit code 1 within seconds, seen once in a
            # full run) and works when tried again; three failures in a row are an error.
            for attempt in range(3):
                # Wine's services stay up with the server; they must not hold a pipe of ours,
                # so what wineboot says goes to a file.
                with tempfile.TemporaryFile() as err:
                    booted = subprocess.run([self.wine, "wineboot", "--init"], env=self.env,
                                            stdout=subprocess.DEVNULL, stderr=err, timeout=180)
                    err.seek(0)
                    said = err.read().decode(errors="replace")[-2000:]
                if booted.returncode == 0:
                    break
                print(f"wineboot --init failed with {booted.returncode} (try {attempt + 1}):\n"
                      + said, file=sys.stderr, flush=True)
                time.sleep(2)
            else:
                raise RuntimeError(f"wineboot --init failed three times, last with "
                                   f"{booted.returncode}")
        except BaseException:
            self.close()
            raise

    def run(self, *args, timeout=60):
        """Runs a Windows program to its end; its output is read from files, not pipes, so that
        a Wine service it starts cannot keep the call waiting."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run([self.wine, *args], env=self.env, stdout=out, stderr=err,
                                    timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(result.args, result.returncode, out.read(),
                                               err.read())

    def start(self, program, cwd, log, *args):
        return subprocess.Popen([self.wine, program, *args], env=self.env, cwd=cwd, stdout=log,
                                stderr=subprocess.STDOUT)

    def set_dpi(self, dpi):
        """The display density that programs started from now on see (Windows' scaling: 96 is
        100 %, 120 is 125 %, 144 is 150 %)."""
        result = self.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                          "/t", "REG_DWORD", "/d", str(dpi), "/f")
        if result.returncode != 0:
            raise RuntimeError(f"reg add LogPixels {dpi} failed")

    def close(self):
        # Ends what still runs in the prefix, then the server itself.
        subprocess.run([self.wineserver, "-k"], env=self.env, capture_output=True, timeout=30)
        try:
            self.server.wait(20)
        except subprocess.TimeoutExpired:
            os.kill(self.server.pid, signal.SIGKILL)
            self.server.wait(10)


class WineProgramDriver:
    """Drives a Windows program from outside, on the private X server `self.x`, in the prefix
    `self.wine`: finds its windows, clicks and keys, and reads the clipboard inside Wine with
    `self.clipboard_tool`; the program's output is in `self.log_path`."""

    def windows_named(self, title):
        result = self.x.run("xdotool", "search", "--all", "--onlyvisible", "--name",
                            "^" + re.escape(title) + "$", check=False)
        found = []
        for window in result.stdout.split():
            name = self.x.run("xdotool", "getwindowname", window, check=False).stdout
            if name.decode(errors="replace").rstrip("\n") == title and \
                    not self.x.is_popup(window):
                found.append(int(window))
        return found

    def one_window(self, title, timeout, what):
        return wait_for(lambda: (self.windows_named(title) or [None])[0], timeout, what)

    def clipboard(self):
        """The Windows clipboard's text as bytes (UTF-8), or None when it holds no text."""
        result = self.wine.run(self.clipboard_tool, timeout=60)
        if result.returncode == 3:
            return None
        if result.returncode != 0:
            raise RuntimeError("quillorn_clipboard_tool failed: "
                               + result.stderr.decode(errors="replace"))
        return result.stdout

    def set_clipboard(self, text):
        """Puts `text` on X's clipboard (Wine takes it from there) and waits until a Windows
        program reads it."""
        self.x.set_clipboard(text.encode())
        wait_for(lambda: self.clipboard() == text.encode(), 20, "the marker on the clipboard")

    def wait_clipboard_change(self, before, timeout=20):
        def changed():
            now = self.clipboard()
            return now if now is not None and now != before else None
        return wait_for(changed, timeout, "the clipboard to change")

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")[-5000:]

    def stop(self, process):
        if process.poll() is None:
            # Only after a failure: end it (Wine passes the signal on to the process).
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(10)

    # The display density the program was started at; controls scale with it.
    dpi = 96

    def click(self, window, control):
        left, top, _, _ = self.x.geometry(window)
        x, y, width, height = (v * self.dpi / 96 for v in layout(control))
        self.x.click(int(left + x + width / 2), int(top + y + height / 2))

    def click_band(self, window, index):
        """Clicks band `index`'s tick box, placed as on Linux relative to the window."""
        left, top, _, _ = self.x.geometry(window)
        x, y = band_centre(index)
        self.x.click(left + x - WINDOW_LEFT, top + y - WINDOW_TOP)

    def key_to(self, window, *keys):
        """Keys for `window`, the one Wine has in front. With no window manager X gives the keys
        to the window under the pointer, so the pointer goes there first."""
        left, top, width, height = self.x.geometry(window)
        self.x.run("xdotool", "mousemove", str(left + width // 2), str(top + height // 2))
        self.x.key(*keys)

    def open_file(self, window, name):
        self.click(window, "Button1")
        dialog = self.one_window(DIALOG_TITLE, 30, "the open dialog")
        left, top, width, height = self.x.geometry(dialog)
        self.x.run("xdotool", "mousemove", str(left + width // 2), str(top + height // 2))
        # Windows' dialog starts with the keyboard in its file-name field.
        self.x.type(name)
        self.x.key("Return")
        wait_for(lambda: not self.windows_named(DIALOG_TITLE), 30, "the dialog to close")

    def exit_with_zero(self, process, window):
        self.click(window, "Button2")
        try:
            code = process.wait(60)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end after Exit") from None
        self.assertEqual(code, 0, "exit code; program output:\n" + self.output())


class WindowsPackage(WineProgramDriver, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip_path = required("QUILLORN_ZIP")
        cls.clipboard_tool = required("QUILLORN_CLIPBOARD_TOOL")
        cls.root = tempfile.mkdtemp(prefix="quillorn-wine-")
        try:
            # Unzipped where a user might: a folder whose name has spaces and non-ASCII letters.
            unzipped = os.path.join(cls.root, UNZIP_FOLDER)
            with zipfile.ZipFile(cls.zip_path) as package:
                package.extractall(unzipped)
            tops = os.listdir(unzipped)
            cls.folder = os.path.join(unzipped, tops[0]) if len(tops) == 1 else None
            # Wide enough for the window at 150 % (1005 px from x = 476).
            cls.x = XServer(screen="1600x1200x24")
        except BaseException:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise
        try:
            cls.wine = Wine(cls.x, os.path.join(cls.root, "prefix"))
        except BaseException:
            cls.x.close()
            shutil.rmtree(cls.root, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()
        cls.x.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    # --- helpers ---------------------------------------------------------------------------
    def start(self):
        """Starts the unzipped program from the folder above it, so that only the dialog's start
        folder ("S1P files" beside the program) can make a bare name find a fixture."""
        self.assertIsNotNone(self.folder, "the ZIP holds one top folder")
        sweeps = os.path.join(self.folder, "S1P files")
        os.makedirs(sweeps, exist_ok=True)
        for name in os.listdir(FIXTURES):
            shutil.copy(os.path.join(FIXTURES, name), sweeps)
        shutil.copy(os.path.join(FIXTURES, "hf_sweep.s1p"), os.path.join(sweeps, SPACED_SWEEP))
        self.log_path = os.path.join(self.root, f"program-{self._testMethodName}.log")
        log = open(self.log_path, "wb")
        self.addCleanup(log.close)
        # A subtest that failed leaves its program running: its window, of the same title, must
        # not take the next subtest's clicks.
        self.programs = getattr(self, "programs", [])
        for earlier in self.programs:
            self.stop(earlier)
        process = self.wine.start(os.path.join(self.folder, "quillorn.exe"), self.root, log)
        self.programs.append(process)
        self.addCleanup(self.stop, process)
        try:
            window = self.one_window(TITLE, 90, "the main window")
        except AssertionError:
            raise AssertionError("no main window; program output:\n" + self.output()) from None
        return process, window

    # --- the package -----------------------------------------------------------------------
    def test_zip_holds_one_folder_with_the_program_its_dlls_and_plugins(self):
        self.assertEqual(os.path.basename(self.zip_path), f"quillorn-{VERSION}-windows-x64.zip")
        self.assertEqual(os.path.basename(self.folder), f"quillorn-{VERSION}-windows-x64")
        for name in ("quillorn.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
                     "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll",
                     "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll"):
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)), name)
        # Nothing the program does not load: no test library, no other platform.
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Qt6Test.dll")))
        self.assertEqual(os.listdir(os.path.join(self.folder, "platforms")), ["qwindows.dll"])

    def test_program_carries_its_icon_and_version_information(self):
        with open(os.path.join(self.folder, "quillorn.exe"), "rb") as f:
            exe = f.read()
        # The largest image of the icon file (a PNG) sits in the program's resources.
        with open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources",
                               "quillorn.ico"), "rb") as f:
            icon = f.read()
        png = icon.find(b"\x89PNG")
        self.assertGreater(png, 0)
        self.assertIn(icon[png:png + 4096], exe)

        def field(name, value):
            # A version string: its name, zero padding to a 32-bit boundary, then its value.
            return re.search(re.escape(name.encode("utf-16-le")) + b"(\x00\x00)+" +
                             re.escape(value.encode("utf-16-le")) + b"\x00\x00", exe)
        self.assertTrue(field("ProductName", "Quillorn"))
        self.assertTrue(field("ProductVersion", VERSION))
        self.assertTrue(field("FileVersion", VERSION))
        self.assertTrue(field("FileDescription",
                              "Cuts a Touchstone sweep down to the HF bands you tick"))

    def test_program_carries_the_manifest_windows_reads_at_start(self):
        program = os.path.join(self.folder, "quillorn.exe")
        result = self.wine.run(required("QUILLORN_PROBE_TOOL"), "manifest",
                               "Z:" + program.replace("/", "\\"))
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        print("\nmanifest read back from quillorn.exe:\n" + result.stdout.decode(), flush=True)
        manifest = ElementTree.fromstring(result.stdout)
        ns = {"asm": "urn:schemas-microsoft-com:asm.v1",
              "asm3": "urn:schemas-microsoft-com:asm.v3",
              "compat": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}

        def texts(path):
            return [e.text for e in manifest.findall(path, ns)]

        self.assertEqual(manifest.tag, "{urn:schemas-microsoft-com:asm.v1}assembly")
        self.assertEqual(manifest.find("asm:assemblyIdentity", ns).get("version"), VERSION + ".0")
        # Windows 10 and 11 share one identifier.
        self.assertEqual([e.get("Id") for e in manifest.findall(
            "compat:compatibility/compat:application/compat:supportedOS", ns)],
            ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"])
        settings = "asm3:application/asm3:windowsSettings/"
        self.assertEqual(texts(settings + "ws2016:dpiAwareness"), ["PerMonitorV2"])
        self.assertEqual(texts(settings + "ws2005:dpiAware"), ["true/pm"])
        self.assertEqual(texts(settings + "ws2016:longPathAware"), ["true"])
        level = manifest.find("asm3:trustInfo/asm3:security/asm3:requestedPrivileges/"
                              "asm3:requestedExecutionLevel", ns)
        self.assertEqual((level.get("level"), level.get("uiAccess")), ("asInvoker", "false"))
        controls = manifest.find("asm:dependency/asm:dependentAssembly/asm:assemblyIdentity", ns)
        self.assertEqual((controls.get("name"), controls.get("version")),
                         ("Microsoft.Windows.Common-Controls", "6.0.0.0"))

    # --- the program under Wine ------------------------------------------------------------
    def test_window_opens_a_sweep_through_the_dialog_and_simplify_fills_the_clipboard(self):
        process, window = self.start()
        # Designed at 120 pixels per inch, shown at the screen's 96.
        self.assertEqual(self.x.geometry(window)[2:], layout("window")[2:])
        self.assertEqual(layout("window")[2:], (670, 382))
        # The window shows the program's own icon, its Windows resource: pixels of the icon's
        # opaque dark blue (#1d3557) in the image Wine hands to X.
        icon = self.x.run("xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                          "_NET_WM_ICON").stdout.decode()
        self.assertIn(f" {0xFF1D3557},", icon)

        marker = "-- clipboard before Simplify --"
        self.set_clipboard(marker)
        self.open_file(window, "hf_sweep.s1p")
        self.click(window, "btnSimplify")
        # CR LF after every line, exactly as a Windows program pastes it.
        self.assertEqual(self.wait_clipboard_change(marker.encode()), HF_SWEEP_RESULT)
        self.assertEqual(process.poll(), None)
        self.exit_with_zero(process, window)

    def test_bands_ticked_and_unticked_before_simplify_choose_the_lines(self):
        process, window = self.start()
        self.open_file(window, SPACED_SWEEP)
        header = ("! Test sweep 1.8 to 30 MHz", "# Hz S RI R 50")
        band_0 = ("3800999 0.118 -0.218", "3650000 0.119 -0.219", "3500000 0.120 -0.220")
        band_2 = ("7200999 0.113 -0.213", "7000000 0.114 -0.214")
        band_4 = ("14350999 0.109 -0.209", "14175000 0.110 -0.210")
        # All nine start ticked: keep 40 m and 20 m.
        for band in (0, 1, 3, 5, 6, 7, 8):
            self.click_band(window, band)
        before = self.clipboard()
        self.click(window, "btnSimplify")
        self.assertEqual(self.wait_clipboard_change(before), crlf_lines(*header, *band_2, *band_4))
        # 80 m back, 20 m away: the lines follow the ticks, band by band in list order.
        self.click_band(window, 0)
        self.click_band(window, 4)
        before = self.clipboard()
        self.click(window, "btnSimplify")
        self.assertEqual(self.wait_clipboard_change(before), crlf_lines(*header, *band_0, *band_2))
        self.exit_with_zero(process, window)

    def test_window_stands_at_its_place_in_screen_pixels_at_each_density(self):
        # The client area's size: laid out for 96 dots per inch (670 x 382), then multiplied by
        # the screen's scale, as Qt does.
        sizes = {96: (670, 382), 120: (838, 478), 144: (1005, 573)}
        seen = {}
        self.addCleanup(self.wine.set_dpi, 96)
        for dpi, size in sizes.items():
            with self.subTest(dpi=dpi):
                self.wine.set_dpi(dpi)
                self.dpi = dpi
                process, window = self.start()
                left, top, width, height = self.x.geometry(window)
                place = self.wine.run(required("QUILLORN_PROBE_TOOL"), "window", TITLE)
                self.assertEqual(place.returncode, 0, place.stderr.decode(errors="replace"))
                frame_left, frame_top, frame_right, frame_bottom, client_left, client_top = (
                    int(v) for v in place.stdout.split())
                seen[dpi] = (f"client {width}x{height} at {left},{top}; "
                             f"frame {frame_right - frame_left}x{frame_bottom - frame_top} "
                             f"at {frame_left},{frame_top}")
                self.assertEqual((width, height), size)
                # What Windows reports is what X shows.
                self.assertEqual((client_left, client_top), (left, top))
                # The window's place is in the screen's own pixels whatever the density: its
                # client area starts at 476 (Wine draws no left border there), its frame at 249
                # (give or take the rounding of the frame in Qt's scaled pixels).
                self.assertEqual(left, WINDOW_LEFT)
                self.assertLessEqual(abs(frame_top - WINDOW_TOP), 1)
                self.assertGreater(top, WINDOW_TOP)
                self.exit_with_zero(process, window)
        print("\nthe window under Wine: " +
              "; ".join(f"{dpi} dpi: {text}" for dpi, text in seen.items()), flush=True)

    def test_clipboard_held_by_another_program_delays_the_copy_or_the_box_explains(self):
        process, window = self.start()
        self.open_file(window, "hf_sweep.s1p")
        outcomes = []
        # A moment, and longer than the program waits.
        for hold_ms in (300, 3000):
            with self.subTest(hold_ms=hold_ms):
                marker = f"-- clipboard before a hold of {hold_ms} ms --"
                self.set_clipboard(marker)
                log_path = os.path.join(self.root, f"holder-{hold_ms}.log")
                with open(log_path, "wb") as log:
                    holder = self.wine.start(self.clipboard_tool, self.root, log, "hold",
                                             str(hold_ms))
                self.addCleanup(self.stop, holder)

                def holding():
                    with open(log_path, "rb") as f:
                        return b"held" in f.read()
                wait_for(holding, 30, "the other program to hold the clipboard")
                self.click(window, "btnSimplify")
                self.assertEqual(holder.wait(60), 0)

                def outcome():
                    if self.windows_named(APP_TITLE):
                        return "box"
                    return "arrived" if self.clipboard() == HF_SWEEP_RESULT else None
                if wait_for(outcome, 30, "the result on the clipboard or a box") == "arrived":
                    outcomes.append(f"held {hold_ms} ms: the result arrived")
                    continue
                # The box explains, and the clipboard kept what it held.
                box = self.windows_named(APP_TITLE)[0]
                self.assertEqual(self.clipboard(), marker.encode())
                self.key_to(box, "ctrl+c")
                copied = self.wait_clipboard_change(marker.encode()).decode()
                self.assertIn("Unable to put the result on the clipboard: ", copied)
                outcomes.append(f"held {hold_ms} ms: the box said {copied!r}")
                self.key_to(box, "Return")
                wait_for(lambda: not self.windows_named(APP_TITLE), 20, "the error box to close")
        print("\n" + "\n".join(outcomes), flush=True)
        self.exit_with_zero(process, window)

    # --- the clipboard after the program has ended ----------------------------------------
    # Nothing reads the clipboard between the copy and the program's end, as when a user pastes
    # only after Exit: under Wine a text that a program has read once stays whatever the owner
    # does, which would hide the fault.
    def end_and_wait(self, process, how):
        try:
            code = process.wait(120)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end after {how}") from None
        self.assertEqual(code, 0, "exit code; program output:\n" + self.output())

    def end_session(self, process):
        """As at logging off: every window is asked, then told, that the session ends, and then
        the process is ended from outside, as Windows does; so what the program put on the
        clipboard must be the system's own by then."""
        ended = self.wine.run("wineboot", "--end-session", timeout=120)
        self.assertEqual(ended.returncode, 0, ended.stderr)
        try:
            process.wait(60)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program outlived the session") from None

    def test_result_stays_on_the_clipboard_after_exit(self):
        with open(os.path.join(FIXTURES, "hf_sweep.s1p"), "rb") as f:
            small = f.read()
        first_line_end = small.index(b"\r\n")
        wide_sweep = WIDE_HEADER.encode() + small[first_line_end:]
        wide_result = WIDE_HEADER.encode() + HF_SWEEP_RESULT[HF_SWEEP_RESULT.index(b"\r\n"):]
        large, large_result = large_sweep()
        cases = (("wide sweep.s1p", wide_sweep, wide_result, "Exit"),
                 (LARGE_SWEEP, large, large_result, "Exit"),
                 ("wide sweep.s1p", wide_sweep, wide_result, "the session's end"))
        for name, sweep, expected, how in cases:
            with self.subTest(sweep=name, result_bytes=len(expected), how=how):
                process, window = self.start()
                with open(os.path.join(self.folder, "S1P files", name), "wb") as f:
                    f.write(sweep)
                self.set_clipboard(f"-- clipboard before {name} --")
                self.open_file(window, name)
                # Exit, and the session's end, wait in the window's queue until Simplify is done.
                self.click(window, "btnSimplify")
                if how == "Exit":
                    self.click(window, "Button2")
                    self.end_and_wait(process, how)
                else:
                    self.end_session(process)
                # Read by another program once the program has ended: the exact text, CR LF
                # and surrogate pairs included.
                self.assertEqual(self.clipboard(), expected)

    def test_a_boxs_copy_stays_on_the_clipboard_after_the_program_ends(self):
        with open(os.path.join(FIXTURES, "hf_sweep.s1p"), "rb") as f:
            source = f.read()
        with self.subTest("a text box's Ctrl+C, then the close box"):
            process, window = self.start()
            self.open_file(window, "hf_sweep.s1p")
            self.set_clipboard("-- clipboard before Ctrl+C --")
            self.click(window, "memoSource")
            self.key_to(window, "ctrl+a", "ctrl+c")
            self.x.request_close(window)
            self.end_and_wait(process, "the close box")
            self.assertEqual(self.clipboard(), source)
        for how in ("Exit", "the session's end"):
            with self.subTest(f"the error box's Ctrl+C, then {how}"):
                process, window = self.start()
                self.open_file(window, "bad_line.s1p")
                self.set_clipboard("-- clipboard before the error box --")
                self.click(window, "btnSimplify")
                box = self.one_window(APP_TITLE, 30, "the error box")
                self.key_to(box, "ctrl+c")
                self.key_to(box, "Return")
                wait_for(lambda: not self.windows_named(APP_TITLE), 20, "the error box to close")
                if how == "Exit":
                    self.click(window, "Button2")
                    self.end_and_wait(process, how)
                else:
                    self.end_session(process)
                copied = (self.clipboard() or b"").decode()
                self.assertIn('"abc" is an invalid integer.', copied)
                self.assertIn("Press Abort to kill the program.", copied)

    def test_bad_line_shows_the_error_box_which_copies_and_keeps_the_program(self):
        process, window = self.start()
        self.open_file(window, "bad_line.s1p")
        marker = "-- clipboard before the bad line --"
        self.set_clipboard(marker)
        self.click(window, "btnSimplify")
        box = self.one_window(APP_TITLE, 30, "the error box")
        self.assertNotEqual(box, window)
        self.assertEqual(self.clipboard(), marker.encode())

        # Ctrl+C in a Windows message box copies its caption, text and buttons.
        self.key_to(box, "ctrl+c")
        copied = self.wait_clipboard_change(marker.encode()).decode()
        self.assertIn(APP_TITLE, copied)
        self.assertIn('"abc" is an invalid integer.', copied)
        self.assertIn("Press OK to ignore and risk data corruption.", copied)
        self.assertIn("Press Abort to kill the program.", copied)
        self.assertIn("OK", copied)
        self.assertIn("Abort", copied)

        # OK: the box goes, the program stays, the clipboard keeps what it held.
        self.key_to(box, "Return")
        wait_for(lambda: not self.windows_named(APP_TITLE), 20, "the error box to close")
        self.assertIsNone(process.poll())
        self.assertEqual(self.clipboard().decode(), copied)
        self.exit_with_zero(process, window)


if __name__ == "__main__":
    unittest.main()
