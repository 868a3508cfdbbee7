"""The pieces of the Windows downloads (packaging/windows/downloads) that decide their bytes: the
staged folder's times and modes, the ZIP, the PE link time, the wizard picture and the
installer's list of files.

    cd tests/packaging
    PYTHONPATH=../../packaging/windows python3 -B -m unittest -v test_downloads
"""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile

from downloads import DownloadError, archive, installer, stage
from downloads.bitmap import WIDTH, HEIGHT, wizard_bitmap
from downloads.pe import clear_link_time, link_time

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EPOCH = 1765000000  # 2025-12-06 05:46:40 UTC


def make_folder(root, order, umask):
    """A program folder like the installed one, its files made in the given order under the
    given umask, with times and modes of their own."""
    files = {"quillorn.exe": b"MZ program", "LICENSE.txt": b"MIT\n",
             "platforms/qwindows.dll": b"MZ plugin", "imageformats/qpng.dll": b"MZ png",
             "imageformats/qsvg.dll": b"MZ svg"}
    old = os.umask(umask)
    try:
        for i, name in enumerate(order):
            path = os.path.join(root, "quillorn-9.9.9-windows-x64", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(files[name])
            os.utime(path, (EPOCH + 1000 * i, EPOCH + 1000 * i))
    finally:
        os.umask(old)
    return "quillorn-9.9.9-windows-x64"


class TempFolders(unittest.TestCase):
    def folder(self):
        made = tempfile.TemporaryDirectory(prefix="quillorn-downloads-")
        self.addCleanup(made.cleanup)
        return made.name


class Zip(TempFolders):
    ORDER = ["quillorn.exe", "LICENSE.txt", "platforms/qwindows.dll", "imageformats/qpng.dll",
             "imageformats/qsvg.dll"]

    def make(self, order, umask, tz):
        root = self.folder()
        name = make_folder(root, order, umask)
        stage.settle(os.path.join(root, name), EPOCH)
        out = os.path.join(root, "out.zip")
        old = os.environ.get("TZ")
        os.environ["TZ"] = tz
        time.tzset()
        try:
            archive.write_zip(root, name, out, EPOCH)
        finally:
            if old is None:
                del os.environ["TZ"]
            else:
                os.environ["TZ"] = old
            time.tzset()
        with open(out, "rb") as f:
            return f.read()

    def test_the_same_bytes_whatever_the_order_umask_times_and_time_zone(self):
        # Time zones as POSIX writes them, which need no time zone data.
        first = self.make(self.ORDER, 0o022, "UTC0")
        second = self.make(list(reversed(self.ORDER)), 0o077, "XST+9:30")
        self.assertEqual(first, second)

    def test_entries_in_path_order_with_the_time_and_modes(self):
        root = self.folder()
        with open(os.path.join(root, "z.zip"), "wb") as f:
            f.write(self.make(self.ORDER, 0o077, "YST-13:45"))
        with zipfile.ZipFile(os.path.join(root, "z.zip")) as package:
            self.assertIsNone(package.testzip())
            infos = package.infolist()
            top = "quillorn-9.9.9-windows-x64/"
            self.assertEqual([i.filename for i in infos], [
                top, top + "LICENSE.txt", top + "imageformats/", top + "imageformats/qpng.dll",
                top + "imageformats/qsvg.dll", top + "platforms/",
                top + "platforms/qwindows.dll", top + "quillorn.exe"])
            self.assertEqual(package.read(top + "imageformats/qsvg.dll"), b"MZ svg")
            for info in infos:
                with self.subTest(info.filename):
                    # The time in UTC, to the two seconds a ZIP holds; no extra fields.
                    self.assertEqual(info.date_time, (2025, 12, 6, 5, 46, 40))
                    self.assertEqual(info.extra, b"")
                    mode = info.external_attr >> 16
                    if info.is_dir():
                        self.assertEqual(mode, 0o755)
                        self.assertEqual(info.external_attr & 0x10, 0x10)
                    else:
                        self.assertEqual(mode, 0o755 if info.filename.endswith((".exe", ".dll"))
                                         else 0o644)
                        self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED)


