"""The Debian package as a person installs it: made by CPack from a built tree, unpacked with
dpkg-deb into a temporary root, every file where the desktop looks for it, and the unpacked
program opening and simplifying a sweep on a private X server. Debian's own checker, lintian, and
AppStream's validator accept it.

    cd tests/package
    PYTHONPATH=.. QUILLORN_BUILD=../../build QUILLORN_PACKAGE_DIR=../../build-pkg \
    python3 -B -m unittest -v test_deb

A cross build's package (arm64, from build-arm64) is checked the same way with its Debian
architecture in QUILLORN_DEB_ARCH and the emulator that runs its program in QUILLORN_EMULATOR:

    PYTHONPATH=.. QUILLORN_BUILD=../../build-arm64 QUILLORN_PACKAGE_DIR=../../build-arm64-pkg \
    QUILLORN_DEB_ARCH=arm64 QUILLORN_EMULATOR="qemu-aarch64-static -L /" \
    python3 -B -m unittest -v test_deb

The helpers it shares with the end-to-end tests come from tests/support (PYTHONPATH=..).
"""

import configparser
import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

from support.e2e_case import FIXTURES, HF_SWEEP_RESULT, open_untick_and_simplify
from support.x11_driver import Program, XServer, emulator

HERE = os.path.dirname(os.path.abspath(__file__))

BINARY = "usr/bin/quillorn"
# Started by the program as it ends, to keep its text on the X11 clipboard.
KEEPER = "usr/libexec/quillorn/quillorn-keep-clipboard"
DESKTOP_ENTRY = "usr/share/applications/quillorn.desktop"
ICON = "usr/share/icons/hicolor/scalable/apps/quillorn.svg"
DOC = "usr/share/doc/quillorn"
METAINFO = "usr/share/metainfo/quillorn.metainfo.xml"
LINTIAN_OVERRIDES = "usr/share/lintian/overrides/quillorn"
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))

# The ELF machine of the program that each Debian architecture runs.
ELF_MACHINE = {"amd64": 62, "arm64": 183}

