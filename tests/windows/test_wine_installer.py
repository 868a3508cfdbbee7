"""The Windows installer as a person runs it, under a fresh Wine prefix on a private X server:
installed silently for the current user, checked (files, Start-menu shortcut, "Installed apps"
entry), the program started from where the shortcut points until a sweep opens and simplifies,
then uninstalled silently and checked gone; and stepped through page by page, as with a double
click, each page's words and pictures checked. Also the licences both downloads carry.

Set by scripts/test: QUILLORN_INSTALLER, QUILLORN_ZIP (the same install tree, to compare with),
QUILLORN_VERSION, QUILLORN_CLIPBOARD_TOOL, QUILLORN_PROBE_TOOL, QUILLORN_WINE,
QUILLORN_WINESERVER, PYTHONPATH (packaging/windows, for the wizard picture the installer must
show) and, when the pages' screenshots are wanted, QUILLORN_SCREENSHOTS (a folder). The window and
clipboard helpers are those of the ZIP's test (test_wine_program).
"""

import glob
import ntpath
import os
import re
import shutil
import struct
import tempfile
import unittest
import zipfile

import test_wine_program as zip_test
from downloads.bitmap import wizard_bitmap
from support.e2e_case import FIXTURES
from support.x11_driver import XServer, layout, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))

VERSION = zip_test.VERSION
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillorn"
NOTICES = "THIRD-PARTY-NOTICES.txt"
SETUP_TITLE = "Quillorn Setup"
ICON = os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources", "quillorn.ico")