class Stage(TempFolders):
    def test_settle_gives_every_entry_the_time_and_its_mode(self):
        root = self.folder()
        name = make_folder(root, Zip.ORDER, 0o077)
        stage.settle(os.path.join(root, name), EPOCH)
        for entry in stage.entries(os.path.join(root, name)) + [""]:
            path = os.path.join(root, name, entry)
            with self.subTest(entry):
                self.assertEqual(os.stat(path).st_mtime, EPOCH)
                self.assertEqual(os.stat(path).st_mode & 0o777, stage.mode_of(path))
        self.assertEqual(stage.mode_of(os.path.join(root, name, "LICENSE.txt")), 0o644)
        self.assertEqual(stage.mode_of(os.path.join(root, name, "platforms")), 0o755)

    def test_a_symbolic_link_is_refused(self):
        root = self.folder()
        os.symlink("/etc/passwd", os.path.join(root, "passwd"))
        with self.assertRaisesRegex(DownloadError, "symbolic link"):
            stage.entries(root)

    def test_source_date_epoch(self):
        source = self.folder()
        git = ["git", "-C", source, "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git[:3] + ["init", "-q"], check=True)
        subprocess.run(git + ["commit", "-q", "--allow-empty", "-m", "x"], check=True,
                       env=dict(os.environ, GIT_COMMITTER_DATE=f"@{EPOCH} +0000"))
        old = os.environ.pop("SOURCE_DATE_EPOCH", None)
        self.addCleanup(lambda: old is None or os.environ.__setitem__("SOURCE_DATE_EPOCH", old))
        # Without the variable, the commit's time; the variable wins when set.
        self.assertEqual(stage.source_date_epoch(source), EPOCH)
        os.environ["SOURCE_DATE_EPOCH"] = "1700000000"
        self.assertEqual(stage.source_date_epoch(source), 1700000000)
        for value in ("", "-5", "17e8", "1000"):
            os.environ["SOURCE_DATE_EPOCH"] = value
            with self.subTest(value=value), self.assertRaises(DownloadError):
                stage.source_date_epoch(source)
        del os.environ["SOURCE_DATE_EPOCH"]
        with self.assertRaisesRegex(DownloadError, "git cannot say"):
            stage.source_date_epoch(self.folder())

    def test_check_link_times(self):
        root = self.folder()
        for name, stamp in (("a.exe", 0), ("platforms/b.dll", 0), ("LICENSE.txt", None)):
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "wb") as f:
                f.write(pe_bytes(stamp) if stamp is not None else b"text")
        stage.check_link_times(root)
        with open(os.path.join(root, "platforms", "b.dll"), "wb") as f:
            f.write(pe_bytes(0x6802694A))
        with self.assertRaisesRegex(DownloadError, r"platforms/b\.dll \(0x6802694a\)"):
            stage.check_link_times(root)
        with open(os.path.join(root, "a.exe"), "wb") as f:
            f.write(b"MZ" + bytes(100))
        with self.assertRaisesRegex(DownloadError, r"a\.exe: no PE header"):
            stage.check_link_times(root)


def pe_bytes(stamp, offset=0x80):
    """The start of a PE file: MZ header pointing at a COFF header with the given link time."""
    data = bytearray(offset + 24)
    data[:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, offset)
    struct.pack_into("<4sHHI", data, offset, b"PE\0\0", 0x8664, 3, stamp)
    return bytes(data)


class LinkTime(unittest.TestCase):
    def test_link_time(self):
        self.assertEqual(link_time(pe_bytes(0)), 0)
        self.assertEqual(link_time(pe_bytes(0x639A0897, offset=0x100)), 0x639A0897)
        for name, data in (("empty", b""), ("no MZ", b"ZM" + bytes(200)),
                           ("PE header past the end", pe_bytes(0)[:0x84]),
                           ("no PE signature", pe_bytes(0).replace(b"PE\0\0", b"NE\0\0"))):
            with self.subTest(name), self.assertRaises(DownloadError):
                link_time(data)

    def test_clear_link_time_changes_those_four_bytes_alone(self):
        folder = tempfile.mkdtemp(prefix="quillorn-pe-")
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "setup.exe")
        stamped = pe_bytes(0x65C0B5ED, offset=0x100) + b"the rest of the file"
        with open(path, "wb") as f:
            f.write(stamped)
        clear_link_time(path)
        with open(path, "rb") as f:
            cleared = f.read()
        self.assertEqual(link_time(cleared), 0)
        self.assertEqual(cleared[:0x108] + cleared[0x10C:], stamped[:0x108] + stamped[0x10C:])