# What the AppStream validator is told to let pass, and why. Software centres read the id as it
# is; a reverse domain name needs a domain the project does not have yet.
APPSTREAM_OVERRIDES = {
    "cid-desktopapp-is-not-rdns": "the project has no domain or web address yet",
}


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

    @staticmethod
    def architecture():
        """The package's expected architecture: the build's target, else this machine's."""
        return (os.environ.get("QUILLORN_DEB_ARCH")
                or run("dpkg", "--print-architecture").stdout.strip())

    def test_control_fields_and_qt_runtime_dependencies(self):
        self.assertEqual(self.field("Package"), "quillorn")
        self.assertEqual(self.field("Architecture"), self.architecture())
        self.assertEqual(os.path.basename(self.deb),
                         f"quillorn_{self.field('Version')}_{self.architecture()}.deb")
        depends = [d.split("(")[0].strip() for d in self.field("Depends").split(",")]
        # Worked out from the program's own libraries by dpkg-shlibdeps, not listed by hand.
        for package in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6"):
            self.assertIn(package, depends)
        # Named by hand: loaded as a plugin for the window icon; started as the program ends, to
        # keep the clipboard on Wayland.
        for package in ("libqt6svg6", "wl-clipboard"):
            self.assertIn(package, depends)
        self.assertFalse(any(d.endswith("-dev") for d in depends), depends)

    def test_files_stand_where_the_desktop_expects_them(self):
        for name in (BINARY, KEEPER):
            binary = os.path.join(self.root, name)
            self.assertTrue(os.access(binary, os.X_OK), name)
            with open(binary, "rb") as f:
                header = f.read(20)
            self.assertEqual(header[:4], b"\x7fELF")
            # A little-endian ELF file's machine field: built for the package's architecture.
            self.assertEqual(header[5], 1)
            self.assertEqual(int.from_bytes(header[18:20], "little"),
                             ELF_MACHINE[self.architecture()])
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

    def test_lintian_reports_only_overridden_tags(self):
        # Every override in the package says why, in the comment line or lines just above it.
        with open(os.path.join(self.root, LINTIAN_OVERRIDES), encoding="utf-8") as f:
            lines = f.read().splitlines()
        overrides = [i for i, line in enumerate(lines) if line.strip() and not line.startswith("#")]
        self.assertTrue(overrides)
        for i in overrides:
            self.assertTrue(i > 0 and lines[i - 1].startswith("#") and lines[i - 1][1:].strip(),
                            f"override without a reason above it: {lines[i]}")

        # Errors, warnings and infos alike; an override that no longer matches shows as an info.
        # (With --show-overrides lintian would count the overridden tags towards --fail-on.)
        checked = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning,info",
                                  self.deb], capture_output=True, text=True)
        # Lines "E: quillorn: tag context"; N marks a note, such as the count of overridden tags.
        tags = re.findall(r"^([A-Z]): quillorn: (\S+)", checked.stdout, re.MULTILINE)
        self.assertEqual([tag for code, tag in tags if code != "N"], [],
                         checked.stdout + checked.stderr)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_appstream_metainfo_is_valid_and_launches_the_desktop_entry(self):
        metainfo = os.path.join(self.root, METAINFO)
        overrides = [f"--override={tag}=info" for tag in APPSTREAM_OVERRIDES]
        checked = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", *overrides,
                                  metainfo], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        # The metainfo seen together with the desktop entry and the icon it names.
        checked = subprocess.run(["appstreamcli", "validate-tree", "--no-net", *overrides,
                                  self.root], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(os.path.basename(METAINFO), component.findtext("id") + ".metainfo.xml")
        launchable = component.find("launchable[@type='desktop-id']").text
        self.assertEqual(launchable, os.path.basename(DESKTOP_ENTRY))
        self.assertIn("HamRadio", [c.text for c in component.iter("category")])
        self.assertEqual(component.findtext("project_license"), "MIT")
        latest = component.find("releases/release")
        self.assertEqual(latest.get("version"), self.field("Version"))

    def test_copyright_follows_the_licence_and_changelog_the_version(self):
        # The copyright file in Debian's machine-readable format, with the terms of LICENSE.
        with open(os.path.join(self.root, DOC, "copyright"), encoding="utf-8") as f:
            paragraphs = [p for p in f.read().split("\n\n") if p.strip()]
        self.assertTrue(paragraphs[0].startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        files = next(p for p in paragraphs if p.startswith("Files: *\n"))
        self.assertIn("\nCopyright: 2026 The Quillorn developers\n", files)
        self.assertIn("\nLicense: Expat\n", files)
        terms = next(p for p in paragraphs if p.startswith("License: Expat\n"))
        with open(os.path.join(SOURCE_ROOT, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        expected = licence[licence.index("Permission is hereby granted"):].strip()
        folded = terms.rstrip("\n").split("\n")[1:]
        unfolded = "\n".join("" if line == " ." else line[1:] for line in folded)
        self.assertEqual(unfolded, expected)

        # The changelog's latest entry is this version.
        with gzip.open(os.path.join(self.root, DOC, "changelog.gz"), "rt", encoding="utf-8") as f:
            first = f.readline()
        self.assertEqual(first.split()[:2], ["quillorn", f"({self.field('Version')})"], first)

    def test_unpacked_program_opens_and_simplifies_a_sweep(self):
        x = XServer()
        self.addCleanup(x.close)
        program = Program(x, os.path.dirname(os.path.join(self.root, BINARY)))
        self.addCleanup(program.stop)
        _, _, width, height = x.geometry(program.window)
        self.assertGreater(width, 400)
        self.assertGreater(height, 200)

        open_untick_and_simplify(self, x, program, os.path.join(FIXTURES, "hf_sweep.s1p"))
        # The installed keeper holds the result after the program has ended (a program for
        # another processor cannot start it from under qemu-user).
        if not emulator():
            self.assertEqual(x.clipboard(), HF_SWEEP_RESULT)


if __name__ == "__main__":
    unittest.main()