def read_shortcut(path):
    """The target, working folder and icon of a Windows shortcut (.lnk), as Windows paths."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"L\0\0\0":
        raise AssertionError(f"{path} is no shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x1:  # an item ID list
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x2:  # link info, with the local path of the target
        size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, at)
        if info_flags & 0x1:
            target = data[at + base:data.index(b"\0", at + base)].decode("latin-1")
        at += size
    strings = {}
    unicode = flags & 0x80
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if unicode else 1
            raw = data[at + 2:at + 2 + count * width]
            # Wine counts the closing NUL in; Windows does not.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += 2 + count * width
    return target, strings.get("folder"), strings.get("icon")


def listing(folder):
    """Every file under a folder, by its path relative to it (forward slashes), with its size."""
    found = {}
    for top, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(top, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = os.path.getsize(path)
    return found


class WindowsInstaller(zip_test.WineProgramDriver, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.installer = zip_test.required("QUILLORN_INSTALLER")
        cls.clipboard_tool = zip_test.required("QUILLORN_CLIPBOARD_TOOL")
        cls.probe_tool = zip_test.required("QUILLORN_PROBE_TOOL")
        cls.root = tempfile.mkdtemp(prefix="quillorn-wine-installer-")
        try:
            # The ZIP, unpacked: the folder the installer must reproduce.
            with zipfile.ZipFile(zip_test.required("QUILLORN_ZIP")) as package:
                package.extractall(os.path.join(cls.root, "unzipped"))
            cls.zip_folder = os.path.join(cls.root, "unzipped", f"quillorn-{VERSION}-windows-x64")
            cls.x = XServer()
        except BaseException:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise
        try:
            cls.wine = zip_test.Wine(cls.x, os.path.join(cls.root, "prefix"))
            # Wine would mirror Start-menu shortcuts into the host's own menu; not from a test.
            cls.wine.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
            local, roaming = cls.ask_wine("%LOCALAPPDATA%"), cls.ask_wine("%APPDATA%")
            cls.default_place = local + r"\Programs\Quillorn"
            cls.shortcut = roaming + r"\Microsoft\Windows\Start Menu\Programs\Quillorn.lnk"
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "wine"):
            cls.wine.close()
        cls.x.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    @classmethod
    def ask_wine(cls, variable):
        result = cls.wine.run("cmd", "/c", "echo " + variable)
        value = result.stdout.decode().strip()
        if result.returncode != 0 or not re.match(r"^[A-Za-z]:\\", value):
            raise RuntimeError(f"Wine does not say what {variable} is: {value!r}")
        return value

    def setUp(self):
        self.addCleanup(self.leave_nothing_installed)

    def leave_nothing_installed(self):
        """After a failed test, so that the next starts from an empty prefix."""
        entry = self.registry("HKCU")
        if entry and "InstallLocation" in entry:
            place = entry["InstallLocation"]
            self.wine.run(place + r"\Uninstall.exe", "/S", "_?=" + place, timeout=120)
            shutil.rmtree(self.unix(place), ignore_errors=True)
            self.wine.run("reg", "delete", "HKCU\\" + UNINSTALL_KEY, "/f")

    # --- helpers ---------------------------------------------------------------------------
    def unix(self, windows_path):
        """Where a Windows path of the prefix lies on this machine (drive C: only)."""
        drive, rest = ntpath.splitdrive(windows_path)
        self.assertEqual(drive.upper(), "C:", windows_path)
        return os.path.join(self.wine.env["WINEPREFIX"], "drive_c", *rest.strip("\\").split("\\"))

    def registry(self, hive):
        """The uninstall entry's values under HKCU or HKLM, or None when there is no entry."""
        result = self.wine.run("reg", "query", hive + "\\" + UNINSTALL_KEY)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode(errors="replace").splitlines():
            match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s+(.*)$", line)
            if match:
                name, kind, value = match.groups()
                values[name] = int(value, 16) if kind == "REG_DWORD" else value
        return values

    def install(self, *args):
        result = self.wine.run(self.installer, "/S", *args, timeout=180)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

    def uninstall(self, place):
        """Runs the uninstaller as "Installed apps" does, silently. It copies itself away and
        returns at once, so the end is waited for: its own file gone."""
        uninstaller = place + r"\Uninstall.exe"
        self.assertTrue(os.path.isfile(self.unix(uninstaller)), uninstaller)
        result = self.wine.run(uninstaller, "/S", timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        wait_for(lambda: not os.path.exists(self.unix(uninstaller)), 120, "the uninstaller's end")
        wait_for(lambda: self.registry("HKCU") is None, 30, "the uninstall entry to go")

    def assert_installed(self, place):
        """The folder holds the ZIP's files and the uninstaller; the shortcut and the entry point
        there; nothing went under HKLM."""
        folder = self.unix(place)
        installed = listing(folder)
        self.assertIn("Uninstall.exe", installed)
        del installed["Uninstall.exe"]
        self.assertEqual(installed, listing(self.zip_folder))

        target, start_in, icon = read_shortcut(self.unix(self.shortcut))
        program = place + r"\quillorn.exe"
        self.assertEqual(target.lower(), program.lower())
        self.assertEqual(icon.lower(), program.lower())
        self.assertEqual(start_in.lower(), place.lower())

        entry = self.registry("HKCU")
        self.assertIsNotNone(entry, "no uninstall entry under HKCU")
        self.assertEqual(entry["DisplayName"], "Quillorn")
        self.assertEqual(entry["DisplayVersion"], VERSION)
        self.assertEqual(entry["Publisher"], "The Quillorn developers")
        self.assertEqual(entry["DisplayIcon"].lower(), program.lower())
        self.assertEqual(entry["InstallLocation"].lower(), place.lower())
        self.assertEqual(entry["UninstallString"].lower(), f'"{place}\\Uninstall.exe"'.lower())
        self.assertEqual(entry["QuietUninstallString"].lower(),
                         f'"{place}\\Uninstall.exe" /S'.lower())
        # The size Windows shows, in KB: all the files, the uninstaller too.
        self.assertEqual(entry["EstimatedSize"], sum(listing(folder).values()) // 1024)
        self.assertIsNone(self.registry("HKLM"), "an uninstall entry under HKLM")
        return program

    def assert_gone(self, place, kept=()):
        """Nothing installed is left: folder (but for the user's files), shortcut, entry."""
        folder = self.unix(place)
        if kept:
            self.assertEqual(sorted(listing(folder)), sorted(kept))
        else:
            self.assertFalse(os.path.exists(folder), f"{folder} is still there")
        self.assertFalse(os.path.exists(self.unix(self.shortcut)), "the shortcut is still there")
        self.assertIsNone(self.registry("HKCU"))

    def start(self, program):
        """Starts the installed program. Its open dialog starts in "S1P files" beside it, where
        the user's sweeps go."""
        self.log_path = os.path.join(self.root, f"program-{self._testMethodName}.log")
        log = open(self.log_path, "wb")
        self.addCleanup(log.close)
        process = self.wine.start(program, self.root, log)
        self.addCleanup(self.stop, process)
        try:
            window = self.one_window(zip_test.TITLE, 90, "the main window")
        except AssertionError:
            raise AssertionError("no main window; program output:\n" + self.output()) from None
        return process, window

    def page_texts(self):
        """The texts of the installer window's visible controls, or None while it has none."""
        result = self.wine.run(self.probe_tool, "texts", SETUP_TITLE, timeout=60)
        if result.returncode == 3:
            return None
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return [t.decode("utf-8") for t in result.stdout.split(b"\0") if t]

    def wait_page(self, heading):
        """The texts of the page whose heading is given, once it shows."""
        def shown():
            texts = self.page_texts()
            return texts if texts and heading in texts else None
        return wait_for(shown, 60, f"the installer's page {heading!r}")

    def keep_screenshot(self, window, page):
        folder = os.environ.get("QUILLORN_SCREENSHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.x.screenshot(window, os.path.join(folder, f"installer-{page}.png"))

    def assert_our_picture(self):
        """The wizard picture the installer unpacked for its pages is the one made from our
        icon, not NSIS's own."""
        temp = self.unix(self.ask_wine("%TEMP%"))
        unpacked = glob.glob(os.path.join(temp, "ns*.tmp", "modern-wizard.bmp"))
        self.assertTrue(unpacked, f"no wizard picture under {temp}")
        with open(ICON, "rb") as f:
            ours = wizard_bitmap(f.read())
        for path in unpacked:
            with open(path, "rb") as f:
                self.assertTrue(f.read() == ours, f"{path} is not the picture of our icon")

    # --- the tests -------------------------------------------------------------------------
    def test_pages_say_what_goes_where_for_whom_with_our_picture_and_name(self):
        """Stepped through as after a double click: Next, Install, Finish."""
        self.log_path = os.path.join(self.root, "installer-pages.log")
        log = open(self.log_path, "wb")
        self.addCleanup(log.close)
        process = self.wine.start(self.installer, self.root, log)
        self.addCleanup(self.stop, process)
        window = self.one_window(SETUP_TITLE, 90, "the installer's window")

        texts = self.wait_page("Welcome to Quillorn Setup")
        welcome = [t for t in texts if t.startswith("Setup will install")]
        self.assertEqual(len(welcome), 1, texts)
        for words in (f"Quillorn {VERSION} for your Windows account only",
                      "It needs no administrator rights",
                      "go into the folder\r\n" + self.default_place + "\r\n",
                      "Start menu", "Uninstall removes it again",
                      "Nothing else on this computer is changed"):
            self.assertIn(words, welcome[0])
        self.assertFalse([t for t in texts if "system files" in t or "Nullsoft" in t], texts)
        self.assert_our_picture()
        self.keep_screenshot(window, "1-welcome")

        self.key_to(window, "Return")
        texts = self.wait_page("Choose Install Location")
        # Our name and version at the foot of the page, where NSIS puts its own.
        self.assertIn(f"Quillorn {VERSION}", [t.strip() for t in texts])
        self.assertFalse([t for t in texts if "Nullsoft" in t], texts)
        self.keep_screenshot(window, "2-folder")

        self.key_to(window, "Return")
        texts = self.wait_page("Completing Quillorn Setup")
        self.assertFalse([t for t in texts if "Nullsoft" in t], texts)
        # NSIS writes the box's label with its access key marked: "&Run Quillorn".
        self.assertIn("Run Quillorn", [t.replace("&", "") for t in texts])
        self.keep_screenshot(window, "3-finish")

        # Finish, its box ticked, starts the program where it was installed.
        self.key_to(window, "Return")
        self.assertEqual(process.wait(60), 0, self.output())
        program = self.one_window(zip_test.TITLE, 90, "the program, started by Finish")
        self.assert_installed(self.default_place)
        self.click(program, "Button2")
        wait_for(lambda: not self.windows_named(zip_test.TITLE), 60, "the program to end")
        self.uninstall(self.default_place)
        self.assert_gone(self.default_place)

    def test_installer_carries_the_icon_and_a_version_resource_and_so_does_its_uninstaller(self):
        self.assertEqual(os.path.basename(self.installer),
                         f"quillorn-{VERSION}-windows-x64-setup.exe")
        with open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources",
                               "quillorn.ico"), "rb") as f:
            icon = f.read()
        png = icon.find(b"\x89PNG")
        self.assertGreater(png, 0)

        def check(exe):
            self.assertIn(icon[png:png + 4096], exe)
            for name, value in (("ProductName", "Quillorn"), ("ProductVersion", VERSION),
                                ("FileVersion", VERSION),
                                ("CompanyName", "The Quillorn developers")):
                self.assertTrue(re.search(re.escape(name.encode("utf-16-le")) + b"(\x00\x00)+" +
                                          re.escape(value.encode("utf-16-le")) + b"\x00\x00",
                                          exe), name)
        with open(self.installer, "rb") as f:
            check(f.read())
        self.install()
        try:
            with open(self.unix(self.default_place + r"\Uninstall.exe"), "rb") as f:
                check(f.read())
        finally:
            self.uninstall(self.default_place)

    def test_install_run_from_the_shortcut_and_uninstall_leaving_the_users_files(self):
        self.assert_gone(self.default_place)
        self.install()
        program = self.assert_installed(self.default_place)

        # The user's sweeps, in a folder of their own beside the program.
        sweeps = os.path.join(self.unix(self.default_place), "S1P files")
        os.makedirs(sweeps)
        for name in os.listdir(FIXTURES):
            shutil.copy(os.path.join(FIXTURES, name), sweeps)
        target = read_shortcut(self.unix(self.shortcut))[0]
        process, window = self.start(target)
        self.assertEqual(self.x.geometry(window)[2:], layout("window")[2:])
        marker = "-- clipboard before Simplify (installed) --"
        self.set_clipboard(marker)
        self.open_file(window, "hf_sweep.s1p")
        self.click(window, "btnSimplify")
        self.assertEqual(self.wait_clipboard_change(marker.encode()), zip_test.HF_SWEEP_RESULT)
        self.exit_with_zero(process, window)
        self.assertTrue(os.path.isfile(self.unix(program)))

        self.uninstall(self.default_place)
        self.assert_gone(self.default_place,
                         kept=["S1P files/" + name for name in os.listdir(FIXTURES)])
        shutil.rmtree(self.unix(self.default_place))

    def test_another_place_and_a_second_install_that_replaces_the_first(self):
        first, second = r"C:\Tools\Quillorn", r"C:\Radio\Quillorn"
        self.assert_gone(first)
        self.install("/D=" + first)
        self.assert_installed(first)
        self.assertFalse(os.path.exists(self.unix(self.default_place)))

        # The second install removes the first by its uninstaller, then installs anew.
        self.install("/D=" + second)
        self.assert_installed(second)
        self.assertFalse(os.path.exists(self.unix(first)), "the first install is still there")

        self.uninstall(second)
        self.assert_gone(second)
        self.assertTrue(os.path.isdir(self.unix(r"C:\Radio")), "a folder not ours went too")


class WindowsLicences(unittest.TestCase):
    """The ZIP carries our licence, the notices of everything else and the licence texts the
    notices name. The installer installs the same files (WindowsInstaller compares them)."""

    def check_folder(self, files, read):
        for name in ("LICENSE.txt", NOTICES, "LGPL-3.txt", "GPL-3.txt"):
            self.assertIn(name, files)
        notices = read(NOTICES).decode("utf-8")
        self.assertIn("GNU LESSER GENERAL PUBLIC LICENSE", read("LGPL-3.txt").decode())
        self.assertIn("GNU GENERAL PUBLIC LICENSE", read("GPL-3.txt").decode())
        # Every DLL is named, in the list of files and in a section's "In:" line.
        sections = re.split(r"\n-{78}\n", notices)
        named = {name.strip() for line in re.findall(r"^In: (.*)$", notices, re.M)
                 for name in line.split(",")}
        dlls = [f for f in files if f.lower().endswith(".dll")]
        self.assertTrue(dlls)
        for dll in dlls:
            self.assertIn(dll, named)
            self.assertRegex(notices, r"(?m)^" + re.escape(dll) + r"\s+\S")
        # Every licence text named is there: a file of the folder, or the text below the line.
        texts = re.findall(r"^Licence text: (.*)$", notices, re.M)
        self.assertTrue(texts)
        for value in texts:
            for name in re.findall(r"[\w.-]+\.txt", value):
                self.assertIn(name, files)
        for section in sections:
            if re.search(r"^Licence text: below$", section, re.M):
                below = section.split("\nCopyright:\n", 1)[1].split("\n\n", 1)
                self.assertEqual(len(below), 2, section[:200])
                self.assertGreater(len(below[1].strip()), 100, section[:200])
        # The parts of other projects that Qt's DLLs hold, with version and licence.
        for part, licence in (("Data Compression Library (zlib)", "Zlib"), ("PCRE2", "BSD"),
                              ("LibPNG", "Libpng"), ("Freetype 2", "FTL"),
                              ("HarfBuzz-NG", "MIT")):
            self.assertRegex(notices, r"\n" + re.escape(part) + r"\n-+\nIn: [^\n]*Qt6\w+\.dll"
                             r"[^\n]*\nVersion: \S+\nLicence: .*" + re.escape(licence))
        # And where Qt's source is, with the recipe of this build.
        self.assertRegex(notices, r"apt-get source qt6-base=\S+")
        self.assertIn("=== scripts/build-qt-windows ===", notices)

    def test_zip_carries_the_licences(self):
        with zipfile.ZipFile(zip_test.required("QUILLORN_ZIP")) as package:
            top = f"quillorn-{VERSION}-windows-x64/"
            files = [n[len(top):] for n in package.namelist() if n.startswith(top)]
            self.check_folder(files, lambda name: package.read(top + name))


if __name__ == "__main__":
    unittest.main()