class Bitmap(unittest.TestCase):
    def test_wizard_bitmap_of_the_programs_icon(self):
        with open(os.path.join(SOURCE_ROOT, "resources", "quillorn.ico"), "rb") as f:
            ico = f.read()
        bmp = wizard_bitmap(ico)
        # What NSIS's Modern UI shows unscaled at 96 dpi: 164 x 314, 24 bits, uncompressed.
        self.assertEqual(struct.unpack_from("<IiiHHI", bmp, 14), (40, WIDTH, HEIGHT, 1, 24, 0))
        self.assertEqual(len(bmp), 54 + HEIGHT * WIDTH * 3)
        # The icon's colours are there: its dark blue square and its yellow bands.
        pixels = {bmp[i:i + 3] for i in range(54, len(bmp), 3)}
        self.assertIn(bytes((0x57, 0x35, 0x1D)), pixels)
        self.assertTrue(any(r > 200 and 150 < g < 220 and b < 120 for b, g, r in pixels))
        # Around the icon, only the background: the icon stands where the pages expect it.
        corner = 54 + (HEIGHT - 1) * WIDTH * 3  # the top left pixel: rows are stored bottom up
        self.assertEqual(bmp[corner:corner + 3], bytes((0xF9, 0xF5, 0xE9)))

    def test_wizard_bitmap_refuses_what_is_not_our_icon(self):
        with open(os.path.join(SOURCE_ROOT, "resources", "quillorn.ico"), "rb") as f:
            ico = f.read()
        for name, data in (("not an icon", b"GIF89a" + bytes(40)),
                           ("cut short", ico[:len(ico) // 3])):
            with self.subTest(name), self.assertRaises(DownloadError):
                wizard_bitmap(data)


class InstallerFiles(TempFolders):
    def test_file_macros(self):
        root = self.folder()
        name = make_folder(root, Zip.ORDER, 0o022)
        self.assertEqual(installer.file_macros(root, name), "\n".join([
            "!macro INSTALL_FILES",
            '  SetOutPath "$INSTDIR"',
            f'  File "{name}/LICENSE.txt"',
            f'  File "{name}/quillorn.exe"',
            '  SetOutPath "$INSTDIR\\imageformats"',
            f'  File "{name}/imageformats/qpng.dll"',
            f'  File "{name}/imageformats/qsvg.dll"',
            '  SetOutPath "$INSTDIR\\platforms"',
            f'  File "{name}/platforms/qwindows.dll"',
            "!macroend",
            "!macro UNINSTALL_FILES",
            '  Delete "$INSTDIR\\LICENSE.txt"',
            '  Delete "$INSTDIR\\imageformats\\qpng.dll"',
            '  Delete "$INSTDIR\\imageformats\\qsvg.dll"',
            '  Delete "$INSTDIR\\platforms\\qwindows.dll"',
            '  Delete "$INSTDIR\\quillorn.exe"',
            '  RMDir "$INSTDIR\\imageformats"',
            '  RMDir "$INSTDIR\\platforms"',
            "!macroend", ""]))

    def test_deeper_folders_are_removed_first_and_odd_names_refused(self):
        root = self.folder()
        os.makedirs(os.path.join(root, "p", "a", "b"))
        os.makedirs(os.path.join(root, "p", "c"))
        macros = installer.file_macros(root, "p")
        self.assertIn('  RMDir "$INSTDIR\\a\\b"\n  RMDir "$INSTDIR\\a"\n  RMDir "$INSTDIR\\c"',
                      macros)
        for odd in ("$PLUGINSDIR.txt", 'say "hi".txt', "\u03a9mega.txt"):
            with self.subTest(odd):
                folder = self.folder()
                os.makedirs(os.path.join(folder, "p"))
                open(os.path.join(folder, "p", odd), "w").close()
                with self.assertRaisesRegex(DownloadError, "NSIS would misread"):
                    installer.file_macros(folder, "p")


if __name__ == "__main__":
    unittest.main()
