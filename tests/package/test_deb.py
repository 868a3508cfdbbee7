"""The Debian package as a person installs it: made by CPack from a built tree, unpacked with
dpkg-deb into a temporary root, every file where the desktop looks for it, and the unpacked
program showing its window on a private X server.

    QUILLORN_BUILD=build QUILLORN_PACKAGE_DIR=build-pkg python3 -B -m unittest -v test_deb
"""

import configparser
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from x11_driver import Program, XServer  # noqa: E402

BINARY = "usr/bin/quillorn"
DESKTOP_ENTRY = "usr/share/applications/quillorn.desktop"
ICON = "usr/share/icons/hicolor/scalable/apps/quillorn.svg"


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, check=True, **kwargs)


def make_package(build, out):
    """Runs CPack on the built tree and returns the one .deb it made."""
    for old in glob.glob(os.path.join(out, "*.deb")):
        os.remove(old)
    result = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                             "-G", "DEB", "-B", out], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("cpack failed:\n" + result.stdout + result.stderr)
    made = glob.glob(os.path.join(out, "*.deb"))
    if len(made) != 1:
        raise RuntimeError(f"expected one .deb in {out}, found {made}")
    return made[0]


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        build = os.environ.get("QUILLORN_BUILD")
        if not build or not os.path.isfile(os.path.join(build, "CPackConfig.cmake")):
            raise RuntimeError("set QUILLORN_BUILD to a configured and built tree")
        out = os.environ.get("QUILLORN_PACKAGE_DIR") or os.path.join(build, "package")
        os.makedirs(out, exist_ok=True)
        cls.deb = make_package(build, out)
        cls.root = tempfile.mkdtemp(prefix="quillorn-deb-")
        run("dpkg-deb", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_control_fields_and_qt_runtime_dependencies(self):
        self.assertEqual(self.field("Package"), "quillorn")
        self.assertEqual(self.field("Architecture"),
                         run("dpkg", "--print-architecture").stdout.strip())
        depends = [d.split("(")[0].strip() for d in self.field("Depends").split(",")]
        # Worked out from the program's own libraries by dpkg-shlibdeps, not listed by hand.
        for package in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6"):
            self.assertIn(package, depends)
        # Loaded as a plugin for the window icon, so named by hand.
        self.assertIn("libqt6svg6", depends)
        self.assertFalse(any(d.endswith("-dev") for d in depends), depends)

    def test_files_stand_where_the_desktop_expects_them(self):
        binary = os.path.join(self.root, BINARY)
        self.assertTrue(os.access(binary, os.X_OK), BINARY)
        with open(binary, "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF")
        with open(os.path.join(self.root, ICON), "rb") as f:
            self.assertIn(b"<svg", f.read(4096))

        entry_path = os.path.join(self.root, DESKTOP_ENTRY)
        checked = subprocess.run(["desktop-file-validate", entry_path], capture_output=True,
                                 text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotIn("error:", checked.stdout + checked.stderr)

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(entry_path, encoding="utf-8")
        group = entry["Desktop Entry"]
        # The launcher finds the program on PATH and the icon in the hicolor theme by name.
        self.assertEqual(group["Exec"].split()[0], os.path.basename(BINARY))
        self.assertEqual(group["Icon"], os.path.splitext(os.path.basename(ICON))[0])
        self.assertEqual(group["Type"], "Application")

    def test_unpacked_program_shows_its_window(self):
        x = XServer()
        self.addCleanup(x.close)
        program = Program(x, os.path.dirname(os.path.join(self.root, BINARY)))
        self.addCleanup(program.stop)
        _, _, width, height = x.geometry(program.window)
        self.assertGreater(width, 400)
        self.assertGreater(height, 200)
        x.request_close(program.window)
        self.assertEqual(program.wait_exit(30), 0, program.output())

if __name__ == "__main__":
    unittest.main()
